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
// falls along the list, so the run holding the first node not below an f
// follows the runs whose running maximum is below f. Counting those takes
// no branch on the values (every eighth running maximum, then the eight of
// one block), and finding the place in the run and moving the entries after
// it are a few vector steps: where a new node lands is a guess to the
// processor, so a branch on it would mostly be mispredicted.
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
    bool IsEmpty() const { return m_iFirst == m_order.size(); }

    // `node` is the next number: the count of nodes inserted since Clear.
    void Insert(uint32_t node, float f);
    // The first node of the list, which leaves it for good. The list must
    // not be empty.
    uint32_t TakeHead();
    // Whether the node is still in the list (inserted, not taken).
    bool IsOpen(uint32_t node) const;
    // Gives an open node a smaller f; its place does not change.
    void Lower(uint32_t node, float f);

private:
    static constexpr uint32_t kNoRun   = 0xFFFFFFFFu;   // no run: a place or a node not yet given one
    static constexpr uint32_t kRunSize = 16;   // a multiple of 4: the lanes are read four at a time

    // A run's entries are lanes [iBegin, iEnd) of f and nodes: taking the
    // head only moves iBegin. The lanes past kRunSize are spare, so making
    // room at any lane moves a whole run's worth of lanes up by one.
    struct alignas(16) tRun
    {
        uint32_t iBegin = 0;
        uint32_t iEnd   = 0;
        float    fMax   = 0.0f;   // not below any f of the run
        float    f[2 * kRunSize]     = {};
        uint32_t nodes[2 * kRunSize] = {};
    };

    uint32_t NewRun();
    // The lane of the first entry of the run whose f is not below `f`, or
    // iEnd when there is none.
    static uint32_t FirstNotBelowIn(const tRun& run, float f);
    // Puts the entry at lane `at` (iBegin <= at <= iEnd < kRunSize),
    // moving the entries from there up by one.
    void PutInto(uint32_t run, uint32_t at, uint32_t node, float f);
    // Moves a run's entries down to lane 0 (only the head run has taken
    // lanes below its entries).
    static void MoveToStart(tRun& run);
    // Moves the upper half of the full run at `place` into a new run after
    // it; returns the new run.
    uint32_t Split(uint32_t place);
    // Makes room for a run just before `place` of the order (places are
    // indices of m_order and m_runningMax, m_iFirst the head's) and returns
    // the new place; the runs before it may have moved down by one.
    uint32_t OpenPlace(uint32_t place);
    static float LargestOf(const tRun& run);
    // Bit k set when lane k of the run's entries holds the node: none once
    // it was taken (its run keeps old copies only outside its entries).
    static uint32_t LanesOf(const tRun& run, uint32_t node);

    std::vector<tRun>     m_runs;       // by number; m_free holds unused ones
    std::vector<uint32_t> m_free;
    // Run numbers in list order from m_iFirst on; the places before it held
    // runs already emptied, so taking a run off the head moves nothing.
    std::vector<uint32_t> m_order;
    std::vector<float>    m_runningMax; // largest bound of the runs up to each place
    uint32_t              m_iFirst = 0;
    // Each node's run while it is open; a taken node's is left as it was (a
    // write to a far line each take), so it may name a run used again since.
    std::vector<uint32_t> m_runOf;
};
