#include "Source/Level/CPathOpenList.h"

#include <algorithm>
#include <cassert>
#include <cstring>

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
    return run;
}

void CPathOpenList::Insert(uint32_t node, float f)
{
    assert(node == m_runOf.size());
    m_runOf.push_back(kTaken);
    const uint32_t place = uint32_t(std::lower_bound(m_runningMax.begin(), m_runningMax.end(), f) -
                                    m_runningMax.begin());
    if (place == m_order.size()) {
        // After every node: at the end of the last run, or of a new one.
        uint32_t last = m_order.empty() ? kTaken : m_order.back();
        if (last == kTaken || (m_runs[last].iBegin == 0 && m_runs[last].iEnd == kRunSize)) {
            last = NewRun();
            m_runs[last].iPlace = uint32_t(m_order.size());
            m_order.push_back(last);
            m_runningMax.push_back(f);
        }
        PutInto(last, m_runs[last].iEnd, node, f);
        m_runs[last].fMax    = f;
        m_runningMax.back()  = f;
        return;
    }
    // The first run whose largest f is not below f holds the first such
    // node; putting f before it changes no maximum.
    uint32_t run = m_order[place];
    uint32_t at  = m_runs[run].iBegin;
    while (m_runs[run].f[at] < f) {
        ++at;
    }
    if (m_runs[run].iBegin == 0 && m_runs[run].iEnd == kRunSize) {
        const uint32_t upper = Split(place);
        if (at >= kRunSize / 2) {
            at -= kRunSize / 2;
            run = upper;
        }
    }
    PutInto(run, at, node, f);
}

void CPathOpenList::PutInto(uint32_t run, uint32_t at, uint32_t node, float f)
{
    tRun&      r          = m_runs[run];
    const bool roomAfter  = r.iEnd < kRunSize;
    const bool roomBefore = r.iBegin > 0;
    if (roomAfter && (!roomBefore || r.iEnd - at <= at - r.iBegin)) {
        std::memmove(&r.f[at + 1], &r.f[at], (r.iEnd - at) * sizeof(float));
        std::memmove(&r.nodes[at + 1], &r.nodes[at], (r.iEnd - at) * sizeof(uint32_t));
        ++r.iEnd;
    } else {
        std::memmove(&r.f[r.iBegin - 1], &r.f[r.iBegin], (at - r.iBegin) * sizeof(float));
        std::memmove(&r.nodes[r.iBegin - 1], &r.nodes[r.iBegin], (at - r.iBegin) * sizeof(uint32_t));
        --r.iBegin;
        --at;
    }
    r.f[at]       = f;
    r.nodes[at]   = node;
    m_runOf[node] = run;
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
    high.iBegin = 0;
    high.iEnd   = kHalf;
    low.iEnd    = kHalf;
    for (uint32_t k = 0; k < kHalf; ++k) {
        m_runOf[high.nodes[k]] = upper;
    }
    low.fMax  = LargestOf(low);
    high.fMax = LargestOf(high);
    // The two runs together hold what the one did: the running maximum
    // after both is the old one.
    m_order.insert(m_order.begin() + place + 1, upper);
    m_runningMax.insert(m_runningMax.begin() + place + 1, m_runningMax[place]);
    m_runningMax[place] = place > 0 ? std::max(m_runningMax[place - 1], low.fMax) : low.fMax;
    Renumber(place + 1);
    return upper;
}

uint32_t CPathOpenList::TakeHead()
{
    assert(!m_order.empty());
    tRun&          r    = m_runs[m_order.front()];
    const uint32_t node = r.nodes[r.iBegin];
    const float    f    = r.f[r.iBegin];
    ++r.iBegin;
    m_runOf[node] = kTaken;
    if (r.iBegin == r.iEnd) {
        RemoveFirstRun();
    } else if (f == r.fMax) {
        r.fMax = LargestOf(r);
        RefreshRunningMax(0);
    }
    return node;
}

void CPathOpenList::RemoveFirstRun()
{
    m_free.push_back(m_order.front());
    m_order.erase(m_order.begin());
    m_runningMax.erase(m_runningMax.begin());
    Renumber(0);
    RefreshRunningMax(0);
}

void CPathOpenList::Lower(uint32_t node, float f)
{
    assert(IsOpen(node));
    tRun&    r  = m_runs[m_runOf[node]];
    uint32_t at = r.iBegin;
    while (r.nodes[at] != node) {
        ++at;
    }
    const float old = r.f[at];
    r.f[at]         = f;
    if (old == r.fMax && f < old) {
        r.fMax = LargestOf(r);
        RefreshRunningMax(r.iPlace);
    }
}

float CPathOpenList::LargestOf(const tRun& run) const
{
    float largest = run.f[run.iBegin];
    for (uint32_t k = run.iBegin + 1; k < run.iEnd; ++k) {
        largest = std::max(largest, run.f[k]);
    }
    return largest;
}

// Each running maximum is the one before it joined with its run's largest:
// once one comes out as it was, the rest are as they were.
void CPathOpenList::RefreshRunningMax(uint32_t place)
{
    for (uint32_t k = place; k < m_order.size(); ++k) {
        const float own     = m_runs[m_order[k]].fMax;
        const float running = k > 0 ? std::max(m_runningMax[k - 1], own) : own;
        if (running == m_runningMax[k]) {
            return;
        }
        m_runningMax[k] = running;
    }
}

void CPathOpenList::Renumber(uint32_t fromPlace)
{
    for (uint32_t k = fromPlace; k < m_order.size(); ++k) {
        m_runs[m_order[k]].iPlace = k;
    }
}
