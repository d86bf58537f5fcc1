#pragma once
#include <cstdint>

#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

class CCustomD3DMesh;
class CLightSource;

// Darkens the screen and lets the light sources cut lit areas into it. The
// owner's model must use a custom mesh; the first tick turns it into a grid
// of vertices a little larger than the 1024 x 768 screen (cells of
// 1054 / iNumCellsX by 788 / iNumCellsY from (-15, -10), with one cell
// to spare right and below), and every tick in
// which the owner is visible paints it in the darkness colour of the
// location under the hero (opaque black at first) and lets each active
// light lower the vertices' alpha and tint them: plain lights by distance,
// masked lights through the triangles and texture of a mask model. The grid
// follows the scene's scroll modulo one cell. One instance at a time is the
// registered one (GetLiveInstance). Nothing is saved.
class CAIDarknessCover : public C_AI
{
public:
    explicit CAIDarknessCover(const enXml& element);
    explicit CAIDarknessCover(CEntity& owner);
    ~CAIDarknessCover() override;

    void Tick() override;
    void Reset() override {}

    static CAIDarknessCover* GetLiveInstance();

    int32_t GetNumCellsX() const { return m_iNumCellsX; }
    int32_t GetNumCellsY() const { return m_iNumCellsY; }
    float   GetCellWidth() const { return m_fCellWidth; }
    float   GetCellHeight() const { return m_fCellHeight; }

private:
    // The mask orientation, and this becomes the live instance.
    void Register();
    void BuildGrid();
    void LightGrid(CCustomD3DMesh& mesh);
    void ProcessPlainLightSource(CCustomD3DMesh& mesh, CLightSource& light, float ox, float oy) const;
    void ProcessMaskedLightSource(CCustomD3DMesh& mesh, CLightSource& light, float ox, float oy) const;
    // The vertex rows and columns a light's rectangle (grid coordinates)
    // touches, widened by one cell; false when it touches none.
    bool CellRange(const float rect[4], int32_t& row0, int32_t& row1, int32_t& col0, int32_t& col1) const;
    // The screen position of the level origin.
    CVector2 LevelOriginOnScreen() const;
    // The grid's cells across and down: one more each way than asked for,
    // so that the grid still covers the screen shifted by up to a cell.
    int32_t Columns() const { return m_iNumCellsX + 1; }
    int32_t Rows() const { return m_iNumCellsY + 1; }

    int32_t m_iNumCellsX = 10;
    int32_t m_iNumCellsY = 10;
    bool    m_bMultiplySources = false;
    bool    m_bCorrectPositioning = true;
    float   m_gridRect[4] = {0.0f, 0.0f, -kFloatEpsilon, -kFloatEpsilon};   // left, top, right, bottom
    float   m_fCellWidth = 1.0f;
    float   m_fCellHeight = 1.0f;
    bool    m_bFirstTick = true;
    CMatrix m_maskOrientation;   // +90 degrees about X: flat masks lie in x-z
};
