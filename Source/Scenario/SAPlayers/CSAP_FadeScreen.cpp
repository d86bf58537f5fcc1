#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"

#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"

namespace {

// The black screen of the last fade-out; -1 when none.
int32_t& FadeOutEntityID()
{
    static int32_t s_iID = -1;
    return s_iID;
}

}  // namespace

void CSAP_FadeScreen::FadeOut()
{
    bFadeOut = true;
    m_bNeedSpawn = true;
    m_bJustSpawned = false;
    m_iTicks = 0;
}

void CSAP_FadeScreen::FadeIn()
{
    bFadeOut = false;
    m_bNeedSpawn = true;
    m_bJustSpawned = false;
    m_iTicks = 0;
}

bool CSAP_FadeScreen::Update()
{
    // The black screen goes one tick after the fade-in's shade came, so no
    // frame shows the scene bare in between.
    if (m_bJustSpawned) {
        m_bJustSpawned = false;
        if (!bFadeOut) {
            KillFadeEntity();
        }
    }
    if (m_bNeedSpawn) {
        m_bNeedSpawn = false;
        m_bJustSpawned = true;
        CEntity* entity = gaEntityManager::Instance().CreateEntityByName(
            hashstring_entityname(bFadeOut ? "FadeOut Screen" : "FadeIn Screen"));
        if (entity && bFadeOut) {
            KillFadeEntity();
            FadeOutEntityID() = entity->GetID();
        }
    }
    return ++m_iTicks < kFadeTicks;
}

void CSAP_FadeScreen::KillFadeEntity()
{
    int32_t& id = FadeOutEntityID();
    if (id == -1) {
        return;
    }
    if (CEntity* entity = gaEntityManager::Instance().GetEntityByID(id)) {
        entity->Kill();
    }
    id = -1;
}
