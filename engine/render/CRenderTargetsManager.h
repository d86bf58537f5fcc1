#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Status.h"
#include "engine/base/tmSingleton.h"
#include "engine/xml/hashstring.h"

class CRenderDevice;
class CRenderSurface;
class CTexture;

// The size that means "the back buffer's, at each creation".
constexpr int32_t kBackBufferSize[2] = {0, 0};

// An off-screen image to draw into: a render-target texture (which can be
// drawn with too) or a plain render-target surface. Both live in the
// device's default pool, so they go with a lost device and are made again,
// from the requested parameters, when it is restored.
class CRenderTarget
{
public:
    // Creates the device objects at once; a failure leaves no surface.
    CRenderTarget(const hashstring_rendertarget& id, bool texture, int32_t width, int32_t height, uint32_t format);
    ~CRenderTarget();
    CRenderTarget(const CRenderTarget&) = delete;
    CRenderTarget& operator=(const CRenderTarget&) = delete;

    tStatus Create();
    tStatus Invalidate();

    const hashstring_rendertarget& GetID() const { return m_id; }
    bool                           IsTexture() const { return m_bTexture; }
    int32_t                        GetWidth() const { return m_iWidth; }
    int32_t                        GetHeight() const { return m_iHeight; }
    uint32_t                       GetFormat() const { return m_dwFormat; }
    // The surface to draw into (level 0 of the texture, or the plain
    // surface); null while not created.
    CRenderSurface*                  GetSurface() const { return m_pSurface; }
    const std::shared_ptr<CTexture>& GetTexture() const { return m_texture; }

private:
    hashstring_rendertarget         m_id;
    bool                            m_bTexture;
    int32_t                         m_iWidth;
    int32_t                         m_iHeight;
    uint32_t                        m_dwFormat;
    CRenderSurface*                 m_pSurface = nullptr;
    std::unique_ptr<CRenderSurface> m_ownedSurface;   // a plain surface
    std::shared_ptr<CTexture>       m_texture;
};

// Render targets shared by name with a reference count: the first request
// makes one, equal requests share it, the last release destroys it. Main
// thread only.
class CRenderTargetsManager : public tmSingleton<CRenderTargetsManager>
{
public:
    // The target of this name, made on the first request. Null for the
    // empty name and for a taken name asked with other parameters.
    CRenderTarget* CreateRenderTarget(const hashstring_rendertarget& id, bool texture, int32_t width, int32_t height,
                                      uint32_t format);
    CRenderTarget* GetRenderTarget(const hashstring_rendertarget& id) const;
    // False when no target has the name.
    bool ReleaseRenderTarget(const hashstring_rendertarget& id);

    tStatus InitDeviceObjects(CRenderDevice* device);
    tStatus RestoreDeviceObjects();
    tStatus InvalidateDeviceObjects();
    tStatus DeleteDeviceObjects();

    size_t GetCount() const { return m_targets.size(); }

private:
    struct tEntry
    {
        std::unique_ptr<CRenderTarget> target;
        int32_t                        references = 0;
    };
    std::vector<tEntry> m_targets;
};
