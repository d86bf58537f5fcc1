#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CEntity;

// The per-frame ordering of the active list by CEntity::DrawsBefore.
//
// DrawsBefore is not a strict weak ordering for every input (it consults
// only the first entity's 2D and alpha flags), so no standard sort may be
// given it. Both sorts here are defined for any predicate: each moves an
// entity in front of another only when it draws strictly before it, so
// entities that compare equal keep their order.
//
// The keys are copied into a compact array first: the passes then walk 16
// bytes per entity instead of whole entities scattered over the heap.
class CDrawOrder
{
public:
    struct tKey
    {
        int32_t  iPriority;
        uint32_t bFarFirst;   // 2D or alpha: larger distance first
        float    fDist;
        CEntity* pEntity;
    };

    static bool DrawsBefore(const tKey& a, const tKey& b)
    {
        if (a.iPriority != b.iPriority) {
            return a.iPriority < b.iPriority;
        }
        return a.bFarFirst ? a.fDist > b.fDist : a.fDist < b.fDist;
    }

    // Reorders `entities`. `merge` chooses the stable merge sort (many
    // entities joined) over the cocktail-shaker passes (nearly sorted).
    // Returns true when the order changed. Keeps its scratch storage, so a
    // steady state allocates nothing.
    bool Sort(std::vector<CEntity*>& entities, bool merge);

    // The same in two steps for the frame, whose refresh of the sort keys
    // walks every entity anyway: collect each key there, then sort.
    void Collect(size_t count) { m_keys.resize(count); }
    void SetKey(size_t index, CEntity* entity)
    {
        const CEntity& e = *entity;
        m_keys[index] = {GetPriority(e), IsFarFirst(e) ? 1u : 0u, GetDist(e), entity};
    }
    // `entities` must hold the collected entities in the collected order.
    bool SortCollected(std::vector<CEntity*>& entities, bool merge);

    // The two sorts on a key array (exposed for tests and benchmarks).
    static bool CocktailShakerSort(std::vector<tKey>& keys);
    static void StableMergeSort(std::vector<tKey>& keys, std::vector<tKey>& scratch);

private:
    static int32_t GetPriority(const CEntity& e);
    static bool    IsFarFirst(const CEntity& e);
    static float   GetDist(const CEntity& e);

    std::vector<tKey> m_keys;
    std::vector<tKey> m_scratch;
};
