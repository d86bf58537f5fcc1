/*
 * Implements the scene-root component. The first Tick attaches its owner to the static grid, and
 * destruction detaches the grid only while the grid still holds that owner.
 */
#include "Source/Level/CAIObjTransformRoot.h"

#include "Source/Level/CStaticGrid.h"
#include "engine/entity/CAIBoot.h"

CAIObjTransformRoot::CAIObjTransformRoot(const enXml& /*element*/) {}

CAIObjTransformRoot::~CAIObjTransformRoot()
{
    CStaticGrid& grid = CStaticGrid::Instance();
    if (GetOwner() && grid.GetRoot() == GetOwner()) {
        grid.DetachFromScene();
    }
}

void CAIObjTransformRoot::Tick()
{
    if (m_bAttachPending) {
        CStaticGrid::Instance().AttachToScene(GetOwner());
        m_bAttachPending = false;
    }
}

void RegisterLevelComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIObjTransformRoot", CAIBoot::MakeCreators<CAIObjTransformRoot>());
}
