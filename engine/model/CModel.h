#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/PixelFormat.h"
#include "engine/base/Status.h"
#include "engine/xml/enXml.h"   // CBox

class CRenderDevice;
class CTexture;

// Stand-in for the model of the rendering layer, reduced to what the entity
// core calls: the description flags, colour, bounds, clip planes, a tick, a
// draw, the device events and the data of a 2D hit mask (its mesh arrays and
// a CPU copy of its texture's level 0). The models work replaces this file.
class CModel
{
public:
    // 32-byte vertex of a mesh file: position in bytes 0..11, texture
    // coordinates in bytes 24..31.
    struct tMeshVertex
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        float u = 0.0f, v = 0.0f;
    };
    // Level 0 of the hit-mask texture as loaded, kept on the CPU so a click
    // reads one texel without a device read-back. Rows are `iPitch` bytes.
    struct tTexelImage
    {
        ePixelFormat         eFormat = PIXELFORMAT_UNKNOWN;
        uint32_t             iWidth = 0, iHeight = 0, iPitch = 0;
        std::vector<uint8_t> bytes;
    };
    struct tSphere
    {
        CVector3 p3Center;
        float    fRadius = 0.0f;
        float    fRadiusSq = 0.0f;
    };

    CModel() = default;
    virtual ~CModel() = default;
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    // One game tick: the animation frame advances and wraps at the frame count.
    virtual void Update();
    // Recomputes the bounds (the stand-in keeps what was set).
    virtual void UpdateBounds() {}
    // Draws with this world matrix; with a device, one quad over the local box.
    virtual void Render(CRenderDevice* device, const CMatrix& world);

    virtual tStatus InitDeviceObjects(CRenderDevice*) { return m_initResult; }
    virtual tStatus RestoreDeviceObjects() { return STATUS_OK; }
    virtual tStatus InvalidateDeviceObjects() { ++m_iInvalidates; return STATUS_OK; }
    virtual tStatus DeleteDeviceObjects() { ++m_iDeletes; return STATUS_OK; }

    // False as soon as the local point lies on or behind a plane; true
    // without planes.
    bool IsPointInsideClipPlanes(float x, float y, float z) const;

    // Mesh file presence and its arrays; false when the model has no mesh data.
    bool HasMeshFile() const { return m_bHasMeshFile; }
    bool GetMeshArrays(const std::vector<tMeshVertex>*& vertices, const std::vector<uint16_t>*& indices) const;
    // The hit-mask texture's level 0, or null when the texture cannot be had.
    const tTexelImage* GetHitMaskLevel0() const { return m_bHasTexture ? &m_texture : nullptr; }

    // Description flags and values (public: the description reader fills them).
    std::string         sName;
    bool                b2D = false;
    bool                bUseAlpha = false;
    bool                bReceiveShadow = true;
    uint32_t            dwTextureFactor = 0xFFFFFFFF;
    CBox                b3LocalBB;
    tSphere             localSphere;
    std::vector<CPlane> clipPlanes;
    int                 iFrameCount = 0;
    int                 iFrame = 0;

    // Stand-in construction of the hit mask (tests, demo code).
    void SetMesh(std::vector<tMeshVertex> vertices, std::vector<uint16_t> indices);
    void SetTexture(tTexelImage image);
    void SetHasMeshFile(bool has) { m_bHasMeshFile = has; }
    // The texture shown on the mesh (a video frame, for instance).
    void SetTexture(const std::weak_ptr<CTexture>& texture) { m_meshTexture = texture; }
    const std::weak_ptr<CTexture>& GetMeshTexture() const { return m_meshTexture; }
    void SetInitResult(tStatus result) { m_initResult = result; }

    // Observation for tests.
    int            GetUpdateCount() const { return m_iUpdates; }
    int            GetRenderCount() const { return m_iRenders; }
    const CMatrix& GetLastWorld() const { return m_lastWorld; }
    int            GetInvalidateCount() const { return m_iInvalidates; }
    int            GetDeleteCount() const { return m_iDeletes; }

private:
    bool                     m_bHasMeshFile = false;
    bool                     m_bHasTexture = false;
    std::vector<tMeshVertex> m_vertices;
    std::vector<uint16_t>    m_indices;
    tTexelImage              m_texture;
    tStatus                  m_initResult = STATUS_OK;
    int                      m_iUpdates = 0;
    int                      m_iRenders = 0;
    int                      m_iInvalidates = 0;
    int                      m_iDeletes = 0;
    CMatrix                  m_lastWorld;
    std::weak_ptr<CTexture>  m_meshTexture;
};
