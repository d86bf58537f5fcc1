/*
 * Draws a full-screen distortion: the owner's custom mesh becomes a grid over the logical screen,
 * textured with a shared render target, and the subclass's DeformMesh moves its vertices. Tick
 * builds the grid once, holds the target only while the owner is visible, refits texture
 * coordinates when the target's surface changes, then deforms. DeformMesh writes fresh positions
 * from the grid kept by SetupMesh, so displacements do not accumulate.
 */
#include "engine/components/CAIFSRTMeshEffect.h"

#include <cassert>
#include <cmath>

#include "engine/app/GameFrame.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/xml/enXml.h"

namespace
{

CCustomD3DMesh* CustomMeshOf(const CEntity* owner)
{
    const CModel* model = owner ? owner->GetModel() : nullptr;
    return model ? model->GetCustomMesh() : nullptr;
}
}  // namespace

CAIFSRTMeshEffect::CAIFSRTMeshEffect(const enXml& element)
{
    std::string target;
    if (element.GetStringSubParameter("sRenderTarget", target)) {
        m_sRenderTarget = hashstring_rendertarget(target.c_str());
    }
    element.GetIntSubParameter("iNumCellsX", m_iNumCellsX);
    element.GetIntSubParameter("iNumCellsY", m_iNumCellsY);
    // Zero or negative counts become 1, so the cell sizes in SetupMesh never divide by zero.
    m_iNumCellsX = m_iNumCellsX < 1 ? 1 : m_iNumCellsX;
    m_iNumCellsY = m_iNumCellsY < 1 ? 1 : m_iNumCellsY;
}

CAIFSRTMeshEffect::~CAIFSRTMeshEffect()
{
    // Released only while held, so each successful CreateRenderTarget meets one release.
    if (m_bHolding && !m_sRenderTarget.empty()) {
        CRenderTargetsManager::Instance().ReleaseRenderTarget(m_sRenderTarget);
    }
}

bool CAIFSRTMeshEffect::SetupMesh()
{
    CEntity* owner = GetOwner();
    if (!owner || !owner->GetModel()) {
        return false;
    }
    CCustomD3DMesh* mesh = CustomMeshOf(owner);
    if (!mesh) {
        CDebugLog::Instance().LogLevel(2, "CAIFSRTMeshEffect works only with custom mesh.");
        return false;
    }
    // Grid vertices are addressed by 16-bit indices.
    const int64_t vertexCount = (int64_t(m_iNumCellsX) + 1) * (int64_t(m_iNumCellsY) + 1);
    // Indices 0 to 65535 allow 65536 vertices: 255 x 255 cells need 256 x 256 = 65536 and pass,
    // while 256 x 255 cells need 257 x 256 = 65792 and fail.
    if (vertexCount > 65536) {
        CDebugLog::Instance().LogLevel(1, "CAIFSRTMeshEffect: a grid of %i x %i cells is too large for the mesh. (%s)",
                                       m_iNumCellsX, m_iNumCellsY, owner->GetName().c_str());
        return false;
    }
    owner->UpdateGlobalMatrix(false);
    mesh->vertices.clear();
    mesh->indices.clear();
    m_gridPositions.clear();
    const CMatrix& world = owner->GetGlobalMatrix();
    const float    ox = world.m[3][0], oy = world.m[3][1];
    const float    cellWidth = kVirtualScreenWidth / float(m_iNumCellsX);
    const float    cellHeight = kVirtualScreenHeight / float(m_iNumCellsY);
    mesh->vertices.reserve(size_t(vertexCount));
    m_gridPositions.reserve(size_t(vertexCount));
    for (int32_t j = 0; j <= m_iNumCellsY; ++j) {
        for (int32_t i = 0; i <= m_iNumCellsX; ++i) {
            // Subtracting the owner's world translation stores positions relative to the owner; u
            // and v run from 0 to 1 across the grid.
            const float x = float(i) * cellWidth - ox;
            const float y = float(j) * cellHeight - oy;
            mesh->vertices.push_back(tCustomVertex{x, y, 0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu,
                                                   float(i) * cellWidth / kVirtualScreenWidth,
                                                   float(j) * cellHeight / kVirtualScreenHeight});
            m_gridPositions.emplace_back(x, y);
        }
    }
    mesh->indices.reserve(size_t(m_iNumCellsX) * size_t(m_iNumCellsY) * 6);
    for (int32_t j = 0; j < m_iNumCellsY; ++j) {
        for (int32_t i = 0; i < m_iNumCellsX; ++i) {
            // e and f are the cell's corners in row j, g and h those in row j + 1; with 10 cells
            // across, cell (0, 0) gives 0, 1, 11, 12 and the triangles e f g and g f h.
            const uint16_t e = uint16_t(j * (m_iNumCellsX + 1) + i);
            const uint16_t f = uint16_t(e + 1);
            const uint16_t g = uint16_t(e + m_iNumCellsX + 1);
            const uint16_t h = uint16_t(g + 1);
            for (const uint16_t index : {e, f, g, g, f, h}) {
                mesh->indices.push_back(index);
            }
        }
    }
    return true;
}

