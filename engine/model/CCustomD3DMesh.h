#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/Status.h"
#include "engine/xml/enXml.h"   // CBox

class CRenderDevice;
class CTexture;

// A vertex of the one-texture custom mesh: XYZ | NORMAL | DIFFUSE | TEX1.
struct tCustomVertex
{
    float    x = 0.0f, y = 0.0f, z = 0.0f;
    float    nx = 0.0f, ny = 0.0f, nz = 0.0f;
    uint32_t dwDiffuse = 0;
    float    u = 0.0f, v = 0.0f;
};
static_assert(sizeof(tCustomVertex) == 36, "tCustomVertex is 36 bytes");
constexpr uint32_t kCustomVertexFormat = 0x152;

// A vertex of the two-texture custom mesh: XYZ | DIFFUSE | TEX2.
struct tCustomVertex2UVs
{
    float    x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t dwDiffuse = 0;
    float    u1 = 0.0f, v1 = 0.0f;
    float    u2 = 0.0f, v2 = 0.0f;
};
static_assert(sizeof(tCustomVertex2UVs) == 32, "tCustomVertex2UVs is 32 bytes");
constexpr uint32_t kCustomVertex2UVsFormat = 0x242;

// A triangle list that code fills at run time (darkness cover, trails,
// full-screen effects, map windows). The arrays are public: the owner
// clears, appends and overwrites them, and the next draw shows the change.
// Drawn from system memory on every draw, so it holds no device objects.
// The world is mirrored in x: the mesh is drawn with world × scaling
// (-1, 1, 1), and whoever fills it writes x accordingly.
class CCustomD3DMesh
{
public:
    CCustomD3DMesh() = default;
    virtual ~CCustomD3DMesh();
    CCustomD3DMesh(const CCustomD3DMesh&) = delete;
    CCustomD3DMesh& operator=(const CCustomD3DMesh&) = delete;

    // Draws nothing without vertices, without an index, or when the texture
    // does not load. Sets no texture-stage operation: the model did.
    virtual void Render(CRenderDevice& device, const CMatrix& world);

    void SetTexture(const std::weak_ptr<CTexture>& newTexture) { texture = newTexture; }

    // Always the empty box: a custom mesh gives no extent to its model.
    CBox GetBoundingBox(const CMatrix& world) const;

    tStatus RestoreDeviceObjects(CRenderDevice*) { return STATUS_OK; }
    tStatus InvalidateDeviceObjects() { return STATUS_OK; }

    std::vector<tCustomVertex> vertices;
    std::vector<uint16_t>      indices;   // a triangle list; a partial last triangle is not drawn
    std::weak_ptr<CTexture>    texture;
};

// The custom mesh with two texture-coordinate sets and a second texture. It
// draws `vertices2UVs` with the inherited indices; the inherited one-texture
// vertices are not drawn.
class CCustomD3DMesh2UVs : public CCustomD3DMesh
{
public:
    // The second texture is optional: stage 1 then draws untextured.
    void Render(CRenderDevice& device, const CMatrix& world) override;

    // Stage 0 replaces the first texture, stage 1 the second; others nothing.
    void SetTexture(int stage, const std::weak_ptr<CTexture>& newTexture);

    std::vector<tCustomVertex2UVs> vertices2UVs;
    std::weak_ptr<CTexture>        texture2;
};

// world × scaling (-1, 1, 1) as an affine product: the first column negated.
CMatrix MirroredWorld(const CMatrix& world);
