#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/texture/TextureLoader.h"
#include "engine/xml/hashstring.h"

class CRenderTexture;

// One texture of the device, shared. File textures are made only by
// CTextureCache (one per normalised path) and may be unloaded and loaded
// again; dynamic textures (font pages, render targets, video frames) come
// from CTexture::CreateTexture, have no path and are never cached.
//
// Most holders keep a std::weak_ptr<CTexture> and fetch the device texture at
// draw time with LockD3DTexture, so the cache holds the only lasting strong
// reference. Main thread only.
class CTexture
{
public:
    enum eState : uint32_t
    {
        STATE_NOT_LOADED = 0,
        STATE_LOADED     = 1,
        STATE_FAILED     = 2,   // also: released, or a texture without a file
    };

    // A file texture of the cache: loaded at once unless textures load on
    // demand. A key without a path makes a failed texture with no file.
    CTexture(const hashstring_texturepath& key, const tTextureDesc& desc);
    ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // A dynamic texture of exactly these values, or empty after the
    // "CreateTexture( ... ) -- failed." line. With `retryOnOutOfMemory`, an
    // out-of-memory failure unloads unused file textures and tries once more.
    static std::shared_ptr<CTexture> CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                                   uint32_t format, uint32_t pool, bool retryOnOutOfMemory);

    // Loads the file in the order: loose ".dds" twin, loose file, grouped
    // twin, grouped file. True with the texture loaded; on failure the state
    // is left to the caller.
    bool LoadTexture(bool retryOnOutOfMemory);
    // Loads a texture that is not loaded yet (a failure is final until an
    // Unload); stamps the last use. Null / false when there is none.
    CRenderTexture* GetD3DTexture();
    bool            EnsureLoaded() { return GetD3DTexture() != nullptr; }
    // Drops the device texture of a file texture: the state becomes failed
    // with `markFailed`, else not loaded (it loads again on its next use).
    // True when it was loaded. Refused for a dynamic texture.
    bool Unload(bool markFailed);
    // Drops a dynamic texture's device texture for good. Refused for a file
    // texture.
    bool Release();

    const hashstring_texturepath& GetKey() const { return m_key; }
    bool                          HasPath() const { return !m_key.empty(); }
    const tTextureDesc&           GetDesc() const { return m_desc; }
    eState                        GetState() const { return m_state; }
    uint32_t                      GetLastUse() const { return m_iLastUse; }
    // The device texture without loading anything; null unless loaded.
    CRenderTexture* PeekD3DTexture() const { return m_texture.get(); }

private:
    struct tDynamicTag {};
    CTexture(tDynamicTag, const tTextureDesc& desc, std::unique_ptr<CRenderTexture> texture);

    hashstring_texturepath          m_key;
    tTextureDesc                    m_desc;
    eState                          m_state = STATE_NOT_LOADED;
    std::unique_ptr<CRenderTexture> m_texture;
    uint32_t                        m_iLastUse = 0;
};

// The device texture of a weakly held texture, loaded on demand; null for an
// empty or expired reference and for a texture that cannot be loaded.
CRenderTexture* LockD3DTexture(const std::weak_ptr<CTexture>& texture);

// The DDS twin of a path: its last extension replaced by ".dds" (appended
// when the file name has none); a ".dds" path is its own twin.
std::string GetDdsTwinPath(const std::string& path);
