#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The pictures of the mouse cursor's kinds beside the arrow: the hands the
// game asks for over people, things and dragged items, the float over deep
// water, the hook while a line is out, the axe, the spade and the seed.
// Each is 32 x 32 ARGB, top row first, a light figure in a dark rim.
struct tCursorImage
{
    std::string           name;   // the cursor kind, "Hand", "HandDrag" ...
    std::vector<uint32_t> argb;
};

constexpr int kCursorSize = 32;

std::vector<tCursorImage> MakeCursorImages();