void CAIFSRTMeshEffect::Tick()
{
    assert(GetOwner() && "a component ticks only on its owner");
    // The flag is cleared even when SetupMesh fails, so setup is never retried.
    if (m_bFirstTick) {
        SetupMesh();
        m_bFirstTick = false;
    }
    CEntity*        owner = GetOwner();
    CCustomD3DMesh* mesh = CustomMeshOf(owner);
    if (!mesh || m_sRenderTarget.empty()) {
        return;
    }
    CRenderTargetsManager& targets = CRenderTargetsManager::Instance();
    const bool             visible = owner->IsVisibleGlobal();
    // The mesh drops the texture before the target is released, so it does not keep the released
    // target's texture.
    if (!visible && m_bHolding) {
        mesh->SetTexture({});
        targets.ReleaseRenderTarget(m_sRenderTarget);
        m_bHolding = false;
    } else if (visible && !m_bHolding) {
        if (CRenderTarget* target =
                targets.CreateRenderTarget(m_sRenderTarget, true, kBackBufferSize[0], kBackBufferSize[1], 0)) {
            mesh->SetTexture(target->GetTexture());
            m_bHolding = true;
        }
    }
    // Reached when creation failed or when the owner is hidden: the texture stays cleared and
    // nothing is deformed.
    if (!m_bHolding) {
        mesh->SetTexture({});
        return;
    }
    CRenderTarget* target = targets.GetRenderTarget(m_sRenderTarget);
    if (!target) {
        return;
    }
    mesh->SetTexture(target->GetTexture());
    if (const CRenderSurface* surface = target->GetSurface()) {
        // Texture coordinates depend on the surface size, so they are refitted only when
        // GetSurface returns a different pointer.
        if (surface != m_pAppliedSurface) {
            m_pAppliedSurface = surface;
            FitTextureCoordinates(*mesh, *surface);
        }
    }
    DeformMesh(*mesh);
}

void CAIFSRTMeshEffect::FitTextureCoordinates(CCustomD3DMesh& mesh, const CRenderSurface& surface)
{
    const tSurfaceDesc&  desc = surface.GetDesc();
    const tCameraScreen& screen = CCameraManager::GetScreen();
    if (desc.width == 0 || desc.height == 0 || screen.backBufferWidth == 0 || screen.backBufferHeight == 0) {
        return;
    }
    // sx and sy are the share of the surface that the back buffer covers.
    const float sx = float(screen.backBufferWidth) / float(desc.width);
    const float sy = float(screen.backBufferHeight) / float(desc.height);
    const float logical = kVirtualScreenAspect;
    float       aspect = float(screen.backBufferWidth) / float(screen.backBufferHeight);
    // In fullscreen with aspect correction, the display's aspect is used when it differs from the
    // logical one by more than 0.1.
    if (screen.bAspectCorrection && !screen.bWindowed && screen.displayHeight != 0) {
        const float display = float(screen.displayWidth) / float(screen.displayHeight);
        if (std::fabs(display - logical) > 0.1f) {
            aspect = display;
        }
    }
    float uLow = 0.0f, uHigh = 1.0f, vLow = 0.0f, vHigh = 1.0f;
    // The picture is cropped evenly to the logical aspect: with a 4:3 logical screen and a 16:9
    // aspect, r is 1.333 and u runs from 0.125 to 0.875; a narrower aspect trims v instead.
    if (std::fabs(aspect - logical) > 0.001f) {
        const float r = aspect / logical;
        if (r < 1.0f) {
            vLow = (1.0f - r) * 0.5f;
            vHigh = 1.0f - vLow;
        } else {
            uLow = (1.0f - 1.0f / r) * 0.5f;
            uHigh = 1.0f - uLow;
        }
    }
    uLow *= sx;
    uHigh *= sx;
    vLow *= sy;
    vHigh *= sy;
    const size_t columns = size_t(m_iNumCellsX) + 1;
    // Vertex n sits in column n % columns and row n / columns, SetupMesh's row-major order, and
    // gets an even share of [low, high].
    for (size_t n = 0; n < mesh.vertices.size() && n < m_gridPositions.size(); ++n) {
        const float i = float(n % columns);
        const float j = float(n / columns);
        mesh.vertices[n].u = i * std::fabs(uHigh - uLow) / float(m_iNumCellsX) + uLow;
        mesh.vertices[n].v = j * std::fabs(vHigh - vLow) / float(m_iNumCellsY) + vLow;
    }
}

