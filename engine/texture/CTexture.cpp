/*
 * Owns one device texture, either backed by a file or created dynamically. A file texture is
 * loaded through a fallback chain: the loose DDS twin, the loose file, then the grouped twin and
 * the grouped file. The states NOT_LOADED, LOADED and FAILED decide whether GetD3DTexture loads,
 * and the last-use frame stamp lets CTextureCache::UnloadUnused pick textures to evict. When
 * creation or loading runs out of memory, the cache is asked to unload unused textures and the
 * work is tried once more with retry turned off, so there is at most one extra attempt.
 */
#include "engine/texture/CTexture.h"

#include <vector>

#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/GroupFileAccess.h"
#include "engine/texture/RenderServices.h"

namespace {

// Only these two statuses lead to the eviction retry; any other failure is final.
bool IsOutOfMemory(tStatus result)
{
    return result == STATUS_OUTOFVIDEOMEMORY || result == STATUS_OUTOFMEMORY;
}

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

std::string GetDdsTwinPath(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot       = path.find_last_of('.');
    // Traces: "a\b.tga" gives nameStart 2 and dot 3, so "a\b.dds"; "dir.v2\file" gives dot 3 <
    // nameStart 7, so the whole path plus ".dds"; "x.dds" gives "x.dds", its own twin.
    const std::string stem = (dot == std::string::npos || dot < nameStart) ? path : path.substr(0, dot);
    return stem + ".dds";
}

// An empty key starts FAILED, so GetD3DTexture never tries to load it.
CTexture::CTexture(const hashstring_texturepath& key, const tTextureDesc& desc)
    : m_key(key), m_desc(desc), m_state(key.empty() ? STATE_FAILED : STATE_NOT_LOADED),
      m_iLastUse(CRenderServices::GetFrameCounter())
{
    // Eager load: the failure is made final here because LoadTexture leaves the state to its
    // caller.
    if (HasPath() && !CRenderServices::TexturesLoadOnDemand()) {
        if (LoadTexture(true)) {
            m_iLastUse = CRenderServices::GetFrameCounter();
        } else {
            m_state = STATE_FAILED;
        }
    }
}

CTexture::CTexture(tDynamicTag, const tTextureDesc& desc, std::unique_ptr<CRenderTexture> texture)
    : m_desc(desc), m_state(STATE_LOADED), m_texture(std::move(texture)),
      m_iLastUse(CRenderServices::GetFrameCounter())
{
}

CTexture::~CTexture()
{
    // The warning only logs; m_texture is still freed by its unique_ptr when the object dies.
    if (m_state == STATE_LOADED && HasPath()) {
        CDebugLog::Instance().LogLevel(0, "Trying to destroy file-based texture without Unloading! (%s).",
                                       m_key.c_str());
    }
}

std::shared_ptr<CTexture> CTexture::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                                  uint32_t format, uint32_t pool, bool retryOnOutOfMemory)
{
    std::unique_ptr<CRenderTexture> made;
    CRenderDevice* const            device = CRenderServices::GetDevice();
    const tStatus result = device ? device->CreateTexture(width, height, levels, usage,
                                                          static_cast<ePixelFormat>(format),
                                                          static_cast<ePool>(pool), made)
                                  : STATUS_FAIL;
    // Success needs both a good status and a non-null texture, so a device that reports success
    // but returns nothing counts as a failure.
    if (StatusSucceeded(result) && made) {
        tTextureDesc desc;
        desc.iWidth     = width;
        desc.iHeight    = height;
        desc.iMipLevels = levels;
        desc.iUsage     = usage;
        desc.iFormat    = format;
        desc.iPool      = pool;
        desc.iFilter    = 0;
        desc.iMipFilter = 0;
        desc.dwColorKey = 0;
        return std::shared_ptr<CTexture>(new CTexture(tDynamicTag{}, desc, std::move(made)));
    }
    CDebugLog::Instance().LogLevel(1, "CreateTexture( %ix%i, 0x%x, %s ) -- failed. (HRESULT = 0x%X)",
                                   static_cast<int>(width), static_cast<int>(height), format,
                                   TrueFalse(retryOnOutOfMemory), static_cast<uint32_t>(result));
    // UnloadUnused returns false when nothing was unloaded; retrying could not help then, so the
    // call fails.
    if (retryOnOutOfMemory && IsOutOfMemory(result) && CTextureCache::Instance().UnloadUnused()) {
        return CreateTexture(width, height, levels, usage, format, pool, false);
    }
    return nullptr;
}

