#pragma once
#include <cstdint>

#include "engine/base/MathTypes.h"
#include "engine/xml/hashstring.h"

class enXml;

// A rectangle of level coordinates (or of view coordinates for camera
// limits): minimum x, y, then maximum x, y. A rectangle whose maximum lies
// below its minimum on either axis is empty.
struct tZoneRect
{
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = -kFloatEpsilon;
    float maxY = -kFloatEpsilon;

    bool IsEmpty() const { return !(minX <= maxX && minY <= maxY); }
};

// The level area the screen shows, written by CZonesManager::Update at the
// start of every step and read by the zones during it. Empty until the first
// step, so no zone is in view before it.
tZoneRect& ZonesViewRect();

// What a zone's Load made of a saved entry. A zone whose saved entities are
// gone (pooled animals that were not restored) still stands: its manager keeps
// it rather than orphan whatever else refers to it.
enum eZoneLoadResult
{
    ZONE_LOAD_FAILED = 0,
    ZONE_LOADED = 1,
    ZONE_LOADED_ENTITIES_GONE = 2,
};

// A rectangle of collision cells placed by a topic: the cells with
// iLeft <= column < iRight and iTop <= row < iBottom. Its type (a subclass)
// decides what it does.
class CZone
{
public:
    CZone() = default;
    virtual ~CZone() = default;
    CZone(const CZone&) = delete;
    CZone& operator=(const CZone&) = delete;

    // One tick of the zone.
    virtual void Update() {}
    // Takes back whatever the zone has put into the world.
    virtual void ClearSpawned() {}
    virtual void SetActive(bool active) { bActive = active; }
    // The saved form: the attributes "sID", "iTop", "iBottom", "iLeft",
    // "iRight", then the sub-parameters "bActive" and "bGlobal". True.
    virtual bool Save(enXml& element) const;
    // Reads what Save wrote (a missing key leaves its field), then the world
    // rectangle.
    virtual eZoneLoadResult Load(const enXml& element);

    // The topic form: "sID", "iTop", "iBottom", "iLeft", "iRight" as
    // attributes (a missing one leaves its field), "bGlobal" as a
    // sub-parameter. Always true.
    bool InitFromXml(const enXml& element);
    // `worldRect` from the four corner cells, widened by 30 on every side.
    void ComputeWorldRect();
    bool IsInView() const { return RectMeetsView(worldRect); }
    // True when neither rectangle is empty and they meet (touching counts).
    static bool RectMeetsView(const tZoneRect& rect);
    static bool RectsMeet(const tZoneRect& a, const tZoneRect& b);

    hashstring sID;
    int32_t    iLeft = 0;
    int32_t    iTop = 0;
    int32_t    iRight = 0;
    int32_t    iBottom = 0;
    tZoneRect  worldRect;
    bool       bActive = true;
    bool       bGlobal = false;   // from the topic's globals file: survives the topic

private:
    // "iTop", "iBottom", "iLeft", "iRight"; a missing one leaves its field.
    void ReadCells(const enXml& element);
};

// A rectangle that the camera's view may not overlap. Its corners are
// coordinates of the viewport origin (one unit per screen pixel), not cells.
class CCameraLimitZone : public CZone
{
public:
    eZoneLoadResult Load(const enXml& element) override;
    bool            InitFromXml(const enXml& element);
    // `worldRect` spans the corners as they are.
    void ComputeCameraRect();
};
