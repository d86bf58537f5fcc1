/*
 * Darkens the screen with a grid-shaped custom mesh and lifts that darkness around light sources.
 * On its first tick the component lays a vertex grid over the virtual screen, with a margin and
 * one spare cell. On each visible tick it may shift the owner's translation to follow the level's
 * scroll within one cell, then resets every vertex to the interface's darkness colour. Each active
 * light of CLightSourcesManager then raises the colour and lowers the alpha of the vertices it
 * reaches: plain lights by distance, masked lights by sampling a texture through a mask model's
 * triangles. Construction records the instance in a pointer that GetLiveInstance returns.
 */
#include "Source/LightSources/CAIDarknessCover.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <vector>

#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/LightSources/CLightSourcesManager.h"
#include "engine/app/GameFrame.h"
#include "engine/base/PixelFormat.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"
#include "engine/xml/enXml.h"

namespace
{
// Set by every Register, so the most recently constructed cover is the one returned; it is cleared
// only when that same instance is destroyed.
CAIDarknessCover* s_pLive = nullptr;

// 16-bit indices: at most 256 x 256 vertices, and the grid has one cell more
// each way than asked for.
constexpr int32_t kMaxCells = 254;

// The parameter names, hashed once; the function-local static in Keys builds them on first use and
// shares them with every instance.
struct tKeys
{
    hashstring iNumCellsX{"iNumCellsX"}, iNumCellsY{"iNumCellsY"};
    hashstring bMultiplySources{"bMultiplySources"}, bCorrectPositioning{"bCorrectPositioning"};
};
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// Truncation toward zero that stays defined for values no int holds.
int32_t Trunc(float value)
{
    // The bound is the largest float below 2^31, so the int conversion never sees an out-of-range
    // value. NaN fails both comparisons and is caught by value != value, giving 0. Examples: -3.7
    // gives -3, 3e9 gives 2147483520.
    if (!(value > -2147483520.0f)) {
        return value != value ? 0 : -2147483520;
    }
    return value < 2147483520.0f ? int32_t(value) : 2147483520;
}

uint32_t Channel(uint32_t colour, int shift)
{
    // Shift 16 picks red, 8 green and 0 blue of an A8R8G8B8 colour.
    return (colour >> shift) & 0xFFu;
}

// The colour's red, green and blue each raised to at least the light's
// channel times q.
uint32_t Brighten(uint32_t colour, uint32_t light, float q)
{
    // Alpha is carried over unchanged. Example: a colour channel of 40 with a light channel of 200
    // and q of 0.25 gives a lit value of 50, so the channel becomes 50; a channel already at 90
    // stays 90.
    uint32_t out = colour & 0xFF000000u;
    for (const int shift : {16, 8, 0}) {
        const int32_t lit = Trunc(float(Channel(light, shift)) * q);
        out |= uint32_t(std::max(int32_t(Channel(colour, shift)), lit)) << shift;
    }
    return out;
}

uint32_t Darken(uint32_t colour, uint32_t light, float q)
{
    // Each channel loses the light's channel times q, floored at 0. Example: 100 minus 200 times
    // 0.75 is -50, which becomes 0.
    uint32_t out = colour & 0xFF000000u;
    for (const int shift : {16, 8, 0}) {
        const int32_t value = int32_t(Channel(colour, shift)) - Trunc(float(Channel(light, shift)) * q);
        out |= uint32_t(std::min(std::max(value, 0), 255)) << shift;
    }
    return out;
}

uint32_t WithAlpha(uint32_t colour, uint32_t alpha)
{
    // Only the low eight bits of alpha reach the top byte; the shift drops anything higher.
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// The nearest texel's red, green and blue as the level stores them: 5- and
// 6-bit channels keep their raw values.
void ReadTexel(const uint8_t* row, int32_t column, ePixelFormat format, uint32_t& r, uint32_t& g, uint32_t& b)
{
    // The 32-bit formats sit in memory as blue, green, red, then alpha or padding. The 16-bit ones
    // are read as little-endian words.
    switch (format) {
    case PIXELFORMAT_X8R8G8B8:
    case PIXELFORMAT_A8R8G8B8: {
        const uint8_t* p = row + size_t(column) * 4;
        b = p[0];
        g = p[1];
        r = p[2];
        break;
    }
    case PIXELFORMAT_A1R5G5B5: {
        const uint8_t* p = row + size_t(column) * 2;
        const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
        r = (v >> 10) & 31u;
        g = (v >> 5) & 31u;
        b = v & 31u;
        break;
    }
    case PIXELFORMAT_R5G6B5: {
        const uint8_t* p = row + size_t(column) * 2;
        const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
        r = (v >> 11) & 31u;
        g = (v >> 5) & 63u;
        b = v & 31u;
        break;
    }
    default:   // L8, A8
        r = g = b = row[column];
        break;
    }
}

// Exactly the formats ReadTexel decodes, so its default branch only ever sees the one-byte
// formats.
bool IsMaskFormat(ePixelFormat format)
{
    return format == PIXELFORMAT_X8R8G8B8 || format == PIXELFORMAT_A8R8G8B8 || format == PIXELFORMAT_A1R5G5B5 ||
           format == PIXELFORMAT_R5G6B5 || format == PIXELFORMAT_L8 || format == PIXELFORMAT_A8;
}

// The remainder of the scroll by one cell, moved into (-cell, 0].
float ShiftWithinCell(float scroll, float cell)
{
    // fmod keeps the sign of the scroll. Examples with a 50-unit cell: 130 gives 30, moved to -20;
    // -30 stays -30; 100 gives 0 and stays 0.
    const float shift = std::fmod(scroll, cell);
    return shift > 0.0f ? shift - cell : shift;
}

float Wrap(float value)
{
    // The fraction in [0, 1): 2.5 gives 0.5 and -0.25 gives 0.75. A tiny negative fraction can
    // round to exactly 1.0 when 1 is added, so that case becomes 0.
    float f = value - std::trunc(value);
    if (f < 0.0f) {
        f += 1.0f;
    }
    return f < 1.0f ? f : 0.0f;
}

// A read-only lock of a texture's level 0, undone when it goes.
class CLevelZeroReadLock
{
public:
    // Counts as locked only when the call succeeds and returns bits, so the destructor never
    // unlocks a texture that was not locked. Copying is deleted, so the unlock happens once.
    explicit CLevelZeroReadLock(CRenderTexture& texture) : m_texture(texture)
    {
        m_bLocked = texture.LockRect(0, m_rect, LOCK_READONLY) == STATUS_OK && m_rect.bits;
    }
    ~CLevelZeroReadLock()
    {
        if (m_bLocked) {
            m_texture.UnlockRect(0);
        }
    }
    CLevelZeroReadLock(const CLevelZeroReadLock&) = delete;
    CLevelZeroReadLock& operator=(const CLevelZeroReadLock&) = delete;

    bool           IsLocked() const { return m_bLocked; }
    // Rows step by the lock's pitch, which can be wider than the texel data of one row.
    const uint8_t* Row(int32_t row) const { return static_cast<const uint8_t*>(m_rect.bits) + ptrdiff_t(row) * m_rect.pitch; }

private:
    CRenderTexture& m_texture;
    tLockedRect     m_rect;
    bool            m_bLocked = false;
};
}   // namespace

CAIDarknessCover::CAIDarknessCover(CEntity& owner) : C_AI(&owner)
{
    Register();
}

// A quarter turn about x. With row vectors a model point's z lands on y negated, matching the
// -(v.y - py) used when the mask is sampled.
void CAIDarknessCover::Register()
{
    const float angle = 3.14159265358979323846f * 0.5f;
    m_maskOrientation = IdentityMatrix;
    m_maskOrientation.m[1][1] = std::cos(angle);
    m_maskOrientation.m[1][2] = std::sin(angle);
    m_maskOrientation.m[2][1] = -std::sin(angle);
    m_maskOrientation.m[2][2] = std::cos(angle);
    s_pLive = this;
}

// Register runs first so the mask orientation and the live pointer are set whatever the element
// holds.
CAIDarknessCover::CAIDarknessCover(const enXml& element)
{
    Register();
    const tKeys& k = Keys();
    element.GetIntSubParameter(k.iNumCellsX, m_iNumCellsX);
    element.GetIntSubParameter(k.iNumCellsY, m_iNumCellsY);
    element.GetBoolSubParameter(k.bMultiplySources, m_bMultiplySources);
    element.GetBoolSubParameter(k.bCorrectPositioning, m_bCorrectPositioning);
    if (m_iNumCellsX > kMaxCells || m_iNumCellsY > kMaxCells) {
        CDebugLog::Instance().LogLevel(1, "CAIDarknessCover: a grid of %i x %i cells does not fit 16-bit indices; at most %i each.",
                                       m_iNumCellsX, m_iNumCellsY, kMaxCells);
    }
    // Clamped after logging. Example: 300 becomes 254, and 0 or a negative count becomes 1.
    m_iNumCellsX = std::min(std::max(m_iNumCellsX, 1), kMaxCells);
    m_iNumCellsY = std::min(std::max(m_iNumCellsY, 1), kMaxCells);
}

CAIDarknessCover::~CAIDarknessCover()
{
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

CAIDarknessCover* CAIDarknessCover::GetLiveInstance()
{
    return s_pLive;
}

// The screen position of level point (0, 0); it moves as the view scrolls, and both the snapping
// and the light placement follow it.
CVector2 CAIDarknessCover::LevelOriginOnScreen() const
{
    CVector2 screen;
    CStaticGrid::Instance().WorldToScreen(screen, CVector2(0.0f, 0.0f));
    return screen;
}

void CAIDarknessCover::Tick()
{
    CEntity* const owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    // The grid is built even while the owner is hidden, so the first visible frame has one. The
    // flag is cleared even when BuildGrid gives up for lack of a model or custom mesh, so it is
    // not retried.
    if (m_bFirstTick) {
        BuildGrid();
        m_bFirstTick = false;
    }
    if (!owner->IsVisibleGlobal()) {
        return;
    }
    if (m_bCorrectPositioning) {
        // The shift lies within one cell up and left of the unshifted grid,
        // whose extra column and row then still reach past the right and
        // bottom edges: a shift down or right would bare the screen's edge.
        const CVector2 origin = LevelOriginOnScreen();
        // Example: with 20 columns a cell is 52.7 units wide; an origin x of 130 leaves 24.6,
        // which becomes -28.1. CalcGlobalMatrix then carries the new translation to the global
        // matrix.
        CMatrix&       m = owner->Matrix();
        m.m[3][0] = ShiftWithinCell(origin.x, m_fCellWidth);
        m.m[3][1] = ShiftWithinCell(origin.y, m_fCellHeight);
        owner->CalcGlobalMatrix();
    }
    CModel* const model = owner->GetModel();
    if (model && model->GetCustomMesh()) {
        LightGrid(*model->GetCustomMesh());
    }
}

void CAIDarknessCover::BuildGrid()
{
    CModel* const model = GetOwner()->GetModel();
    if (!model) {
        return;
    }
    CCustomD3DMesh* const mesh = model->GetCustomMesh();
    if (!mesh) {
        CDebugLog::Instance().LogLevel(2, "CAIDarknessCover works only with custom mesh.");
        return;
    }
    // Texture size defaults to 128 x 128 when level 0 cannot be described. UVs are offsets over
    // that size, so the texture repeats every texture width of screen units.
    float textureWidth = 128.0f, textureHeight = 128.0f;
    if (CRenderTexture* texture = LockD3DTexture(mesh->texture)) {
        tSurfaceDesc desc;
        if (texture->GetLevelDesc(0, desc) == STATUS_OK && desc.width > 0 && desc.height > 0) {
            textureWidth = float(desc.width);
            textureHeight = float(desc.height);
        }
    }
    mesh->vertices.clear();
    mesh->indices.clear();
    // The asked cells span 1054 x 788 units from (-15, -10). m_gridRect adds the spare cell on the
    // right and bottom, and CellRange reads it with the cell sizes set here.
    m_fCellWidth = 1054.0f / float(m_iNumCellsX);
    m_fCellHeight = 788.0f / float(m_iNumCellsY);
    m_gridRect[0] = -15.0f;
    m_gridRect[1] = -10.0f;
    m_gridRect[2] = kVirtualScreenWidth + 15.0f + m_fCellWidth;
    m_gridRect[3] = kVirtualScreenHeight + 10.0f + m_fCellHeight;
    for (int32_t j = 0; j <= Rows(); ++j) {
        for (int32_t i = 0; i <= Columns(); ++i) {
            tCustomVertex v;
            v.x = -15.0f + float(i) * m_fCellWidth;
            v.y = -10.0f + float(j) * m_fCellHeight;
            v.z = 0.0f;
            v.nz = 1.0f;
            v.dwDiffuse = 0xFFFFFFFFu;
            v.u = float(i) * m_fCellWidth / textureWidth;
            v.v = float(j) * m_fCellHeight / textureHeight;
            mesh->vertices.push_back(v);
        }
    }
    for (int32_t j = 0; j < Rows(); ++j) {
        for (int32_t i = 0; i < Columns(); ++i) {
            // Vertex rows are Columns() + 1 wide. With 3 columns, cell (1, 0) has e 1, f 2, g 5
            // and h 6, and forms triangles (1, 2, 5) and (5, 2, 6).
            const uint16_t e = uint16_t(j * (Columns() + 1) + i);
            const uint16_t f = uint16_t(e + 1);
            const uint16_t g = uint16_t(e + Columns() + 1);
            const uint16_t h = uint16_t(g + 1);
            mesh->indices.insert(mesh->indices.end(), {e, f, g, g, f, h});
        }
    }
}

void CAIDarknessCover::LightGrid(CCustomD3DMesh& mesh)
{
    // The heads-up display keeps the darkness of the location under the hero.
    const uint32_t darkness = Interface::GetDarknessColor();
    // Every frame starts again from the darkness colour, so light never builds up across frames.
    // Its alpha is the alpha that each light then lowers.
    for (tCustomVertex& v : mesh.vertices) {
        v.dwDiffuse = darkness;
    }
    if (mesh.vertices.size() != size_t(Columns() + 1) * size_t(Rows() + 1)) {
        return;   // not a grid this component built
    }
    // ox and oy take level coordinates to the mesh's local ones: the level origin on screen less
    // the owner's own translation. Subtracting them from a vertex gives back level coordinates.
    const CVector2 origin = LevelOriginOnScreen();
    const CMatrix& local = GetOwner()->GetMatrix();
    const float    ox = origin.x - local.m[3][0];
    const float    oy = origin.y - local.m[3][1];
    // Lights are applied in the manager's order, each working on the alpha the ones before it
    // left.
    for (CLightSource& light : CLightSourcesManager::Instance().GetLights()) {
        if (!light.IsActive()) {
            continue;
        }
        if (!light.GetOptions().sMaskXFilePath.empty()) {
            ProcessMaskedLightSource(mesh, light, ox, oy);
        } else {
            ProcessPlainLightSource(mesh, light, ox, oy);
        }
    }
}

bool CAIDarknessCover::CellRange(const float rect[4], int32_t& row0, int32_t& row1, int32_t& col0,
                                 int32_t& col1) const
{
    const float* grid = m_gridRect;
    // Inverted rectangles and rectangles that miss the grid are rejected before any division.
    if (rect[0] > rect[2] || rect[1] > rect[3] || grid[0] > grid[2] || grid[1] > grid[3] || rect[2] < grid[0] ||
        rect[0] > grid[2] || rect[3] < grid[1] || rect[1] > grid[3]) {
        return false;
    }
    // The range pads one cell on each side and is clamped to vertex indices 0 to Rows(); the
    // callers loop inclusively. Example with 39.4-unit rows: a top of 100 gives 110 / 39.4 - 1 =
    // 1.79, so row 1; a bottom of 200 gives 6.33, so row 6.
    row0 = std::min(std::max(Trunc((rect[1] - grid[1]) / m_fCellHeight - 1.0f), 0), Rows());
    row1 = std::min(std::max(Trunc((rect[3] - grid[1]) / m_fCellHeight + 1.0f), 0), Rows());
    col0 = std::min(std::max(Trunc((rect[0] - grid[0]) / m_fCellWidth - 1.0f), 0), Columns());
    col1 = std::min(std::max(Trunc((rect[2] - grid[0]) / m_fCellWidth + 1.0f), 0), Columns());
    return true;
}

void CAIDarknessCover::ProcessPlainLightSource(CCustomD3DMesh& mesh, CLightSource& light, float ox, float oy) const
{
    if (light.GetNodes().empty() || light.HasEmptyBounds()) {
        return;
    }
    const float* bounds = light.GetBoundsRect();
    const float  rect[4] = {bounds[0] + ox, bounds[1] + oy, bounds[2] + ox, bounds[3] + oy};
    int32_t      row0 = 0, row1 = 0, col0 = 0, col1 = 0;
    if (!CellRange(rect, row0, row1, col0, col1)) {
        return;
    }
    const LightSourceOptions& options = light.GetOptions();
    const float               intensity = light.GetCurrentIntensity();
    const float               inner2 = options.fInnerRadius * options.fInnerRadius;
    const float               outer2 = options.fOuterRadius * options.fOuterRadius;
    for (int32_t j = row0; j <= row1; ++j) {
        for (int32_t i = col0; i <= col1; ++i) {
            tCustomVertex& v = mesh.vertices[size_t(j) * size_t(Columns() + 1) + size_t(i)];
            uint32_t       alpha = v.dwDiffuse >> 24;
            // Vertices already at zero alpha are skipped for a brightening light. The padded range
            // also holds vertices outside the bounds, and they are filtered here.
            if ((alpha == 0 && intensity > 0.0f) || v.x < rect[0] || v.x > rect[2] || v.y < rect[1] || v.y > rect[3]) {
                continue;
            }
            const float d2 = light.GetSquaredDistance(CVector2(v.x - ox, v.y - oy));
            if (d2 > outer2) {
                continue;
            }
            // Full strength is intensity / 100 inside the inner radius, falling as 1 - t² to 0 at
            // the outer radius. Example: intensity 80, radii 50 and 150, distance 100: t is 0.5,
            // so strength is 0.6, a is 0.4, q is 0.36 and n is 102. An alpha of 255 becomes 102
            // either way.
            float strength = intensity * 0.01f;
            if (!(d2 < inner2)) {
                float t = (std::sqrt(d2) - options.fInnerRadius) / (options.fOuterRadius - options.fInnerRadius);
                t = t != t ? 0.0f : std::min(std::max(t, 0.0f), 1.0f);
                strength *= 1.0f - t * t;
            }
            const float a = 1.0f - strength;
            const float q = strength * strength;
            if (a <= 1.0000001f) {
                v.dwDiffuse = Brighten(v.dwDiffuse, options.dwLightColor, q);
                const uint32_t n = uint32_t(std::min(std::max(Trunc(255.0f * a), 0), 255));
                alpha = m_bMultiplySources ? alpha * n / 255u : std::min(alpha, n);
            } else {
                v.dwDiffuse = Darken(v.dwDiffuse, options.dwLightColor, q);
                if (!m_bMultiplySources) {
                    alpha = uint32_t(std::min(int32_t(alpha) - Trunc(255.0f * strength), 255));
                } else {
                    const float s = 2.0f - a;
                    alpha = s <= kFloatEpsilon ? 255u : uint32_t(std::min(Trunc(float(alpha) / s), 255));
                }
            }
            v.dwDiffuse = WithAlpha(v.dwDiffuse, alpha);
        }
    }
}

void CAIDarknessCover::ProcessMaskedLightSource(CCustomD3DMesh& mesh, CLightSource& light, float ox, float oy) const
{
    CD3DFile* const model = light.GetMaskModel();
    if (!model || light.GetNodes().empty()) {
        return;
    }
    // The mask is placed at the light's first node. Its rectangle is the model's box under the
    // quarter turn, sorted so min is left and top.
    const float    px = light.GetNodes().front().x + ox;
    const float    py = light.GetNodes().front().y + oy;
    const CBox     box = model->GetBoundingBox(m_maskOrientation);
    const float    rect[4] = {std::min(box.vMin.x, box.vMax.x) + px, std::min(box.vMin.y, box.vMax.y) + py,
                              std::max(box.vMin.x, box.vMax.x) + px, std::max(box.vMin.y, box.vMax.y) + py};
    const std::string& path = light.GetOptions().sMaskXFilePath;

    tMaterial                           material;
    std::weak_ptr<CTexture>             textureRef;
    const std::vector<tDeferralVertex>* vertices = nullptr;
    const std::vector<uint16_t>*        indices = nullptr;
    if (!model->GetDeferralInfo(material, textureRef) || !model->GetMeshArrays(vertices, indices) || !vertices ||
        !indices) {
        CDebugLog::Instance().LogLevel(2, "Warning! CAIDarknessCover::ProcessMaskedLightSource: Failed to obtain deferral info for the model \"%s\".",
                                       path.c_str());
        // Deactivating the light keeps LightGrid from calling this again, so each warning is
        // logged once per light.
        light.SetActive(false);
        return;
    }
    if (vertices->empty() || indices->empty()) {
        CDebugLog::Instance().LogLevel(2, "Warning! CAIDarknessCover::ProcessMaskedLightSource: Model \"%s\" does not have any triangle in the mesh.",
                                       path.c_str());
        light.SetActive(false);
        return;
    }
    // The masked form only brightens: a darkening mask would wrap its alpha
    // byte, so such a light does nothing.
    const float intensity = light.GetCurrentIntensity();
    if (intensity < 0.0f) {
        return;
    }
    CRenderTexture* const texture = LockD3DTexture(textureRef);
    tSurfaceDesc          desc;
    if (!texture || texture->GetLevelDesc(0, desc) != STATUS_OK || !IsMaskFormat(desc.format) || desc.width == 0 ||
        desc.height == 0) {
        return;
    }
    // The range is checked before locking, so a light off the grid never locks its texture.
    int32_t row0 = 0, row1 = 0, col0 = 0, col1 = 0;
    if (!CellRange(rect, row0, row1, col0, col1)) {
        return;
    }
    const CLevelZeroReadLock lock(*texture);
    if (!lock.IsLocked()) {
        return;
    }
    const uint32_t colour = light.GetOptions().dwLightColor;
    // A trailing partial triangle is dropped: 10 indices give 9.
    const size_t   triangleIndices = indices->size() - indices->size() % 3;
    for (int32_t j = row0; j <= row1; ++j) {
        for (int32_t i = col0; i <= col1; ++i) {
            tCustomVertex& v = mesh.vertices[size_t(j) * size_t(Columns() + 1) + size_t(i)];
            uint32_t       alpha = v.dwDiffuse >> 24;
            if (alpha == 0) {
                continue;
            }
            const CVector3 q(v.x - px, 0.0f, -(v.y - py));
            // Every triangle that holds the point applies its texel in turn. A vertex on an edge
            // shared by two triangles is inside both, so it is lit once for each.
            for (size_t t = 0; t < triangleIndices; t += 3) {
                const size_t i0 = (*indices)[t], i1 = (*indices)[t + 1], i2 = (*indices)[t + 2];
                if (i0 >= vertices->size() || i1 >= vertices->size() || i2 >= vertices->size()) {
                    continue;
                }
                const tDeferralVertex& a0 = (*vertices)[i0];
                const tDeferralVertex& a1 = (*vertices)[i1];
                const tDeferralVertex& a2 = (*vertices)[i2];
                float w[3] = {0.0f, 0.0f, 0.0f};
                if (!IsPointInTriangle2D(q, w, CVector3(a0.x, 0.0f, a0.z), CVector3(a1.x, 0.0f, a1.z),
                                         CVector3(a2.x, 0.0f, a2.z)) ||
                    w[0] < 0.0f || w[1] < 0.0f || w[2] < 0.0f) {
                    continue;
                }
                const float   u = Wrap(w[0] * a0.u + w[1] * a1.u + w[2] * a2.u);
                const float   tv = Wrap(w[0] * a0.v + w[1] * a1.v + w[2] * a2.v);
                const int32_t column = std::min(Trunc(float(desc.width) * u), int32_t(desc.width) - 1);
                const int32_t row = std::min(Trunc(float(desc.height) * tv), int32_t(desc.height) - 1);
                uint32_t      r = 0, g = 0, b = 0;
                ReadTexel(lock.Row(row), column, desc.format, r, g, b);
                // Brighter texels give stronger light. An 8-bit white texel makes m 0 and the
                // strength intensity / 100; black makes it 0.
                const float m = float(255u - (r + g + b) / 3u);
                const float s = intensity * 0.01f * (1.0f - std::min(std::max(m / 255.0f, 0.0f), 1.0f));
                const float a = 1.0f - s;
                v.dwDiffuse = Brighten(v.dwDiffuse, colour, s * s);
                const uint32_t n = uint32_t(Trunc(255.0f * a)) & 0xFFu;
                alpha = m_bMultiplySources ? alpha * n / 255u : std::min(alpha, n);
                v.dwDiffuse = WithAlpha(v.dwDiffuse, alpha);
            }
        }
    }
}