bool CTexture::LoadTexture(bool retryOnOutOfMemory)
{
    CRenderDevice* const device = CRenderServices::GetDevice();
    const std::string&   path = m_key.str();
    const std::string    twin = GetDdsTwinPath(path);
    // For a ".dds" path the twin is the path itself, and twinIsPath skips the second and fourth
    // attempts, which would read the same file again.
    const bool           twinIsPath = twin == path;
    CDebugLog&           log = CDebugLog::Instance();

    // Each place is tried only while nothing has loaded, so a damaged twin
    // does not hide a good file behind it.
    tStatus                         result = STATUS_FAIL;
    std::unique_ptr<CRenderTexture> made;
    if (device) {
        if (FileExists(twin)) {
            result = CreateTextureFromFileEx(*device, twin, m_desc, made);
            if (StatusSucceeded(result)) {
                log.LogLevel(4, "LoadTexture( \"%s\" ) -- loaded generic DDS.", twin.c_str());
            }
        }
        if (StatusFailed(result) && !twinIsPath && FileExists(path)) {
            result = CreateTextureFromFileEx(*device, path, m_desc, made);
            if (StatusSucceeded(result)) {
                log.LogLevel(4, "LoadTexture( \"%s\" ) -- loaded generic texture.", path.c_str());
            }
        }
        std::vector<uint8_t> bytes;
        // An empty member is treated as absent.
        if (StatusFailed(result) && ReadGroupFileMember(twin, bytes) && !bytes.empty()) {
            result = CreateTextureFromFileInMemoryEx(*device, bytes.data(), bytes.size(), twin, m_desc, made);
            if (StatusSucceeded(result)) {
                log.LogLevel(4, "LoadTexture( \"%s\" ) -- loaded grouped DDS.", twin.c_str());
            }
        }
        if (StatusFailed(result) && !twinIsPath && ReadGroupFileMember(path, bytes) && !bytes.empty()) {
            result = CreateTextureFromFileInMemoryEx(*device, bytes.data(), bytes.size(), path, m_desc, made);
            if (StatusSucceeded(result)) {
                log.LogLevel(4, "LoadTexture( \"%s\" ) -- loaded grouped TGA.", path.c_str());
            }
        }
    }
    // Without a device every attempt is skipped and result stays STATUS_FAIL, which is not
    // out-of-memory, so there is no retry.
    if (StatusSucceeded(result) && made) {
        m_texture = std::move(made);
        m_state   = STATE_LOADED;
        return true;
    }
    log.LogLevel(1, "LoadTexture( \"%s\", %s ) -- failed.", path.c_str(), TrueFalse(retryOnOutOfMemory));
    if (retryOnOutOfMemory && IsOutOfMemory(result) && CTextureCache::Instance().UnloadUnused()) {
        return LoadTexture(false);
    }
    return false;
}

CRenderTexture* CTexture::GetD3DTexture()
{
    switch (m_state) {
    case STATE_NOT_LOADED:
        // A deferred texture on first use: a failed load becomes FAILED, so it is not tried again
        // every frame until an Unload(false) resets it.
        if (!LoadTexture(true)) {
            m_state = STATE_FAILED;
            return nullptr;
        }
        m_iLastUse = CRenderServices::GetFrameCounter();
        return m_texture.get();
    case STATE_LOADED:
        m_iLastUse = CRenderServices::GetFrameCounter();
        return m_texture.get();
    default:
        return nullptr;
    }
}

bool CTexture::Unload(bool markFailed)
{
    if (!HasPath()) {
        CDebugLog::Instance().LogLevel(0, "Trying to Unload() dynamic texture!.");
        return false;
    }
    // The device texture is dropped whatever the state, so Unload(false) also turns a FAILED
    // texture back into NOT_LOADED and lets it load again.
    const bool wasLoaded = m_state == STATE_LOADED;
    m_texture.reset();
    m_state = markFailed ? STATE_FAILED : STATE_NOT_LOADED;
    return wasLoaded;
}

bool CTexture::Release()
{
    if (HasPath()) {
        CDebugLog::Instance().LogLevel(0, "Trying to Release() non-dynamic texture! (%s).", m_key.c_str());
        return false;
    }
    if (m_state != STATE_LOADED) {
        return false;
    }
    m_texture.reset();
    // A dynamic texture has no file to reload from, so it ends FAILED and a second Release returns
    // false.
    m_state = STATE_FAILED;
    return true;
}

CRenderTexture* LockD3DTexture(const std::weak_ptr<CTexture>& texture)
{
    // The shared_ptr keeps the texture alive only for this call; the returned pointer belongs to
    // the CTexture and stays usable only while that texture is alive and loaded.
    const std::shared_ptr<CTexture> strong = texture.lock();
    return strong ? strong->GetD3DTexture() : nullptr;
}
