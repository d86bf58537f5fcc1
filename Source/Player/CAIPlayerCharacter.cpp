#include "Source/Player/CAIPlayerCharacter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "engine/components/CAIFootStepsSurface.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace
{
CAIPlayerCharacter* s_pLive = nullptr;
}

CAIPlayerCharacter::CAIPlayerCharacter(CEntity* owner) : C_AI(owner)
{
    s_pLive = this;
}

CAIPlayerCharacter::CAIPlayerCharacter(const enXml& /*element*/) : CAIPlayerCharacter(static_cast<CEntity*>(nullptr)) {}

CAIPlayerCharacter::~CAIPlayerCharacter()
{
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

CAIPlayerCharacter* CAIPlayerCharacter::GetLiveInstance()
{
    return s_pLive;
}

uint8_t CAIPlayerCharacter::GetCurrentLocation() const
{
    CollisionCell cell;
    if (!CLevel::WorldToMapCell(m_p2Ground, cell)) {
        return 255;
    }
    return CLevelManager::Instance().GetLevel().GetLocation(cell);
}

bool CAIPlayerCharacter::OnAnimationEvent(const char* eventName) const
{
    const bool walk = std::strcmp(eventName, "WalkFootStep") == 0;
    const bool run  = std::strcmp(eventName, "RunFootStep") == 0;
    if (!walk && !run) {
        return false;
    }
    std::string walkEvent, runEvent;
    if (!CAIFootStepsSurface::FindSurfaceAt(m_p2Ground, walkEvent, runEvent)) {
        return false;
    }
    CMusicManager::Instance().PlaySoundByName(walk ? walkEvent : runEvent);
    return true;
}

bool CAIPlayerCharacter::SaveState(enXml& element) const
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g,%g", double(m_p2Ground.x), double(m_p2Ground.y));
    element.SetStringSubParameter("p2Origin", text);
    return true;
}

bool CAIPlayerCharacter::LoadState(const enXml& element)
{
    std::string text;
    if (!element.GetStringSubParameter("p2Origin", text)) {
        return true;
    }
    float x = 0.0f, y = 0.0f;
    // A damaged value keeps the position the hero has.
    if (std::sscanf(text.c_str(), "%f,%f", &x, &y) == 2) {
        m_p2Ground = CVector2(x, y);
    }
    return true;
}

CEntity* ShowFlyingTextAbovePlayer(const std::string& text, uint32_t color)
{
    const CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance();
    if (!player) {
        return nullptr;
    }
    const CVector2& origin = player->GetGroundPosition();
    CEntity* const  entity = gaEntityManager::Instance().CreateEntityByName(
        hashstring_entityname("Flying Text Message"), MatrixTranslation(origin.x, origin.y - 100.0f, 0.34f), false);
    if (!entity) {
        return nullptr;
    }
    entity->SetText(text);
    entity->SetTextColor(color);
    return entity;
}

void RegisterPlayerCharacterClass(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIPlayerCharacter", CAIBoot::MakeCreators<CAIPlayerCharacter>());
}
