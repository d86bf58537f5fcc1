#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/app/GameFrame.h"
#include "engine/base/tmSingleton.h"
#include "engine/texture/CTexture.h"

// Unused for this many frames (five minutes of game ticks), a loaded file
// texture may be unloaded when a load runs out of memory.
constexpr uint32_t kTextureUnusedFrames = kTicksPerSecond * 300;

// The file textures of the program, one per normalised absolute path. Made on
// first use, lives until the program ends; emptied when the application
// deletes its device objects. Main thread only.
class CTextureCache : public tmSingleton<CTextureCache>
{
public:
    CTextureCache();
    ~CTextureCache();

    // The texture of `path` (UTF-8, relative to the program folder or
    // absolute). The first request of a file decides its parameters; later
    // ones share it whatever they ask. An empty path gives the null texture,
    // which never has a device texture.
    std::shared_ptr<CTexture> GetTexture(const std::string& path, const tTextureDesc& desc);
    std::shared_ptr<CTexture> GetTexture(const std::string& path, uint32_t width, uint32_t height,
                                         uint32_t mipLevels, uint32_t usage, uint32_t format, uint32_t pool,
                                         uint32_t filter, uint32_t mipFilter, uint32_t colorKey);

    // Unloads every loaded texture unused for kTextureUnusedFrames or more
    // (and lets old failed ones try again). True when one was loaded.
    bool UnloadUnused();
    // Unloads every texture; they load again on their next use. True when one
    // was loaded.
    bool UnloadAll();
    // Unloads every texture and forgets them all: textures nobody else holds
    // die and every weak reference to them expires.
    void ReleaseAll();

    // With full chains off (the running program), requests for a default
    // chain get one level.
    void SetFullMipChains(bool full) { m_bFullMipChains = full; }
    bool GetFullMipChains() const { return m_bFullMipChains; }

    size_t GetCount() const { return m_textures.size(); }
    // The cached texture of a path, without making one; null when absent.
    std::shared_ptr<CTexture> Find(const std::string& path) const;

    // The key of a path: absolute, then normalised.
    static std::string MakeKeyPath(const std::string& path);

private:
    std::map<hashstring_texturepath, std::shared_ptr<CTexture>> m_textures;
    bool                      m_bFullMipChains = true;
    std::shared_ptr<CTexture> m_nullTexture;
};
