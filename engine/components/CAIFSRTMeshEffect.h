#pragma once
#include <cstdint>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CCustomD3DMesh;
class CRenderSurface;

// Distorts the whole screen picture: a named render target (the size of the
// back buffer, shared through CRenderTargetsManager; a gaScreenShotShader
// model fills it) shown on the owner's custom mesh, a grid of cells over the
// 1024x768 logical screen whose vertices the subclass moves every tick. The
// target is held only while the owner is visible. Nothing is saved.
class CAIFSRTMeshEffect : public C_AI
{
public:
    explicit CAIFSRTMeshEffect(const enXml& element);
    explicit CAIFSRTMeshEffect(CEntity& owner) : C_AI(&owner) {}
    ~CAIFSRTMeshEffect() override;

    void Tick() override;
    // Builds the grid on the owner's custom mesh; false without a model or
    // a custom mesh (logged), or for a grid past the 16-bit index range.
    virtual bool SetupMesh();
    virtual void DeformMesh(CCustomD3DMesh& mesh) = 0;

    bool IsHoldingTarget() const { return m_bHolding; }
    int32_t GetNumCellsX() const { return m_iNumCellsX; }
    int32_t GetNumCellsY() const { return m_iNumCellsY; }

protected:
    // The undisplaced (x, y) of every grid vertex, relative to the owner.
    const std::vector<CVector2>& GetGridPositions() const { return m_gridPositions; }

private:
    void FitTextureCoordinates(CCustomD3DMesh& mesh, const CRenderSurface& surface);

    hashstring_rendertarget m_sRenderTarget;
    int32_t                 m_iNumCellsX = 10;   // at least 1
    int32_t                 m_iNumCellsY = 10;
    std::vector<CVector2>   m_gridPositions;
    bool                    m_bFirstTick = true;
    const CRenderSurface*   m_pAppliedSurface = nullptr;   // compared only, never read through
    bool                    m_bHolding = false;
};

// Shifts every vertex along x ("bShiftHoriz") or y by two sine waves, one
// running along y and one along x.
class CAIFSWavesEffect : public CAIFSRTMeshEffect
{
public:
    explicit CAIFSWavesEffect(const enXml& element);
    explicit CAIFSWavesEffect(CEntity& owner) : CAIFSRTMeshEffect(owner) {}
    void Tick() override;
    void DeformMesh(CCustomD3DMesh& mesh) override;

private:
    bool    m_bShiftHoriz = true;
    float   m_fShiftAmplitudeX = 0.0f;
    float   m_fShiftAmplitudeY = 10.0f;
    float   m_fShiftPhaseSpeedX = 0.0f;
    float   m_fShiftPhaseSpeedY = 0.1f;
    float   m_fShiftPhaseMultiplierX = 0.0f;
    float   m_fShiftPhaseMultiplierY = 1.0f;
    int32_t m_iTickCounter = 0;
};

// Pushes the interior vertices along rings around the owner (ellipses
// flattened 2:1 in y), travelling outwards for positive speeds; the border
// stays where the grid put it.
class CAIFSRingWavesEffect : public CAIFSRTMeshEffect
{
public:
    explicit CAIFSRingWavesEffect(const enXml& element);
    explicit CAIFSRingWavesEffect(CEntity& owner) : CAIFSRTMeshEffect(owner) {}
    void Tick() override;
    void DeformMesh(CCustomD3DMesh& mesh) override;

private:
    float   m_fShiftAmplitude = 10.0f;
    float   m_fShiftPhaseSpeed = 0.1f;
    float   m_fShiftPhaseMultiplier = 1.0f;
    int32_t m_iTickCounter = 0;
};
