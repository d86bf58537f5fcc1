/*
 * Marks areas that decide which footstep events play: every live surface component sits in one
 * static list, added in its constructors and removed in its destructor. FindSurfaceAt walks that
 * list and returns the event names of the first surface whose owner's bounding box, and hit mask
 * when there is one, contains the point.
 */
#include "engine/components/CAIFootStepsSurface.h"

#include <algorithm>
#include <vector>

#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaHitManager.h"
#include "engine/xml/enXml.h"

namespace
{
std::vector<CAIFootStepsSurface*>& Surfaces()
{
    static std::vector<CAIFootStepsSurface*> s_surfaces;
    return s_surfaces;
}
}

CAIFootStepsSurface::CAIFootStepsSurface(const enXml& element)
{
    element.GetHashStringSubParameter("sWalkEvent", m_sWalkEvent);
    element.GetHashStringSubParameter("sRunEvent", m_sRunEvent);
    Surfaces().push_back(this);
}

CAIFootStepsSurface::CAIFootStepsSurface(CEntity& owner) : C_AI(&owner)
{
    Surfaces().push_back(this);
}

CAIFootStepsSurface::~CAIFootStepsSurface()
{
    std::vector<CAIFootStepsSurface*>& surfaces = Surfaces();
    // Erase-remove drops every entry for this pointer while keeping the others in creation order.
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), this), surfaces.end());
}

bool CAIFootStepsSurface::SaveState(enXml& element) const
{
    element.SetStringSubParameter("sWalkEvent", m_sWalkEvent.str());
    element.SetStringSubParameter("sRunEvent", m_sRunEvent.str());
    return true;
}

bool CAIFootStepsSurface::LoadState(const enXml& element)
{
    // Absent keys keep the current events.
    element.GetHashStringSubParameter("sWalkEvent", m_sWalkEvent);
    element.GetHashStringSubParameter("sRunEvent", m_sRunEvent);
    return true;
}

bool CAIFootStepsSurface::Holds(const CVector2& point) const
{
    const CEntity* owner = GetOwner();
    if (!owner) {
        return false;
    }
    const CBox&    box = owner->GetLocalBB();
    const CMatrix& m = owner->GetMatrix();
    const float    px = m.m[3][0];
    const float    py = m.m[3][1];
    // The box is shifted by the owner's local translation only, without rotation or scale; min and
    // max allow corners stored either way round.
    const float    minX = std::min(box.vMin.x, box.vMax.x) + px, maxX = std::max(box.vMin.x, box.vMax.x) + px;
    const float    minY = std::min(box.vMin.y, box.vMax.y) + py, maxY = std::max(box.vMin.y, box.vMax.y) + py;
    if (!(point.x >= minX && point.x <= maxX && point.y >= minY && point.y <= maxY)) {
        return false;
    }
    if (const CModel* mask = Get2DHitMaskModel(owner)) {
        // The mask is tested in owner-relative coordinates.
        return gaHitManager::HitTest2DPointAgainstHitMask(CVector3(point.x - px, point.y - py, 0.0f), *mask);
    }
    return true;
}

bool CAIFootStepsSurface::FindSurfaceAt(const CVector2& point, std::string& walkEvent, std::string& runEvent)
{
    // The first match in creation order wins when surfaces overlap; with no match the output
    // strings are left untouched.
    for (const CAIFootStepsSurface* surface : Surfaces()) {
        if (surface->Holds(point)) {
            walkEvent = surface->m_sWalkEvent.str();
            runEvent = surface->m_sRunEvent.str();
            return true;
        }
    }
    return false;
}

void RegisterSoundComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIFootStepsSurface", CAIBoot::MakeCreators<CAIFootStepsSurface>());
}
