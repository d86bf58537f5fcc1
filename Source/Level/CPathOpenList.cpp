#include "Source/Level/CPathOpenList.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// How many of `count` values are below f. The running maxima never fall, so
// this is where the first one not below f is: a block whose last value is
// below f lies wholly below it, so the last values of the blocks say which
// block holds the place, and only that one is compared value by value.
// Neither step branches on the values.
uint32_t CountBelow(const float* values, uint32_t count, float f)
{
    constexpr uint32_t kBlock = 8;
    uint32_t           below  = 0;
    for (uint32_t last = kBlock - 1; last < count; last += kBlock) {
        below += values[last] < f ? kBlock : 0u;
    }
    uint32_t k = below;
#if defined(__SSE2__)
    if (k + kBlock <= count) {
        const __m128 bound = _mm_set1_ps(f);
        const __m128 low   = _mm_cmplt_ps(_mm_loadu_ps(values + k), bound);
        const __m128 high  = _mm_cmplt_ps(_mm_loadu_ps(values + k + 4), bound);
        // The lanes below f are the first ones: count them as the low bits set.
        const uint32_t lanes = uint32_t(_mm_movemask_ps(low) | (_mm_movemask_ps(high) << 4));
        return below + uint32_t(__builtin_ctz(~lanes));
    }
#endif
    for (; k < count; ++k) {
        below += values[k] < f ? 1u : 0u;
    }
    return below;
}

uint32_t LowestBit(uint32_t bits)
{
    return uint32_t(__builtin_ctz(bits));
}

// Bits [first, end) set.
uint32_t LaneRange(uint32_t first, uint32_t end)
{
    return ((1u << end) - 1u) & (~0u << first);
}

}  // namespace

void CPathOpenList::Clear()
{
    m_free.clear();
    for (uint32_t run = 0; run < m_runs.size(); ++run) {
        m_free.push_back(run);
    }
    m_order.clear();
    m_runningMax.clear();
    m_iFirst = 0;
    m_runOf.clear();
}

uint32_t CPathOpenList::NewRun()
{
    uint32_t run;
    if (m_free.empty()) {
        run = uint32_t(m_runs.size());
        m_runs.emplace_back();
    } else {
        run = m_free.back();
        m_free.pop_back();
    }
    m_runs[run].iBegin = m_runs[run].iEnd = 0;
    return run;
}

uint32_t CPathOpenList::FirstNotBelowIn(const tRun& run, float f)
{
    uint32_t notBelow = 0;
#if defined(__SSE2__)
    const __m128 bound = _mm_set1_ps(f);
    for (uint32_t lane = 0; lane < kRunSize; lane += 4) {
        const __m128 values = _mm_loadu_ps(run.f + lane);
        notBelow |= uint32_t(_mm_movemask_ps(_mm_cmpge_ps(values, bound))) << lane;
    }
#else
    for (uint32_t lane = 0; lane < kRunSize; ++lane) {
        notBelow |= uint32_t(run.f[lane] >= f) << lane;
    }
#endif
    // Lanes outside the entries hold old values; iEnd stops the search.
    return LowestBit((notBelow | (1u << run.iEnd)) & (~0u << run.iBegin));
}

void CPathOpenList::PutInto(uint32_t run, uint32_t at, uint32_t node, float f)
{
    tRun& r = m_runs[run];
    assert(r.iBegin <= at && at <= r.iEnd && r.iEnd < kRunSize);
#if defined(__SSE2__)
    // A whole run's worth of lanes from `at` on moves up by one, into the
    // spare lanes past the run where `at` is high: a fixed count of vector
    // steps, not a loop as long as the entries after `at`.
    constexpr uint32_t kVectors = kRunSize / 4;
    __m128             values[kVectors];
    __m128i            nodes[kVectors];
    for (uint32_t v = 0; v < kVectors; ++v) {
        values[v] = _mm_loadu_ps(r.f + at + 4 * v);
        nodes[v]  = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.nodes + at + 4 * v));
    }
    for (uint32_t v = 0; v < kVectors; ++v) {
        _mm_storeu_ps(r.f + at + 1 + 4 * v, values[v]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.nodes + at + 1 + 4 * v), nodes[v]);
    }
#else
    for (uint32_t k = r.iEnd; k > at; --k) {
        r.f[k]     = r.f[k - 1];
        r.nodes[k] = r.nodes[k - 1];
    }
#endif
    r.f[at]     = f;
    r.nodes[at] = node;
    ++r.iEnd;
    m_runOf[node] = run;
}

void CPathOpenList::Insert(uint32_t node, float f)
{
    assert(node == m_runOf.size());
    m_runOf.push_back(kNoRun);
    const uint32_t end   = uint32_t(m_order.size());
    uint32_t       place = m_iFirst + CountBelow(m_runningMax.data() + m_iFirst, end - m_iFirst, f);
    // Every run before `place` holds only smaller f; the first one not below
    // f is in this run unless its bound is loose.
    for (; place < end; ++place) {
        const uint32_t run = m_order[place];
        tRun&          r   = m_runs[run];
        uint32_t       at  = FirstNotBelowIn(r, f);
        if (at == r.iEnd) {
            r.fMax              = LargestOf(r);
            m_runningMax[place] = place > m_iFirst ? std::max(m_runningMax[place - 1], r.fMax) : r.fMax;
            continue;
        }
        if (r.iEnd == kRunSize) {
            if (r.iBegin > 0) {
                at -= r.iBegin;
                MoveToStart(r);
            } else {
                const uint32_t upper = Split(place);
                if (at >= kRunSize / 2) {
                    PutInto(upper, at - kRunSize / 2, node, f);
                    return;
                }
            }
        }
        PutInto(run, at, node, f);
        return;
    }
    // After every node: at the end of the last run, or of a new one.
    uint32_t last = IsEmpty() ? kNoRun : m_order.back();
    if (last != kNoRun && m_runs[last].iEnd == kRunSize) {
        if (m_runs[last].iBegin > 0) {
            MoveToStart(m_runs[last]);
        } else {
            last = kNoRun;
        }
    }
    if (last == kNoRun) {
        last = NewRun();
        m_order.push_back(last);
        m_runningMax.push_back(f);
    }
    PutInto(last, m_runs[last].iEnd, node, f);
    m_runs[last].fMax   = f;
    m_runningMax.back() = f;
}

