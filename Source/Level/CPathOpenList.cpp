#include "Source/Level/CPathOpenList.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

namespace {

constexpr float kEndOfRun = std::numeric_limits<float>::infinity();

// The first of `count` non-decreasing values not below f (count when none),
// halving without a branch on the values: a search lands anywhere in the
// list, so those branches would be guesses.
uint32_t FirstNotBelow(const float* values, uint32_t count, float f)
{
    if (count == 0) {
        return 0;
    }
    const float* base = values;
    while (count > 1) {
        const uint32_t half = count / 2;
        base += half * uint32_t(base[half - 1] < f);
        count -= half;
    }
    return uint32_t(base - values) + (*base < f ? 1u : 0u);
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
    m_runs[run].f[0]   = kEndOfRun;
    return run;
}

inline void CPathOpenList::PutInto(uint32_t run, uint32_t at, uint32_t node, float f)
{
    tRun&      r          = m_runs[run];
    const bool roomAfter  = r.iEnd < kRunSize;
    const bool roomBefore = r.iBegin > 0;
    if (roomAfter && (!roomBefore || r.iEnd - at <= at - r.iBegin)) {
        for (uint32_t k = r.iEnd; k > at; --k) {
            r.f[k]     = r.f[k - 1];
            r.nodes[k] = r.nodes[k - 1];
        }
        r.f[++r.iEnd] = kEndOfRun;
    } else {
        --r.iBegin;
        --at;
        for (uint32_t k = r.iBegin; k < at; ++k) {
            r.f[k]     = r.f[k + 1];
            r.nodes[k] = r.nodes[k + 1];
        }
    }
    r.f[at]       = f;
    r.nodes[at]   = node;
    m_runOf[node] = run;
}

void CPathOpenList::Insert(uint32_t node, float f)
{
    assert(node == m_runOf.size());
    m_runOf.push_back(kTaken);
    uint32_t place = FirstNotBelow(m_runningMax.data(), uint32_t(m_runningMax.size()), f);
    // Every run before `place` holds only smaller f; the first one not below
    // f is in this run unless its bound is loose.
    for (; place < m_order.size(); ++place) {
        const uint32_t run = m_order[place];
        tRun&          r   = m_runs[run];
        uint32_t       at  = r.iBegin;
        while (r.f[at] < f) {
            ++at;
        }
        if (at == r.iEnd) {
            r.fMax              = LargestOf(r);
            m_runningMax[place] = place > 0 ? std::max(m_runningMax[place - 1], r.fMax) : r.fMax;
            continue;
        }
        if (r.iBegin == 0 && r.iEnd == kRunSize) {
            const uint32_t upper = Split(place);
            if (at >= kRunSize / 2) {
                PutInto(upper, at - kRunSize / 2, node, f);
                return;
            }
        }
        PutInto(run, at, node, f);
        return;
    }
    // After every node: at the end of the last run, or of a new one.
    uint32_t last = m_order.empty() ? kTaken : m_order.back();
    if (last == kTaken || (m_runs[last].iBegin == 0 && m_runs[last].iEnd == kRunSize)) {
        last = NewRun();
        m_order.push_back(last);
        m_runningMax.push_back(f);
    }
    PutInto(last, m_runs[last].iEnd, node, f);
    m_runs[last].fMax   = f;
    m_runningMax.back() = f;
}

uint32_t CPathOpenList::Split(uint32_t place)
{
    constexpr uint32_t kHalf = kRunSize / 2;
    const uint32_t     run   = m_order[place];
    const uint32_t     upper = NewRun();   // may move m_runs: no reference held over it
    tRun&              low   = m_runs[run];
    tRun&              high  = m_runs[upper];
    std::memcpy(high.f, &low.f[kHalf], kHalf * sizeof(float));
    std::memcpy(high.nodes, &low.nodes[kHalf], kHalf * sizeof(uint32_t));
    high.iBegin   = 0;
    high.iEnd     = kHalf;
    low.iEnd      = kHalf;
    high.f[kHalf] = low.f[kHalf] = kEndOfRun;
    for (uint32_t k = 0; k < kHalf; ++k) {
        m_runOf[high.nodes[k]] = upper;
    }
    low.fMax  = LargestOf(low);
    high.fMax = LargestOf(high);
    // The old running maximum still bounds both halves together.
    m_order.insert(m_order.begin() + place + 1, upper);
    m_runningMax.insert(m_runningMax.begin() + place + 1, m_runningMax[place]);
    m_runningMax[place] = place > 0 ? std::max(m_runningMax[place - 1], low.fMax) : low.fMax;
    return upper;
}

uint32_t CPathOpenList::TakeHead()
{
    assert(!m_order.empty());
    tRun&          r    = m_runs[m_order.front()];
    const uint32_t node = r.nodes[r.iBegin];
    ++r.iBegin;
    m_runOf[node] = kTaken;
    if (r.iBegin == r.iEnd) {
        // The next run's running maximum still bounds everything before it.
        m_free.push_back(m_order.front());
        m_order.erase(m_order.begin());
        m_runningMax.erase(m_runningMax.begin());
    }
    return node;
}

void CPathOpenList::Lower(uint32_t node, float f)
{
    assert(IsOpen(node));
    tRun&    r  = m_runs[m_runOf[node]];
    uint32_t at = r.iBegin;
    while (r.nodes[at] != node) {
        ++at;
    }
    r.f[at] = f;
}

float CPathOpenList::LargestOf(const tRun& run) const
{
    float largest = run.f[run.iBegin];
    for (uint32_t k = run.iBegin + 1; k < run.iEnd; ++k) {
        largest = std::max(largest, run.f[k]);
    }
    return largest;
}
