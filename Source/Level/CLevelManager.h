#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "engine/base/MathTypes.h"

// Stand-in for the level subsystem, reduced to what the sound components ask
// of it: the current level's cell grid and its music grid. The level work
// replaces this file.
class CLevel
{
public:
    static constexpr int kGridSize = 320;

    CLevel();

    // The cell of a 2D level point; false outside the 320 x 320 cells. The
    // stand-in's cells are squares of `fCellSize` units from the origin.
    bool WorldToMapCell(const CVector2& point, int& cellX, int& cellY) const;

    // The music location number of every cell, row-major by y then x.
    uint8_t GetMusicLocation(int cellX, int cellY) const { return m_musicGrid[size_t(cellY) * kGridSize + size_t(cellX)]; }
    void    SetMusicLocation(int cellX, int cellY, uint8_t location) { m_musicGrid[size_t(cellY) * kGridSize + size_t(cellX)] = location; }
    // Every cell of the rectangle (both corners included) gets `location`.
    void    FillMusicLocation(int x0, int y0, int x1, int y1, uint8_t location);

    float fCellSize = 1.0f;

private:
    std::array<uint8_t, size_t(kGridSize) * kGridSize> m_musicGrid;
};

class CLevelManager
{
public:
    static CLevelManager& Instance();

    // Null while no level is loaded.
    CLevel* GetCurrentLevel() const { return m_level.get(); }
    void    SetCurrentLevel(std::unique_ptr<CLevel> level) { m_level = std::move(level); }

private:
    std::unique_ptr<CLevel> m_level;
};

// The broker's "ViewPort\p3Origin", plus "ViewPort\p3CameraShift" when asked.
CVector3 GetViewportOrigin(bool withCameraShift);
