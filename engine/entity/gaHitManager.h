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
};
