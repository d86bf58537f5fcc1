#pragma once
#include <vector>

#include "engine/entity/enHitManager.h"

// The mouse hits a hit manager keeps: tests put a control under the mouse.
struct HitAccess : enHitManager
{
    static std::vector<tHit>& Hits(enHitManager& manager)
    {
        constexpr std::vector<tHit> enHitManager::*hits = &HitAccess::m_mouseHits;
        return manager.*hits;
    }
};
