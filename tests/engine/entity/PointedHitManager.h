#pragma once
#include "engine/entity/gaHitManager.h"

// The game's hit manager whose topmost mouse hit the test names: the mouse
// picking of the entity update leaves it as named.
class CPointedHitManager : public gaHitManager
{
public:
    void PickWithMouse() override {}
    void Point(CEntity* entity)
    {
        m_mouseHits.clear();
        if (entity) {
            tHit hit;
            hit.pFirst = entity;
            m_mouseHits.push_back(hit);
        }
    }
};
