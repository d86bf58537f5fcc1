#pragma once
#include "engine/entity/C_AI.h"

class CModel;

// Makes an entity that moves, shows or hides block the hero and the animals
// like the level's fixed obstacles: its 2D collision model is stamped into
// the level's collision cells (DynamicCollisionBit) where it stands while it
// is visible, and taken away with the component. No keys, no saved state: a
// restored game registers again on the first tick.
class CAIDynamicCollision : public C_AI
{
public:
    explicit CAIDynamicCollision(const enXml& element);
    explicit CAIDynamicCollision(CEntity& owner) : C_AI(&owner) {}
    ~CAIDynamicCollision() override;

    void Tick() override;
    void Reset() override {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    bool IsRegistered() const { return m_pRecordKey != nullptr; }

    // Whether a coordinate moved: relative to the old value, by more than
    // the single-precision epsilon (absolutely when the old one is 0).
    static bool HasMoved(float before, float now);

private:
    float         m_fLastX = 0.0f;
    float         m_fLastY = 0.0f;
    bool          m_bLastVisible = false;
    bool          m_bFirstTick = true;
    const CModel* m_pRecordKey = nullptr;   // the owner's; names the level's record
};
