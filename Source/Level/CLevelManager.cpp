#include "Source/Level/CLevelManager.h"

#include "engine/broker/CBroker.h"

CLevelManager& CLevelManager::Instance()
{
    static CLevelManager s_instance;
    return s_instance;
}

CVector3 GetViewportOrigin(bool withCameraShift)
{
    const CBroker& broker = CBroker::Instance();
    CVector3 origin;
    broker.GetVector3SubParameter("ViewPort\\p3Origin", origin);
    if (withCameraShift) {
        CVector3 shift;
        if (broker.GetVector3SubParameter("ViewPort\\p3CameraShift", shift)) {
            origin = origin + shift;
        }
    }
    return origin;
}
