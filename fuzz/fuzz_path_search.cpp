#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Source/Level/CLevel.h"
#include "Source/Level/CPathFinder.h"

namespace {

// The bytes' cells fill a window of the grid; everything around it stays
// Blocked, so a search stays inside and a run does many.
constexpr int kWindow = 64;
constexpr uint8_t kBlocked = 1;

CLevel& Level()
{
    static CLevel* const s_level = [] {
        auto* level = new CLevel();
        uint8_t* map = level->EditCollisionMap();
        std::fill(map, map + kCollisionCellCount, kBlocked);
        level->GetPathFinder().ReserveNodes();   // as a level load does
        return level;
    }();
    return *s_level;
}

}  // namespace

// The path finder over a collision map read from outside bytes (a level's
// "coll" grid): the searches of every kind and the line walks between two
// cells the bytes choose. Header: window origin (two 16-bit numbers), start
// and goal inside it, the search's kind, and its mask or node limit; then the
// window's cells, row by row, as stored bytes (type and flag bits).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 10;
    if (size < kHeader) {
        return 0;
    }
    uint16_t ox = 0, oy = 0;
    std::memcpy(&ox, data, 2);
    std::memcpy(&oy, data + 2, 2);
    const int left = ox % (kCollisionGridSize - kWindow + 1);
    const int top  = oy % (kCollisionGridSize - kWindow + 1);
    const CollisionCell start{left + data[4] % kWindow, top + data[5] % kWindow};
    const CollisionCell goal{left + data[6] % kWindow, top + data[7] % kWindow};
    const uint8_t kind = data[8];
    const uint8_t knob = data[9];
    data += kHeader;
    size -= kHeader;

    CLevel&  level = Level();
    uint8_t* map   = level.EditCollisionMap();
    for (size_t k = 0; k < size_t(kWindow) * kWindow; ++k) {
        map[size_t(top + int(k) / kWindow) * kCollisionGridSize + size_t(left + int(k) % kWindow)] =
            k < size ? data[k] : 0;
    }

    CPathFinder&               finder = level.GetPathFinder();
    std::vector<CollisionCell> path;
    switch (kind % 5) {
    case 0: finder.FindPath(start, goal, path); break;
    case 1: {
        // Never Blocked itself: a search that passes it would leave the window
        // and cross the whole grid.
        const int32_t mask = int32_t(knob) & ~(1 << kBlocked);
        finder.FindPathWithMask(start, goal, path, mask != 0 ? mask : CPathFinder::kDefaultMask);
        break;
    }
    case 2: finder.FindPathTowards(start, goal, path, int32_t(knob) * 16); break;
    case 3: finder.FindPathToObject(start, goal, path); break;
    default: {
        CollisionCell to = goal;
        finder.IsLineClear(start, goal, knob);
        finder.TraceLine(start, to, CPathFinder::kDefaultMask, knob);
        break;
    }
    }

    // The window Blocked again, for the next input's window elsewhere.
    map = level.EditCollisionMap();
    for (int row = top; row < top + kWindow; ++row) {
        std::fill(map + size_t(row) * kCollisionGridSize + size_t(left),
                  map + size_t(row) * kCollisionGridSize + size_t(left + kWindow), kBlocked);
    }
    return 0;
}
