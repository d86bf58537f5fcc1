#include "Source/Scenario/SAPlayers/CSAP_StandIn.h"

#include "engine/log/CDebugLog.h"

bool CSAP_StandIn::Update()
{
    CDebugLog::Instance().LogLevel(1, "CSAPlayer: \"%s\" is not played yet; skipped. (NodeID=%i)",
                                   m_action.GetTypeName().c_str(), iNodeID);
    return false;
}
