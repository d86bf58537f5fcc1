#include "Source/GameLogic/CAIGameLogic.h"

namespace
{
CAIGameLogic* s_pLive = nullptr;
}

CAIGameLogic::CAIGameLogic(CEntity* owner) : C_AI(owner)
{
    s_pLive = this;
}

CAIGameLogic::~CAIGameLogic()
{
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

CAIGameLogic* CAIGameLogic::GetLiveInstance()
{
    return s_pLive;
}

void CAIGameLogic::QueueInformer(const std::string& key, const std::string& text)
{
    m_informers.emplace_back(key, text);
}
