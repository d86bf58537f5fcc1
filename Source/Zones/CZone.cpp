/*
 * Turns a zone's rectangle of collision cells into a padded level rectangle, reads and writes the
 * zone's keys in enXml elements, and tests rectangles against one shared view rectangle. Load and
 * InitFromXml read the cells before ComputeWorldRect, which needs them. CCameraLimitZone runs the
 * base reader first, then replaces worldRect with its raw corners.
 */
#include "Source/Zones/CZone.h"

#include <algorithm>

#include "Source/Level/CLevel.h"
#include "engine/base/MathTypes.h"
#include "engine/xml/enXml.h"

namespace {

void Extend(tZoneRect& rect, const CVector2& p)
{
    // An empty rectangle takes the point as both corners, so the first Extend on a default
    // tZoneRect gives a zero-size rectangle at p.
    if (rect.IsEmpty()) {
        rect = {p.x, p.y, p.x, p.y};
        return;
    }
    rect.minX = std::min(rect.minX, p.x);
    rect.minY = std::min(rect.minY, p.y);
    rect.maxX = std::max(rect.maxX, p.x);
    rect.maxY = std::max(rect.maxY, p.y);
}

constexpr float kCellCornerShift = 8.333333f;
constexpr float kMargin          = 30.0f;

}  // namespace

tZoneRect& ZonesViewRect()
{
    // Default-constructed, so it is empty and meets nothing until something writes it.
    static tZoneRect s_view;
    return s_view;
}

bool CZone::Save(enXml& element) const
{
    element.SetStringAttribute("sID", sID.str());
    element.SetIntAttribute("iTop", iTop);
    element.SetIntAttribute("iBottom", iBottom);
    element.SetIntAttribute("iLeft", iLeft);
    element.SetIntAttribute("iRight", iRight);
    element.SetBoolSubParameter("bActive", bActive);
    element.SetBoolSubParameter("bGlobal", bGlobal);
    return true;
}

void CZone::ReadCells(const enXml& element)
{
    element.GetIntAttribute("iTop", iTop);
    element.GetIntAttribute("iBottom", iBottom);
    element.GetIntAttribute("iLeft", iLeft);
    element.GetIntAttribute("iRight", iRight);
}

eZoneLoadResult CZone::Load(const enXml& element)
{
    element.GetHashStringAttribute("sID", sID);
    ReadCells(element);
    element.GetBoolSubParameter("bActive", bActive);
    element.GetBoolSubParameter("bGlobal", bGlobal);
    ComputeWorldRect();
    return ZONE_LOADED;
}

bool CZone::InitFromXml(const enXml& element)
{
    std::string id;
    element.GetStringAttribute("sID", id);
    // The identifier is read as text and hashed here, while Load reads the hashed form directly.
    sID = hashstring(id);
    ReadCells(element);
    // A topic may hold a zone back until its story switches it on.
    element.GetBoolSubParameter("bActive", bActive);
    element.GetBoolSubParameter("bGlobal", bGlobal);
    ComputeWorldRect();
    return true;
}

void CZone::ComputeWorldRect()
{
    const int32_t corners[4][2] = {{iLeft, iTop}, {iRight, iTop}, {iRight, iBottom}, {iLeft, iBottom}};
    CVector2 points[4];
    for (int i = 0; i < 4; ++i) {
        points[i] = CLevel::CollisionCellToWorld(CollisionCell{corners[i][0], corners[i][1]});
        // Every corner's y is lowered by the same kCellCornerShift before the bounds are taken.
        points[i].y -= kCellCornerShift;
    }
    // Bounds come from min and max, not from corner names, so the rectangle stays ordered
    // whichever way CollisionCellToWorld maps rows and columns.
    tZoneRect rect{std::min(points[0].x, points[1].x), std::min(points[0].y, points[1].y),
                   std::max(points[0].x, points[1].x), std::max(points[0].y, points[1].y)};
    Extend(rect, points[2]);
    Extend(rect, points[3]);
    // kMargin pads every side: x bounds 100..200 become 70..230.
    worldRect = {rect.minX - kMargin, rect.minY - kMargin, rect.maxX + kMargin, rect.maxY + kMargin};
}

bool CZone::RectsMeet(const tZoneRect& a, const tZoneRect& b)
{
    // Edges are inclusive: a.maxX = 10 and b.minX = 10 meet.
    return !a.IsEmpty() && !b.IsEmpty() && a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY &&
           a.maxY >= b.minY;
}

bool CZone::RectMeetsView(const tZoneRect& rect)
{
    return RectsMeet(rect, ZonesViewRect());
}

eZoneLoadResult CCameraLimitZone::Load(const enXml& element)
{
    // The base Load fills worldRect from cells; ComputeCameraRect must run after it, because it
    // overwrites that rectangle.
    const eZoneLoadResult result = CZone::Load(element);
    ComputeCameraRect();
    return result;
}

bool CCameraLimitZone::InitFromXml(const enXml& element)
{
    const bool result = CZone::InitFromXml(element);
    ComputeCameraRect();
    return result;
}

void CCameraLimitZone::ComputeCameraRect()
{
    // Each axis is sorted: iLeft = 500 and iRight = 100 give minX 100 and maxX 500, with no shift
    // or margin.
    worldRect = {float(std::min(iLeft, iRight)), float(std::min(iTop, iBottom)), float(std::max(iLeft, iRight)),
                 float(std::max(iTop, iBottom))};
}