void CPathOpenList::MoveToStart(tRun& run)
{
    const uint32_t count = run.iEnd - run.iBegin;
    std::memmove(run.f, run.f + run.iBegin, count * sizeof(float));
    std::memmove(run.nodes, run.nodes + run.iBegin, count * sizeof(uint32_t));
    run.iBegin = 0;
    run.iEnd   = count;
}

uint32_t CPathOpenList::OpenPlace(uint32_t place)
{
    const uint32_t end = uint32_t(m_order.size());
    if (m_iFirst > 0 && place - m_iFirst < end - place) {
        // The runs before move down into the room the emptied ones left.
        std::copy(m_order.begin() + m_iFirst, m_order.begin() + place, m_order.begin() + m_iFirst - 1);
        std::copy(m_runningMax.begin() + m_iFirst, m_runningMax.begin() + place, m_runningMax.begin() + m_iFirst - 1);
        --m_iFirst;
        return place - 1;
    }
    m_order.insert(m_order.begin() + place, kNoRun);
    m_runningMax.insert(m_runningMax.begin() + place, 0.0f);
    return place;
}

uint32_t CPathOpenList::Split(uint32_t place)
{
    constexpr uint32_t kHalf = kRunSize / 2;
    const uint32_t     run   = m_order[place];
    const uint32_t     upper = NewRun();   // may move m_runs: no reference held over it
    tRun&              low   = m_runs[run];
    tRun&              high  = m_runs[upper];
    std::memcpy(high.f, low.f + kHalf, kHalf * sizeof(float));
    std::memcpy(high.nodes, low.nodes + kHalf, kHalf * sizeof(uint32_t));
    high.iBegin = 0;
    high.iEnd   = kHalf;
    low.iEnd    = kHalf;
    for (uint32_t k = 0; k < kHalf; ++k) {
        m_runOf[high.nodes[k]] = upper;
    }
    low.fMax  = LargestOf(low);
    high.fMax = LargestOf(high);
    // The old running maximum still bounds both halves together.
    const uint32_t slot  = OpenPlace(place + 1);
    const uint32_t lower = slot - 1;
    m_order[slot]        = upper;
    m_runningMax[slot]   = m_runningMax[lower];
    m_runningMax[lower]  = lower > m_iFirst ? std::max(m_runningMax[lower - 1], low.fMax) : low.fMax;
    return upper;
}

uint32_t CPathOpenList::TakeHead()
{
    assert(!IsEmpty());
    tRun&          r    = m_runs[m_order[m_iFirst]];
    const uint32_t node = r.nodes[r.iBegin];
    ++r.iBegin;
    if (r.iBegin == r.iEnd) {
        // The next run's running maximum still bounds everything before it.
        m_free.push_back(m_order[m_iFirst]);
        ++m_iFirst;
        // Emptied places are taken back now and then, so a long search
        // does not grow the order without end.
        constexpr uint32_t kEmptiedKept = 256;
        if (m_iFirst >= kEmptiedKept) {
            m_order.erase(m_order.begin(), m_order.begin() + m_iFirst);
            m_runningMax.erase(m_runningMax.begin(), m_runningMax.begin() + m_iFirst);
            m_iFirst = 0;
        }
    }
    return node;
}

bool CPathOpenList::IsOpen(uint32_t node) const
{
    return node < m_runOf.size() && m_runOf[node] < m_runs.size() && LanesOf(m_runs[m_runOf[node]], node) != 0;
}

void CPathOpenList::Lower(uint32_t node, float f)
{
    assert(IsOpen(node));
    tRun& r = m_runs[m_runOf[node]];
    r.f[LowestBit(LanesOf(r, node))] = f;
}

uint32_t CPathOpenList::LanesOf(const tRun& run, uint32_t node)
{
    uint32_t found = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(int32_t(node));
    for (uint32_t lane = 0; lane < kRunSize; lane += 4) {
        const __m128i nodes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.nodes + lane));
        found |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(nodes, wanted)))) << lane;
    }
#else
    for (uint32_t lane = 0; lane < kRunSize; ++lane) {
        found |= uint32_t(run.nodes[lane] == node) << lane;
    }
#endif
    // Lanes outside the entries may hold old copies of it.
    return found & LaneRange(run.iBegin, run.iEnd);
}

float CPathOpenList::LargestOf(const tRun& run)
{
    float largest = run.f[run.iBegin];
    for (uint32_t k = run.iBegin + 1; k < run.iEnd; ++k) {
        largest = std::max(largest, run.f[k]);
    }
    return largest;
}
