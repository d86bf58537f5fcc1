#include "Source/Level/CLevelManager.h"

#include <algorithm>
#include <cmath>

#include "engine/broker/CBroker.h"

CLevel::CLevel()
{
    m_musicGrid.fill(0);
}

bool CLevel::WorldToMapCell(const CVector2& point, int& cellX, int& cellY) const
{
    if (!(fCellSize > 0.0f)) {
        return false;
    }
    const float x = std::floor(point.x / fCellSize);
    const float y = std::floor(point.y / fCellSize);
    // Compared as floats first: a NaN or a far point never reaches the cast.
    if (!(x >= 0.0f && x < float(kGridSize) && y >= 0.0f && y < float(kGridSize))) {
        return false;
    }
    cellX = int(x);
    cellY = int(y);
    return true;
}

void CLevel::FillMusicLocation(int x0, int y0, int x1, int y1, uint8_t location)
{
    for (int y = std::max(0, y0); y <= std::min(kGridSize - 1, y1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(kGridSize - 1, x1); ++x) {
            SetMusicLocation(x, y, location);
        }
    }
}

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
