#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"

class CEntity;
class CModel;

// Hit groups and the two hit lists: pairs of overlapping entities whose
// masks match, and the entities under the mouse, topmost first. Both are
// rebuilt by every entity-manager update and read by components in between.
// Records name entities without owning them; an entity that leaves the
// manager takes its records with it (PurgeEntity).
//
// The game's instance is a gaHitManager (gaHitManager::Instance).
class enHitManager : public tmSingletonGI<enHitManager>
{
public:
    struct tHit
    {
        float    x = 0.0f, y = 0.0f, z = 0.0f;
        float    fWeight = 0.0f;
        CEntity* pFirst = nullptr;
        CEntity* pSecond = nullptr;   // none in mouse hits
    };

    static constexpr uint32_t kMouseGroup = 0x10000;

    enHitManager();
    ~enHitManager() override;

    // The instance while it lives, else null; never creates one. Entities
    // dying at exit, after the hit manager, must not bring it back.
    static enHitManager* GetLiveInstance() { return s_pLive; }

    void UpdatePairs();
    virtual void PickWithMouse();
    virtual void TestPair(CEntity& first, CEntity& second);
    // 0 for an unknown name (logged); the engine knows no names.
    virtual uint32_t HitGroupNameToMask(const std::string& name);
    // The name of exactly this mask, or null.
    virtual const char* HitGroupMaskToName(uint32_t mask) const;
    // "Mouse,Hitable" or "Mouse;Hitable" -> the OR of the masks.
    uint32_t    HitGroupNamesToMask(const std::string& text);
    std::string HitGroupMaskToNames(uint32_t mask) const;

    const std::vector<tHit>& GetHits() const { return m_pairHits; }
    const std::vector<tHit>& GetMouseHits() const { return m_mouseHits; }
    CEntity*                 GetTopmostMouseHit() const;
    void                     ClearHits();
    // Drops every record that names the entity.
    void                     PurgeEntity(const CEntity* entity);

protected:
    // The broker's "Mouse" values as a point at z 0; false when the element
    // or a value is missing or the cursor is hidden.
    static bool ReadMouse(CVector3& point);
    // The shared tail of both picking versions: topmost first, then the log line.
    void FinishMouseHits();

    std::vector<tHit> m_pairHits;
    std::vector<tHit> m_mouseHits;

private:
    static enHitManager* s_pLive;

    void TestSubtreeAgainst(CEntity& a, CEntity& bRoot);
    void TestNodeAgainstSubtree(CEntity& a, CEntity& b);
};

// Barycentric weights of p in the triangle t0 t1 t2, worked out in the
// plane the triangle faces most. False (weights untouched) for a
// degenerate triangle; inside means all three weights are not negative.
bool IsPointInTriangle2D(const CVector3& p, float weights[3], const CVector3& t0, const CVector3& t1,
                         const CVector3& t2);
