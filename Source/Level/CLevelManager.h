#pragma once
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

private:
    CLevelManager() = default;
    CLevel m_level;   // a few megabytes: the manager lives in static storage
};

// The broker's "ViewPort\p3Origin", plus "ViewPort\p3CameraShift" when asked.
CVector3 GetViewportOrigin(bool withCameraShift);
