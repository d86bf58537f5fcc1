#pragma once
#include "engine/xml/hashstring.h"

// Stand-in for the task bar of the heads-up display, reduced to what the
// world objects call when an item reaches the bag. The inventory-windows
// work replaces this file.
class CAITaskBar
{
public:
    // No task bar exists yet to show a task on.
    static void HighlightTasksForItem(const hashstring& /*itemID*/) {}
};
