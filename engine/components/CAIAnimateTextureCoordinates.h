#pragma once
#include <cstdint>
#include <vector>

#include "engine/entity/C_AI.h"

class CAIBoot;

// A sprite-sheet animation on the owner's model: the texture is a grid of
// frames (columns along u, rows along v), and the component steps the offset
// of one of the model's two texture matrices through the grid, in grid order
// or in the order of a frame list. Loops with a hold on the first frame, or
// runs once and then hides or kills its owner.
class CAIAnimateTextureCoordinates : public C_AI
{
public:
    explicit CAIAnimateTextureCoordinates(const enXml& element);
    explicit CAIAnimateTextureCoordinates(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    // Back to the start position; writes nothing to the model.
    void Reset() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // Shows a chosen frame (column frame mod iNumStepsU, row frame div
    // iNumStepsU; the position in the pass is kept). With `apply` the offset
    // goes to the model at once. Nothing changes on a sheet without columns.
    void SetFrame(int32_t frame, bool apply);

    int32_t GetStepU() const { return m_iStepU; }
    int32_t GetStepV() const { return m_iStepV; }
    int32_t GetStep() const { return m_iStep; }
    int32_t GetNumSteps() const { return m_iNumSteps; }
    int32_t GetTextureChannel() const { return m_iTextureChannel; }
    bool    IsLoopFinished() const { return m_bLoopFinished; }
    const std::vector<int32_t>& GetFramesOrder() const { return m_framesOrder; }

private:
    // The keys of steps, timing, finish and channel, which the constructor
    // and LoadState share.
    void ReadPlayback(const enXml& element);
    // One frame on: false when a non-looped pass ended on this step (the
    // finish actions ran and nothing is written).
    bool Advance();
    void Finish();
    // The list entry at `index` (kept inside the list) limited to the grid.
    int32_t ListFrame(int64_t index) const;
    void    SetStepsFromFrame(int32_t frame);
    void    WriteOffset() const;
    // Columns and rows from a start position (construction and Reset).
    void    SetStepsFromStart();

    int32_t m_iNumStepsU = 0;
    int32_t m_iNumStepsV = 0;
    int32_t m_iNumSteps = 0;
    int32_t m_iStart = 0;
    bool    m_bRandomStartFrame = false;
    float   m_fStepU = 0.0f;
    float   m_fStepV = 0.0f;
    float   m_fOriginU = 0.0f;
    float   m_fOriginV = 0.0f;
    int32_t m_iDelay = 0;
    bool    m_bLooped = false;
    int32_t m_iLoopDelay = 0;
    bool    m_bDieOnFinish = false;
    bool    m_bHideOnFinish = false;
    bool    m_bAnimateOnlyOnVisible = false;
    int32_t m_iTextureChannel = 0;   // 0 or 1
    int32_t m_iStepU = 0;
    int32_t m_iStepV = 0;
    int32_t m_iStep = 0;
    std::vector<int32_t> m_framesOrder;
    int32_t m_iDelayedTicks = 0;
    int32_t m_iLoopDelayCounter = 0;
    bool    m_bLoopFinished = false;
};

// Registers "CAIAnimateTextureCoordinates" with the component factory.
void RegisterTextureAnimationComponentClass(CAIBoot& boot);
