#include "Source/InteractiveObjects/CAIPortal.h"

#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/entity/CAIBoot.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{
const hashstring& DestinationKey()
{
    static const hashstring s_key("sDestination");
    return s_key;
}
}   // namespace

CAIPortal::CAIPortal(const enXml& element) : CAIInteractiveObject(element)
{
    element.GetStringSubParameter(DestinationKey(), m_sDestination);
}

CAIPortal::CAIPortal(CEntity& owner) : CAIInteractiveObject(owner) {}

void CAIPortal::Interact()
{
    if (CScenarioTopic::Instance().GetObjectTypeByID(m_sDestination, false) == -1) {
        CDebugLog::Instance().LogLevel(0, "CAIPortal: Destination object does not exist: \"%s\"",
                                       m_sDestination.c_str());
        return;
    }
    if (CAIPlayerCharacter::GetLiveInstance()) {
        CScenarioTopic::Instance().MoveObject("Hero", m_sDestination);
    }
}

bool CAIPortal::SaveState(enXml& element) const
{
    element.SetStringSubParameter(DestinationKey(), m_sDestination);
    return CAIInteractiveObject::SaveState(element);
}

bool CAIPortal::LoadState(const enXml& element)
{
    element.GetStringSubParameter(DestinationKey(), m_sDestination);
    return CAIInteractiveObject::LoadState(element);
}

void RegisterPortalClass(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIPortal", CAIBoot::MakeCreators<CAIPortal>());
}
