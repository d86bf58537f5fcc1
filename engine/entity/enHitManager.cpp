/*
 * Holds the engine's default hit testing. Each update pairs top-level hitable entities whose masks
 * match and whose world boxes overlap, and it lists the mouse-group entities whose box contains
 * the cursor. UpdatePairs visits every unordered pair of qualifying roots and, through
 * TestSubtreeAgainst and TestNodeAgainstSubtree, tests every node of one tree against every node
 * of the other with the virtual TestPair. PickWithMouse reads the cursor from the broker, and
 * FinishMouseHits sorts its hits by z. Each list is cleared when its rebuild starts. Group names
 * come from virtuals that the engine leaves empty.
 */
#include "engine/entity/enHitManager.h"

#include <algorithm>
#include <cmath>

#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"

// Set by the constructor and cleared only by the destructor of that same instance, so an older
// instance dying never wipes a newer one's pointer.
enHitManager* enHitManager::s_pLive = nullptr;

enHitManager::enHitManager()
{
    s_pLive = this;
    // Both lists keep their storage between updates.
    m_pairHits.reserve(64);
    m_mouseHits.reserve(64);
}

enHitManager::~enHitManager()
{
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

// Every name is logged as unknown and yields 0 here. gaHitManager overrides this with its table.
uint32_t enHitManager::HitGroupNameToMask(const std::string& name)
{
    CDebugLog::Instance().LogLevel(1, "Error: Wrong Hit Group name met: \"%s\".", name.c_str());
    return 0;
}

// No mask has a name here, so HitGroupMaskToNames returns an empty string in the engine class.
const char* enHitManager::HitGroupMaskToName(uint32_t /*mask*/) const
{
    return nullptr;
}

// Each piece between ',' or ';' is looked up and ORed in. Pieces are not trimmed, so " Mouse" is a
// different name. An empty piece, from "a,,b" or a trailing comma, is looked up too. With
// gaHitManager, "Mouse;Hitable" gives 0x10000 | 0x10000000 = 0x10010000.
uint32_t enHitManager::HitGroupNamesToMask(const std::string& text)
{
    if (text.empty()) {
        return 0;
    }
    uint32_t mask = 0;
    size_t   start = 0;
    for (;;) {
        const size_t end = text.find_first_of(",;", start);
        // When no separator remains, npos takes the rest of the string.
        mask |= HitGroupNameToMask(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return mask;
}

std::string enHitManager::HitGroupMaskToNames(uint32_t mask) const
{
    std::string names;
    // Each bit is looked up on its own. A multi-bit entry such as gaHitManager's "All" is
    // therefore never named, and bits without a name are dropped. With gaHitManager, 0x10010000
    // gives "Mouse,Hitable".
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t single = 1u << bit;
        if (!(mask & single)) {
            continue;
        }
        if (const char* name = HitGroupMaskToName(single)) {
            if (!names.empty()) {
                names += ',';
            }
            names += name;
        }
    }
    return names;
}

CEntity* enHitManager::GetTopmostMouseHit() const
{
    // After FinishMouseHits the front record has the smallest z, which is the topmost.
    return m_mouseHits.empty() ? nullptr : m_mouseHits.front().pFirst;
}

void enHitManager::ClearHits()
{
    m_pairHits.clear();
    m_mouseHits.clear();
}

void enHitManager::PurgeEntity(const CEntity* entity)
{
    // Matches by address, in either slot of a record. Mouse records have pSecond null, so they
    // match only on pFirst.
    const auto names = [entity](const tHit& hit) { return hit.pFirst == entity || hit.pSecond == entity; };
    m_pairHits.erase(std::remove_if(m_pairHits.begin(), m_pairHits.end(), names), m_pairHits.end());
    m_mouseHits.erase(std::remove_if(m_mouseHits.begin(), m_mouseHits.end(), names), m_mouseHits.end());
}

// ---- pairs ----

void enHitManager::TestNodeAgainstSubtree(CEntity& a, CEntity& b)
{
    // Tests a against b, then against each of b's descendants, depth first.
    TestPair(a, b);
    for (CEntity* child = b.GetFirstChild(); child; child = child->GetNext()) {
        TestNodeAgainstSubtree(a, *child);
    }
}

// Every node of a's tree meets every node of bRoot's tree. Trees of 2 and 3 nodes make 6 TestPair
// calls. No node is tested against another node of its own tree.
void enHitManager::TestSubtreeAgainst(CEntity& a, CEntity& bRoot)
{
    TestNodeAgainstSubtree(a, bRoot);
    for (CEntity* child = a.GetFirstChild(); child; child = child->GetNext()) {
        TestSubtreeAgainst(*child, bRoot);
    }
}

void enHitManager::UpdatePairs()
{
    // Cleared first, so a return with fewer than two hitable entities leaves no stale pairs.
    m_pairHits.clear();
    const std::vector<CEntity*>& hitable = gaEntityManager::Instance().GetHitableEntities();
    if (hitable.size() < 2) {
        return;
    }
    // Only roots with some group bit besides kMouseGroup start a walk. An entity whose only group
    // is 0x10000 is picked by the mouse but never paired. A child takes part through its root's
    // walk, whatever its own masks; TestPair still checks them.
    const auto qualifies = [](const CEntity* e) {
        return (e->GetHitGroupMask() & ~kMouseGroup) != 0 && e->GetParent() == nullptr;
    };
    // j starts after i, so each unordered pair is tested once and no entity is tested against
    // itself.
    for (size_t i = 0; i + 1 < hitable.size(); ++i) {
        if (!qualifies(hitable[i])) {
            continue;
        }
        for (size_t j = i + 1; j < hitable.size(); ++j) {
            if (qualifies(hitable[j])) {
                TestSubtreeAgainst(*hitable[i], *hitable[j]);
            }
        }
    }
}

namespace
{
bool MasksMatch(const CEntity& a, const CEntity& b)
{
    // Either direction suffices: a's groups in b's hits-with mask, or b's groups in a's.
    return (a.GetHitGroupMask() & b.GetHitsWithMask()) != 0 || (b.GetHitGroupMask() & a.GetHitsWithMask()) != 0;
}

void LogPair(const CEntity& a, const CEntity& b)
{
    CDebugLog& log = CDebugLog::Instance();
    // The level check comes first, so a disabled level costs no name lookups.
    if (!log.IsLevelEnabled(3)) {
        return;
    }
    log.LogLevel(3, "Found Hit between \"%s\" and \"%s\".", a.GetName().c_str(), b.GetName().c_str());
    for (const CEntity* e : {&a, &b}) {
        log.LogLevel(3, "\"%s\": OHG = 0x%x and CHG = 0x%x.", e->GetName().c_str(), e->GetHitGroupMask(),
                     e->GetHitsWithMask());
    }
}
}

void enHitManager::TestPair(CEntity& first, CEntity& second)
{
    if (!MasksMatch(first, second) || !first.IsVisibleGlobal() || !second.IsVisibleGlobal()) {
        return;
    }
    const CBox& a = first.GetWorldBB();
    const CBox& b = second.GetWorldBB();
    if (IsBoxEmpty(a) || IsBoxEmpty(b)) {
        return;
    }
    // The overlap runs from the larger of the minimums to the smaller of the maximums. For x
    // ranges [0,4] and [2,6], lo.x is 2 and hi.x is 4, so the centre x is 3. Boxes that only touch
    // give lo equal to hi and still count as a hit.
    const CVector3 lo(std::max(a.vMin.x, b.vMin.x), std::max(a.vMin.y, b.vMin.y), std::max(a.vMin.z, b.vMin.z));
    const CVector3 hi(std::min(a.vMax.x, b.vMax.x), std::min(a.vMax.y, b.vMax.y), std::min(a.vMax.z, b.vMax.z));
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) {
        return;
    }
    tHit hit;
    hit.x = (lo.x + hi.x) * 0.5f;
    hit.y = (lo.y + hi.y) * 0.5f;
    hit.z = (lo.z + hi.z) * 0.5f;
    // The overlap volume. A 2 by 1 by 3 overlap weighs 6; touching boxes weigh 0.
    hit.fWeight = std::fabs((hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z));
    hit.pFirst = &first;
    hit.pSecond = &second;
    m_pairHits.push_back(hit);
    LogPair(first, second);
}

// ---- picking ----

bool enHitManager::ReadMouse(CVector3& point)
{
    // Split once: the picking reads them every tick.
    static const CBrokerPath s_visible("Mouse\\bVisible");
    static const CBrokerPath s_x("Mouse\\fXPosition");
    static const CBrokerPath s_y("Mouse\\fYPosition");
    const CBroker& broker = CBroker::Instance();
    bool  visible = false;
    float x = 0.0f, y = 0.0f;
    // A missing value or a hidden cursor returns false and leaves point untouched.
    if (!broker.GetBoolSubParameter(s_visible, visible) || !broker.GetFloatSubParameter(s_x, x) ||
        !broker.GetFloatSubParameter(s_y, y) || !visible) {
        return false;
    }
    point = CVector3(x, y, 0.0f);
    return true;
}

void enHitManager::FinishMouseHits()
{
    // Stable insertion sort by z: the list is short, and a library stable
    // sort would take a buffer from the heap every tick.
    for (size_t i = 1; i < m_mouseHits.size(); ++i) {
        const tHit hit = m_mouseHits[i];
        size_t     j = i;
        // The strict comparison keeps records with equal z in their insertion order. Of two
        // entities at the same depth, the earlier one in the hitable list stays first.
        while (j > 0 && hit.z < m_mouseHits[j - 1].z) {
            m_mouseHits[j] = m_mouseHits[j - 1];
            --j;
        }
        m_mouseHits[j] = hit;
    }
    if (!m_mouseHits.empty()) {
        CDebugLog::Instance().LogLevel(3, "%i mouse hit(s) found. Topmost is \"%s\".",
                                       static_cast<int>(m_mouseHits.size()),
                                       m_mouseHits.front().pFirst->GetName().c_str());
    }
}

void enHitManager::PickWithMouse()
{
    m_mouseHits.clear();
    const std::vector<CEntity*>& hitable = gaEntityManager::Instance().GetHitableEntities();
    if (hitable.size() < 2) {
        return;
    }
    CVector3 mouse;
    if (!ReadMouse(mouse)) {
        return;
    }
    for (CEntity* e : hitable) {
        const CBox& box = e->GetWorldBB();
        if (!(e->GetHitGroupMask() & kMouseGroup) || !e->IsVisibleGlobal() || IsBoxEmpty(box)) {
            continue;
        }
        // Only x and y are tested, with the edges counted as inside.
        if (mouse.x < box.vMin.x || mouse.x > box.vMax.x || mouse.y < box.vMin.y || mouse.y > box.vMax.y) {
            continue;
        }
        tHit hit;
        hit.x = mouse.x;
        hit.y = mouse.y;
        // Depth is the z of the translation row of the global matrix.
        hit.z = e->GetGlobalMatrix().m[3][2];
        hit.pFirst = e;
        m_mouseHits.push_back(hit);
    }
    FinishMouseHits();
}

bool IsPointInTriangle2D(const CVector3& p, float weights[3], const CVector3& t0, const CVector3& t1,
                         const CVector3& t2)
{
    // The largest component of the normal picks the axis to drop. If x is largest, y and z are
    // used. Otherwise z is dropped when it is larger than y, and y is dropped when it is not. Ties
    // with x go to dropping x.
    const CVector3 n = Vec3Cross(t1 - t0, t2 - t1);
    const float    ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Pick the two coordinates of the plane the triangle faces most.
    const auto u = [&](const CVector3& v) { return ax >= ay && ax >= az ? v.y : (ay < az ? v.x : v.z); };
    const auto w = [&](const CVector3& v) { return ax >= ay && ax >= az ? v.z : (ay < az ? v.y : v.x); };
    // d is twice the signed area of the projected triangle. Zero means the points are collinear,
    // and the weights are left untouched.
    const float d = (w(t0) - w(t2)) * (u(t1) - u(t2)) - (w(t1) - w(t2)) * (u(t0) - u(t2));
    if (d == 0.0f) {
        return false;
    }
    // Cramer's rule in the chosen plane, with the third weight taken as 1 minus the other two. p
    // equal to t0 gives (1,0,0), and the centroid gives a third each.
    weights[0] = ((w(p) - w(t2)) * (u(t1) - u(t2)) - (w(t1) - w(t2)) * (u(p) - u(t2))) / d;
    weights[1] = ((w(t0) - w(t2)) * (u(p) - u(t0)) - (w(p) - w(t0)) * (u(t0) - u(t2))) / d;
    weights[2] = 1.0f - weights[0] - weights[1];
    return true;
}
