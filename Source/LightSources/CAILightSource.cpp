/*
 * Ties an entity to an entity light held by the light-source manager. The first tick creates the
 * light from the component's options and keeps its identifier. Every later tick looks the light up
 * again, moves it to the owner's position converted from screen to level coordinates, and switches
 * it on or off with the owner's global visibility. A failed lookup stops all further ticks until
 * Reset. Reset and the destructor delete the light by its identifier, and the file also registers
 * both light components with the factory.
 */
#include "Source/LightSources/CAILightSource.h"

#include <cassert>

#include "Source/Level/CStaticGrid.h"
#include "Source/LightSources/CAIDarknessCover.h"
#include "Source/LightSources/CLightSourcesManager.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

CAILightSource::CAILightSource(const enXml& element)
{
    if (const enXml* options = element.FindChild("Options")) {
        CLightSource::LoadOptions(*options, m_options);
    }
}

CAILightSource::CAILightSource(CEntity& owner) : C_AI(&owner) {}

CAILightSource::~CAILightSource()
{
    DeleteLight();
}

void CAILightSource::DeleteLight()
{
    // Nothing is asked of the manager once it is no longer alive; clearing the identifier makes
    // the next tick create a new light.
    if (!m_sLightID.empty() && CLightSourcesManager::IsAlive()) {
        CLightSourcesManager::Instance().DeleteLightSourceByID(m_sLightID, false);
        m_sLightID = hashstring();
    }
    m_pLight = nullptr;
}

void CAILightSource::Reset()
{
    DeleteLight();
    m_bFailed = false;
}

void CAILightSource::Tick()
{
    if (m_bFailed) {
        return;
    }
    CLightSourcesManager& manager = CLightSourcesManager::Instance();
    // An empty identifier means there is no light yet: this is the first tick, or the first tick
    // after Reset.
    if (m_sLightID.empty()) {
        manager.CreateEntityLightSource(m_sLightID, m_options);
    }
    // Looked up every tick rather than kept: whoever clears the manager's
    // entity lights would otherwise leave this component a dangling pointer.
    m_pLight = manager.GetLightSource(m_sLightID, false);
    if (!m_pLight) {
        CDebugLog::Instance().LogLevel(0, "CAILightSource: Error! Failed to get light source by ID: \"%s\"", m_sLightID.c_str());
        // Latched so the error is logged once; only Reset clears it.
        m_bFailed = true;
        return;
    }
    CEntity* const owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    owner->UpdateGlobalMatrix(false);
    const CMatrix& global = owner->GetGlobalMatrix();
    CVector2       level;
    // The translation of the owner's global matrix is a screen position, while the light is kept
    // in level coordinates.
    CStaticGrid::Instance().ScreenToWorld(level, CVector2(global.m[3][0], global.m[3][1]));
    m_pLight->SetPosition(level.x, level.y);
    m_pLight->SetActive(owner->IsVisibleGlobal());
}

bool CAILightSource::SaveState(enXml& element) const
{
    element.SetStringSubParameter("sLightID", m_sLightID.str());
    CLightSource::SaveOptions(*element.AddChild("Options"), m_options);
    return true;
}

bool CAILightSource::LoadState(const enXml& element)
{
    const enXml* options = element.FindChild("Options");
    return options && CLightSource::LoadOptions(*options, m_options);
}

void RegisterLightSourceComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAILightSource", CAIBoot::MakeCreators<CAILightSource>());
    boot.RegisterAIClass("CAIDarknessCover", CAIBoot::MakeCreators<CAIDarknessCover>());
}
