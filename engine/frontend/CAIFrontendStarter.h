#pragma once
#include <string>
#include <vector>

#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/C_AI.h"

// Opens a menu scene: on its first tick starts the frontend with
// "sStartDialogID" (empty: the first registered dialog), posts its "sMessage"
// list to all, and with "bDieOnFinish" kills its entity. Inert afterwards.
class CAIFrontendStarter : public C_AI
{
public:
    explicit CAIFrontendStarter(CEntity& owner) : C_AI(&owner) {}
    explicit CAIFrontendStarter(const enXml& element);

    void Tick() override;

    bool IsStarted() const { return m_bStarted; }

private:
    bool                  m_bStarted = false;
    bool                  m_bDieOnFinish = false;
    std::vector<tMessage> m_messages;
    std::string           m_sStartDialogID;
};
