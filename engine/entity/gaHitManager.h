#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/entity/enHitManager.h"

class CTexture;
struct tDeferralVertex;

// The game's hit manager: the named groups "Mouse", "Hitable" and "All",
// pair tests and picking on the x-y plane, and the 2D hit-mask test.
class gaHitManager : public enHitManager, public tmSingletonGD<gaHitManager, enHitManager>
{
public:
    static gaHitManager& Instance();

    void        PickWithMouse() override;
    void        TestPair(CEntity& first, CEntity& second) override;
    uint32_t    HitGroupNameToMask(const std::string& name) override;
    const char* HitGroupMaskToName(uint32_t mask) const override;

    // Whether the local point (x and y used) falls on a non-empty texel of
    // the model's hit mask. Every failure to get at the mask's data counts
    // as a hit: the rectangle test has passed already.
    static bool HitTest2DPointAgainstHitMask(const CVector3& point, const CModel& model);
    // The same test on a mask's mesh and texture already fetched, for a
    // caller testing many entities of one model.
    static bool HitTest2DPointAgainstMesh(const CVector3& point, const std::vector<tDeferralVertex>& vertices,
                                          const std::vector<uint16_t>& indices,
                                          const std::weak_ptr<CTexture>& texture);

    // What the picking would answer with the pointer at (x, y) of the screen
    // now: the topmost "Mouse" entity there, or null. The mouse hits stay.
    CEntity* GetTopmostMouseHitAt(float x, float y);
    // Whether the entity's picture covers the screen point: shown, its box
    // holds it, and a flat picture (or its hit mask) is not empty there.
    static bool IsPictureOpaqueAt(CEntity& entity, float x, float y);

private:
    // The "Mouse" entities under the point, unsorted.
    void CollectMouseHits(const CVector3& point, std::vector<tHit>& hits);

    std::vector<tHit> m_probeHits;   // GetTopmostMouseHitAt's, kept for its storage
};
