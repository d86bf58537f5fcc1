#pragma once
#include "engine/xml/hashstring.h"

// Stand-ins for the map window and the mini map, reduced to what a restored
// game asks of them; no map exists yet. The windows work replaces this file.
class CAIMapFunctionality
{
public:
    // Every existing map rebuilds its clouds from the broker.
    static void RestoreCloudsOfAllMaps() {}
    // Whether the object's marker shows on the map; the tutorial asks.
    bool IsMarkerVisible(const hashstring& /*id*/) const { return false; }
};

class CAIMiniMap
{
public:
    // Re-applies the topic's visibility to the objects layer; false when no
    // mini map exists.
    static bool UpdateObjectsLayer(bool /*force*/) { return false; }
};
