#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Source/SoundSources/CSegment2D.h"
#include "engine/base/MathTypes.h"
#include "engine/xml/hashstring.h"

class enXml;

// A place on the level drawn as a polyline (nodes joined by links) that
// reacts once when the hero comes within `fAreaDistance` of it: the tasks are
// told, and the named script runs. Distances count y double, so the
// isometric ground's ellipses are circles. Copied by value into its manager.
class CTrigger
{
public:
    CTrigger() = default;
    virtual ~CTrigger() = default;
    CTrigger(const CTrigger&) = default;
    CTrigger& operator=(const CTrigger&) = default;

    // The saved form: "sName", "bActive", "bGlobal", "Nodes", "Links",
    // "Options". True.
    virtual bool Save(enXml& element) const;
    // "bActive", then InitFromXml on the same element.
    virtual bool Load(const enXml& element);

    // The topic form; links that do not join two different existing nodes
    // are logged and dropped. Always true.
    bool InitFromXml(const enXml& element);
    // Fires when armed, outside movie mode, near a hero who stands.
    void Update();
    // In the y-doubled space; the largest float when disarmed, without a hero
    // or without nodes.
    float GetDistanceToPlayer() const;
    void  DrawDebug() const;

    hashstring                              sID;
    std::vector<CVector2>                   nodes;
    std::vector<CSegment2D>                 segments;         // of the links whose nodes lie apart
    std::vector<std::pair<int32_t, int32_t>> links;           // every valid link, file order
    std::vector<CVector2>                   nodesScaled;      // (x, 2y)
    std::vector<CSegment2D>                 segmentsScaled;
    std::string                             sScriptFileName;
    float                                   fAreaDistance = 50.0f;
    bool                                    bActive = true;
    bool                                    bGlobal = false;
};
