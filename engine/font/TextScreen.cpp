/*
 * Holds one tTextScreen in a function-local static built on first use; SetTextScreen overwrites it
 * whole and GetTextScreen hands out a reference to it.
 */
#include "engine/font/TextScreen.h"

namespace {

tTextScreen& Screen()
{
    static tTextScreen s_screen;
    return s_screen;
}

}  // namespace

const tTextScreen& GetTextScreen()
{
    return Screen();
}

void SetTextScreen(const tTextScreen& screen)
{
    Screen() = screen;
}