CAIFSWavesEffect::CAIFSWavesEffect(const enXml& element) : CAIFSRTMeshEffect(element)
{
    element.GetBoolSubParameter("bShiftHoriz", m_bShiftHoriz);
    element.GetFloatSubParameter("fShiftAmplitudeX", m_fShiftAmplitudeX);
    element.GetFloatSubParameter("fShiftAmplitudeY", m_fShiftAmplitudeY);
    element.GetFloatSubParameter("fShiftPhaseSpeedX", m_fShiftPhaseSpeedX);
    element.GetFloatSubParameter("fShiftPhaseSpeedY", m_fShiftPhaseSpeedY);
    element.GetFloatSubParameter("fShiftPhaseMultiplierX", m_fShiftPhaseMultiplierX);
    element.GetFloatSubParameter("fShiftPhaseMultiplierY", m_fShiftPhaseMultiplierY);
}

void CAIFSWavesEffect::Tick()
{
    // The counter advances before the base Tick, so the first deformation uses t = 1.
    ++m_iTickCounter;
    CAIFSRTMeshEffect::Tick();
}

void CAIFSWavesEffect::DeformMesh(CCustomD3DMesh& mesh)
{
    const std::vector<CVector2>& grid = GetGridPositions();
    const float                  t = float(m_iTickCounter);
    for (size_t n = 0; n < grid.size() && n < mesh.vertices.size(); ++n) {
        const CVector2& p = grid[n];
        // With the defaults each vertex moves along x by 10 sin(y + 0.1 t), so horizontal stripes
        // of the picture sway sideways.
        const float shift = std::sin(p.y * m_fShiftPhaseMultiplierY + t * m_fShiftPhaseSpeedY) * m_fShiftAmplitudeY +
                            std::sin(p.x * m_fShiftPhaseMultiplierX + t * m_fShiftPhaseSpeedX) * m_fShiftAmplitudeX;
        if (m_bShiftHoriz) {
            mesh.vertices[n].x = p.x + shift;
        } else {
            mesh.vertices[n].y = p.y + shift;
        }
    }
}

CAIFSRingWavesEffect::CAIFSRingWavesEffect(const enXml& element) : CAIFSRTMeshEffect(element)
{
    element.GetFloatSubParameter("fShiftAmplitude", m_fShiftAmplitude);
    element.GetFloatSubParameter("fShiftPhaseSpeed", m_fShiftPhaseSpeed);
    element.GetFloatSubParameter("fShiftPhaseMultiplier", m_fShiftPhaseMultiplier);
}

void CAIFSRingWavesEffect::Tick()
{
    ++m_iTickCounter;
    CAIFSRTMeshEffect::Tick();
}

void CAIFSRingWavesEffect::DeformMesh(CCustomD3DMesh& mesh)
{
    const std::vector<CVector2>& grid = GetGridPositions();
    const int32_t                columns = GetNumCellsX() + 1;
    const float                  t = float(m_iTickCounter);
    for (int32_t j = 1; j < GetNumCellsY(); ++j) {
        for (int32_t i = 1; i < GetNumCellsX(); ++i) {
            const size_t n = size_t(j) * size_t(columns) + size_t(i);
            // A mesh or grid shorter than the loop expects ends the whole pass, not just this
            // vertex.
            if (n >= grid.size() || n >= mesh.vertices.size()) {
                return;
            }
            const float x0 = grid[n].x, y0 = grid[n].y;
            const float d = std::sqrt(x0 * x0 + (2.0f * y0) * (2.0f * y0));
            // Vertices move along (x0, 2 y0) / d; one at the owner's position, where d is about 0,
            // is left alone to avoid dividing by zero.
            if (d > kFloatEpsilon) {
                // The phase stays constant where d grows with t, so for positive speed the crests
                // move outwards by speed / multiplier per tick.
                const float s = std::sin(d * m_fShiftPhaseMultiplier - t * m_fShiftPhaseSpeed) * m_fShiftAmplitude;
                mesh.vertices[n].x = x0 + s * x0 / d;
                mesh.vertices[n].y = y0 + s * 2.0f * y0 / d;
            }
        }
    }
}
