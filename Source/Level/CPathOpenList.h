#pragma once
#include <cstdint>
#include <vector>

// The path finder's open list: nodes in the plain algorithm's list order,
// where a node goes in before the first node whose f is not smaller (the
// newest first among equals) and a node whose f is lowered keeps its place,
// so the list is not always sorted.
//
// The list is cut into short runs kept in order, each with a bound on its
// largest f, and beside them the running maximum of those bounds: it never
// falls along the list, so the run holding the first node not below an f is
// a binary search away, and the node a short scan of contiguous floats.
// Everything a step touches lies in a few cache lines, where a tree over
// the nodes would chase pointers through the whole pool.
//
// Bounds are only ever too high: a lowered f or a taken head leaves them as
// they were. A scan that finds nothing not below f in a run whose bound
// said it would tightens that run's bounds and goes on to the next run.
//
// Nodes are numbered by the caller in the order they are inserted (0, 1, 2
// ...), from Clear to Clear.
class CPathOpenList
{
public:
    // Empties the list; the memory is kept for the next search.
    void Clear();
    bool IsEmpty() const { return m_order.empty(); }

    // `node` is the next number: the count of nodes inserted since Clear.
    void Insert(uint32_t node, float f);
    // The first node of the list, which leaves it for good. The list must
    // not be empty.
    uint32_t TakeHead();
    // Whether the node is still in the list (inserted, not taken).
    bool IsOpen(uint32_t node) const { return node < m_runOf.size() && m_runOf[node] != kTaken; }
    // Gives an open node a smaller f; its place does not change.
    void Lower(uint32_t node, float f);

private:
    static constexpr uint32_t kTaken   = 0xFFFFFFFFu;
    static constexpr uint32_t kRunSize = 16;

    // A run's entries are [iBegin, iEnd) of its arrays: taking the head only
    // moves iBegin, and an entry goes in by moving the shorter side. f[iEnd]
    // is infinite, so a scan for an f needs no test of the end.
    struct tRun
    {
        uint32_t iBegin = 0;
        uint32_t iEnd   = 0;
        float    fMax   = 0.0f;   // not below any f of the run
        float    f[kRunSize + 1];
        uint32_t nodes[kRunSize];
    };

    uint32_t NewRun();
    // Puts the entry at index `at` of the run (iBegin <= at <= iEnd); the
    // run has room.
    inline void PutInto(uint32_t run, uint32_t at, uint32_t node, float f);
    // Moves the upper half of the full run at `place` into a new run after
    // it; returns the new run.
    uint32_t Split(uint32_t place);
    float    LargestOf(const tRun& run) const;

    std::vector<tRun>     m_runs;       // by number; m_free holds unused ones
    std::vector<uint32_t> m_free;
    std::vector<uint32_t> m_order;      // run numbers in list order
    std::vector<float>    m_runningMax; // largest bound of the runs up to each place
    std::vector<uint32_t> m_runOf;      // each node's run, kTaken once taken
};
