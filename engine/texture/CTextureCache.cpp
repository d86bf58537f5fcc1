/*
 * Maps normalised absolute paths to shared file textures. GetTexture builds and inserts a texture
 * only on a miss, so the first request fixes the description. The unload functions call
 * CTexture::Unload(false) on each entry and keep it in the map, so it reloads on its next use.
 * Only ReleaseAll drops the map's references.
 */
#include "engine/texture/CTextureCache.h"

#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/texture/RenderServices.h"

// The null texture has an empty key, so its constructor leaves it FAILED and it never loads.
CTextureCache::CTextureCache()
    : m_nullTexture(std::make_shared<CTexture>(hashstring_texturepath(), tTextureDesc{}))
{
}

// At exit the textures go quietly: they are unloaded before they die.
CTextureCache::~CTextureCache()
{
    ReleaseAll();
}

std::string CTextureCache::MakeKeyPath(const std::string& path)
{
    // Relative and absolute spellings of one file are reduced to a single key before lookup.
    std::string key = MakeAbsolutePath(path);
    NormalizePath(key);
    return key;
}

std::shared_ptr<CTexture> CTextureCache::GetTexture(const std::string& path, const tTextureDesc& desc)
{
    if (path.empty()) {
        return m_nullTexture;
    }
    const hashstring_texturepath key(MakeKeyPath(path));
    const auto                   found = m_textures.find(key);
    if (found != m_textures.end()) {
        return found->second;
    }
    tTextureDesc described = desc;
    // Example: with full chains off, a request for 0 or TEXTURE_DEFAULT levels is stored with 1,
    // while an explicit 4 stays 4; the caller's desc is not changed.
    if ((desc.iMipLevels == 0 || desc.iMipLevels == TEXTURE_DEFAULT) && !m_bFullMipChains) {
        described.iMipLevels = 1;
    }
    // Made before it is inserted: a load that runs out of memory evicts from
    // the map, which must not hold a half-made texture.
    std::shared_ptr<CTexture> texture = std::make_shared<CTexture>(key, described);
    m_textures.emplace(key, texture);
    return texture;
}

std::shared_ptr<CTexture> CTextureCache::GetTexture(const std::string& path, uint32_t width, uint32_t height,
                                                    uint32_t mipLevels, uint32_t usage, uint32_t format,
                                                    uint32_t pool, uint32_t filter, uint32_t mipFilter,
                                                    uint32_t colorKey)
{
    tTextureDesc desc;
    desc.iWidth     = width;
    desc.iHeight    = height;
    desc.iMipLevels = mipLevels;
    desc.iUsage     = usage;
    desc.iFormat    = format;
    desc.iPool      = pool;
    desc.iFilter    = filter;
    desc.iMipFilter = mipFilter;
    desc.dwColorKey = colorKey;
    return GetTexture(path, desc);
}

std::shared_ptr<CTexture> CTextureCache::Find(const std::string& path) const
{
    // Unlike GetTexture, an empty path is not special-cased: it is looked up as a key like any
    // other and never yields the null texture.
    const auto found = m_textures.find(hashstring_texturepath(MakeKeyPath(path)));
    return found == m_textures.end() ? nullptr : found->second;
}

bool CTextureCache::UnloadUnused()
{
    CDebugLog::Instance().LogLevel(1, "CTextureCache: Trying to unload some unused textures.");
    const uint32_t now      = CRenderServices::GetFrameCounter();
    bool           unloaded = false;
    for (auto& entry : m_textures) {
        const uint32_t last = entry.second->GetLastUse();
        // The difference is taken in whichever direction is positive, so a stamp later than `now`
        // cannot underflow into a huge age.
        const uint32_t age  = now > last ? now - last : last - now;
        // Unload(false) resets aged failed textures to NOT_LOADED as well, but only ones that were
        // loaded make the result true.
        if (age >= kTextureUnusedFrames && entry.second->Unload(false)) {
            unloaded = true;
        }
    }
    return unloaded;
}

bool CTextureCache::UnloadAll()
{
    CDebugLog::Instance().LogLevel(1, "CTextureCache: Unloading all textures.");
    bool unloaded = false;
    for (auto& entry : m_textures) {
        unloaded |= entry.second->Unload(false);
    }
    return unloaded;
}

void CTextureCache::ReleaseAll()
{
    for (auto& entry : m_textures) {
        // Unloading before forgetting keeps the destructor's warning quiet for textures that die
        // when the map lets go.
        entry.second->Unload(false);
    }
    m_textures.clear();
}
