#include "engine/entity/DrawOrder.h"

#include <algorithm>

#include "engine/entity/CEntity.h"

int32_t CDrawOrder::GetPriority(const CEntity& e) { return e.GetRenderPriority(); }
bool    CDrawOrder::IsFarFirst(const CEntity& e) { return e.Is2D() || e.UsesAlpha(); }
float   CDrawOrder::GetDist(const CEntity& e) { return e.GetDist(); }

bool CDrawOrder::Sort(std::vector<CEntity*>& entities, bool merge)
{
    Collect(entities.size());
    for (size_t i = 0; i < entities.size(); ++i) {
        SetKey(i, entities[i]);
    }
    return SortCollected(entities, merge);
}

bool CDrawOrder::SortCollected(std::vector<CEntity*>& entities, bool merge)
{
    const size_t count = entities.size();
    if (count < 2 || m_keys.size() != count) {
        return false;
    }
    bool changed = false;
    if (merge) {
        StableMergeSort(m_keys, m_scratch);
        changed = true;
    } else {
        changed = CocktailShakerSort(m_keys);
    }
    if (changed) {
        for (size_t i = 0; i < count; ++i) {
            entities[i] = m_keys[i].pEntity;
        }
    }
    return changed;
}

// Alternating passes between the bounds lo and hi, each pass swapping
// adjacent keys that draw strictly out of order and narrowing the range to
// the last swap it made.
bool CDrawOrder::CocktailShakerSort(std::vector<tKey>& keys)
{
    if (keys.size() < 2) {
        return false;
    }
    tKey*  k = keys.data();
    size_t lo = 0;
    size_t hi = keys.size() - 1;
    bool   swapped = false;
    for (;;) {
        // Backward: from hi down to the node after lo.
        size_t last = lo;
        bool   any = false;
        for (size_t p = hi; p > lo; --p) {
            if (DrawsBefore(k[p], k[p - 1])) {
                std::swap(k[p], k[p - 1]);
                last = p;
                any = true;
            }
        }
        if (!any) {
            break;
        }
        swapped = true;
        lo = last;
        // Forward: from lo up to the node before hi.
        last = lo;
        for (size_t p = lo; p < hi; ++p) {
            if (DrawsBefore(k[p + 1], k[p])) {
                std::swap(k[p + 1], k[p]);
                last = p;
            }
        }
        if (last == lo) {
            break;
        }
        hi = last;
    }
    return swapped;
}

// Bottom-up merge: a key from the right run goes first only when it draws
// strictly before the left run's key, so the merge is stable and ends for
// any predicate.
void CDrawOrder::StableMergeSort(std::vector<tKey>& keys, std::vector<tKey>& scratch)
{
    const size_t count = keys.size();
    scratch.resize(count);
    tKey* from = keys.data();
    tKey* to = scratch.data();
    for (size_t width = 1; width < count; width *= 2) {
        for (size_t start = 0; start < count; start += 2 * width) {
            const size_t mid = std::min(start + width, count);
            const size_t end = std::min(start + 2 * width, count);
            size_t       l = start, r = mid, out = start;
            while (l < mid && r < end) {
                to[out++] = DrawsBefore(from[r], from[l]) ? from[r++] : from[l++];
            }
            while (l < mid) {
                to[out++] = from[l++];
            }
            while (r < end) {
                to[out++] = from[r++];
            }
        }
        std::swap(from, to);
    }
    if (from != keys.data()) {
        std::copy(from, from + count, keys.data());
    }
}
