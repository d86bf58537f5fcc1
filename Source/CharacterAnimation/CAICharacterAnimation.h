#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/CharacterAnimation/CharacterDirection.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CAIBoot;
class CModel;
class CTexture;

// One animation of a character drawn as a flat picture: the owner's model
// shows one cell of a sprite sheet, and the component walks the cell through
// the sheet by writing texture matrix 0. Eight facings share one frame layout
// and one set of playback counters; each facing has its own sheet (or another
// facing's sheet mirrored), an optional water sheet and anchor points. An
// optional shadow child shows the next facing's frame. Frame events go to the
// registered listeners or, without any, play as sound events.
//
// The model swaps textures on its X file, so each animation's model must own
// its X file (not cached): a shared file would show the change on every
// sprite using it. Ticks only while the owner is globally visible.
class CAICharacterAnimation : public C_AI
{
public:
    // Told of frame events. Not owned by the component; must outlive its
    // firing (there is no removal).
    class CEventListener
    {
    public:
        virtual ~CEventListener() = default;
        // True when the event was consumed: later listeners are not called.
        virtual bool OnAnimationEvent(const hashstring& eventID, int32_t step, const hashstring& ownerName) = 0;
    };

    // The one frame layout and playback state shared by all facings.
    struct tFrameSet
    {
        int32_t iNumStepsU = 0;
        int32_t iNumStepsV = 0;
        int32_t iNumSteps = 0;   // the frame list's length when there is one
        int32_t iStart = 0;
        bool    bRandomStartFrame = false;
        float   fStepU = 0.0f;
        float   fStepV = 0.0f;
        float   fOriginU = 0.0f;
        float   fOriginV = 0.0f;
        int32_t iDelay = 0;          // a step every (iDelay + 1) ticks
        bool    bLooped = false;
        int32_t iLoopDelay = 0;      // steps the first frame is held after a wrap
        bool    bBounce = false;
        int32_t iBounceDelay = 0;    // steps the last frame is held at the turn
        int32_t iStepU = 0;
        int32_t iStepV = 0;
        int32_t iStep = 0;
        std::vector<int32_t> frames;   // grid frame numbers; empty: the grid's order
        int32_t iDelayedTicks = 0;
        bool    bLoopFinished = false;
        int32_t iLoopDelayCounter = 0;
        bool    bBounced = false;
        int32_t iBounceDelayCounter = 0;
        bool    bInTheWater = false;
    };

    struct tDirection
    {
        tFrameSet* frameSet = nullptr;   // the component's; null while not loaded
        bool       bMirrorU = false;
        bool       bMirrorV = false;
        bool       bMirrorShadowU = false;
        bool       bMirrorShadowV = false;
        std::string sTexture;
        std::string sTextureWater;
        bool       bSetTexture = true;   // set the texture at the next tick
        std::vector<CVector2>   anchors; // per step; missing steps are (0, 0)
        std::weak_ptr<CTexture> texture;
        std::weak_ptr<CTexture> textureWater;
    };

    explicit CAICharacterAnimation(CEntity& owner);
    explicit CAICharacterAnimation(const enXml& element);
    ~CAICharacterAnimation() override;

    void Tick() override;
    void Reset() override {}
    bool SaveState(enXml& element) const override;
    // False when the directions or the events logged anything; saved texture
    // paths outside the program folder are refused (logged, no texture).
    bool LoadState(const enXml& element) override;

    // Restarts the pass facing `direction`; its sheet and first frame show
    // at once, whoever calls (the next tick goes on from there).
    void Play(int32_t direction);
    // Turns without restarting; the new sheet is set on the next tick.
    void SetDirection(int32_t direction);
    // Writes the current frame and textures at once.
    void ApplyFrame();
    bool IsPlaying() const { return m_eDirection < kCharacterDirectionCount && !m_frameSet.bLoopFinished; }
    float GetPosition() const;
    // False without a direction; otherwise the nearest step to `position`
    // (0..1) shows at once.
    bool SetPosition(float position);
    int32_t GetFrame() const { return m_eDirection < kCharacterDirectionCount ? m_frameSet.iStep : 0; }
    // False without a direction or on a sheet without columns (the frame
    // stays); otherwise the step shows at once.
    bool SetFrame(int32_t step);
    // (0, 0) without a direction or anchor for the step.
    const CVector2& GetCurrentAnchor() const;
    void SetInWater(bool inWater);
    void AddEventListener(CEventListener* listener) { m_listeners.push_back(listener); }

    int32_t          GetDirection() const { return m_eDirection; }
    int32_t          GetShadowDirection() const { return m_eShadowDirection; }
    const tFrameSet& GetFrameSet() const { return m_frameSet; }
    const tDirection& GetDirectionRecord(int32_t direction) const { return m_directions[size_t(direction)]; }
    const hashstring& GetOnStartEvent() const { return m_sOnStartEvent; }
    const hashstring& GetOnStopEvent() const { return m_sOnStopEvent; }
    const std::string& GetShadowEntityName() const { return m_sShadowEntity; }

private:
    void ReadFrameSet(const enXml& element);
    // Both return true when nothing was logged.
    bool LoadDirections(const enXml& element, bool fromSave);
    bool LoadDirection(const enXml& element, tDirection& direction, bool fromSave);
    bool LoadEvents(const enXml& element);
    // False, logged, for a saved path that does not stay inside the program
    // folder.
    bool ResolveSavedTexture(const std::string& saved, std::string& absolute) const;

    void FindShadow();
    void CheckEvent();
    void FireEvent(const hashstring& eventID);
    bool StepForward();
    bool StepBackward();
    void Restart();
    void SetCellFromList(int32_t step);

    void ApplyTexture(tDirection& direction, CModel* model, bool force);
    void WriteTextureMatrix(const tDirection& direction, CModel* model, bool shadowFlags) const;
    // The current direction's cell on the owner's model, and the shadow
    // direction's sheet and cell (with the shadow flags) on the shadow's.
    void WriteCell(const tDirection& current, CModel* model);
    CModel* GetOwnerModel() const;

    std::array<tDirection, kCharacterDirectionCount> m_directions;
    int32_t     m_eDirection = CD_None;
    int32_t     m_eShadowDirection = CD_None;
    tFrameSet   m_frameSet;
    hashstring  m_sOnStartEvent;
    hashstring  m_sOnStopEvent;   // kept and saved; nothing fires it
    std::vector<hashstring>      m_events;      // per step; empty: no event
    std::vector<CEventListener*> m_listeners;   // not owned
    int32_t     m_iPrevFrameChecked = -1;
    std::string m_sShadowEntity;
    CModel*     m_pShadowModel = nullptr;       // the shadow child's; not owned
};

// Registers "CAICharacterAnimation" with the component factory.
void RegisterCharacterAnimationClass(CAIBoot& boot);
