#pragma once
#include <cstdint>

#include "Source/Level/CLevel.h"
#include "engine/base/MathTypes.h"

// The holder of the one level. The stepped loader and the unload join it
// later; meanwhile GameSubsystems::LoadLevel loads through the level itself.
class CLevelManager
{
public:
    static CLevelManager& Instance();

    CLevel&       GetLevel() { return m_level; }
    const CLevel& GetLevel() const { return m_level; }

    // 1 while a level is ready to be drawn; the level renderer draws only
    // then. Play sets it; loads and unloads clear it.
    uint8_t IsLevelActive() const { return m_bLevelActive; }
    void    SetLevelActive(uint8_t active) { m_bLevelActive = active; }

private:
    CLevelManager() = default;
    CLevel  m_level;   // a few megabytes: the manager lives in static storage
    uint8_t m_bLevelActive = 0;
};

// The broker's "ViewPort\p3Origin", plus "ViewPort\p3CameraShift" when asked.
CVector3 GetViewportOrigin(bool withCameraShift);
