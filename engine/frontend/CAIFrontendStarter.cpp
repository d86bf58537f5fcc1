/*
 * Starts the frontend once. The constructor reads the settings. The first Tick opens the start
 * dialog and posts the configured messages to everyone. It then kills its owner if asked.
 */
#include "engine/frontend/CAIFrontendStarter.h"

#include "engine/entity/CEntity.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/xml/enXml.h"

CAIFrontendStarter::CAIFrontendStarter(const enXml& element)
{
    static const hashstring s_dieKey("bDieOnFinish");
    static const hashstring s_messageKey("sMessage");
    static const hashstring s_dialogKey("sStartDialogID");
    element.GetBoolSubParameter(s_dieKey, m_bDieOnFinish);
    CMessagesBroker::ReadMessageList(element, s_messageKey, m_messages);
    element.GetStringSubParameter(s_dialogKey, m_sStartDialogID);
}

void CAIFrontendStarter::Tick()
{
    if (m_bStarted) {
        return;
    }
    CFrontendManager::Instance().Start(hashstring(m_sStartDialogID));
    CMessagesBroker::Instance().PostMessages(m_messages, -1);
    // Set before the kill so every later tick returns at once, even if the owner outlives this
    // tick.
    m_bStarted = true;
    if (m_bDieOnFinish) {
        if (CEntity* owner = GetOwner()) {
            owner->Kill();
        }
    }
}
