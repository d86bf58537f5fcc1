/*
 * Creates, shares and rebuilds off-screen render targets. A CRenderTarget resolves its requested
 * size and format against the back buffer each time Create runs. It then keeps either a
 * render-target texture or an owned plain surface, and Invalidate drops both. The manager keeps
 * one reference-counted entry per name and hands the same object to matching requests. Around
 * device loss it calls Invalidate, then Create, on every target; the requested parameters are kept
 * throughout.
 */
#include "engine/render/CRenderTargetsManager.h"

#include <algorithm>

#include "engine/log/CDebugLog.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/RenderServices.h"

CRenderTarget::CRenderTarget(const hashstring_rendertarget& id, bool texture, int32_t width, int32_t height,
                             uint32_t format)
    : m_id(id), m_bTexture(texture), m_iWidth(width), m_iHeight(height), m_dwFormat(format)
{
    Create();
}

CRenderTarget::~CRenderTarget()
{
    Invalidate();
}

tStatus CRenderTarget::Create()
{
    // Create starts from Invalidate, so calling it on a live target releases the old objects
    // before making new ones.
    Invalidate();
    CRenderDevice* const device = CRenderServices::GetDevice();
    if (!device) {
        return STATUS_FAIL;
    }
    const tSurfaceDesc back = device->GetBackBufferDesc();
    // The {0,0} size and format 0 are re-read from the back buffer on every Create, so a restored
    // target follows a changed back buffer.
    const bool     backSize = m_iWidth == kBackBufferSize[0] && m_iHeight == kBackBufferSize[1];
    const uint32_t width = backSize ? back.width : static_cast<uint32_t>(m_iWidth);
    const uint32_t height = backSize ? back.height : static_cast<uint32_t>(m_iHeight);
    const uint32_t format = m_dwFormat == 0 ? static_cast<uint32_t>(back.format) : m_dwFormat;
    CDebugLog& log = CDebugLog::Instance();
    if (m_bTexture) {
        m_texture = CTexture::CreateTexture(width, height, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT, true);
        if (!m_texture) {
            // Devices that take only square powers of two get one.
            uint32_t side = 1;
            // Rounds the larger side up to a power of two: 800x600 gives 1024x1024.
            while (side < std::max(width, height)) {
                side <<= 1;
            }
            m_texture = CTexture::CreateTexture(side, side, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT, true);
            if (!m_texture) {
                log.LogLevel(2, "CRenderTarget: Unable to Create Render Target Texture (%ix%i, format=%i)",
                             static_cast<int>(side), static_cast<int>(side), static_cast<int>(format));
                return STATUS_FAIL;
            }
        }
        // For a texture target the surface is level 0 of the texture and is not owned here;
        // m_ownedSurface stays empty.
        CRenderTexture* const texture = m_texture->PeekD3DTexture();
        m_pSurface = texture ? texture->GetSurfaceLevel(0) : nullptr;
        if (!m_pSurface) {
            log.LogLevel(2, "CRenderTarget: Unable to Retrieve Render Target Texture Surface (%X)",
                         static_cast<unsigned>(STATUS_FAIL));
            return STATUS_FAIL;
        }
        return STATUS_OK;
    }
    const tStatus result = device->CreateRenderTarget(width, height, static_cast<ePixelFormat>(format), m_ownedSurface);
    // On failure m_ownedSurface is reset and m_pSurface stays null, the state Invalidate left.
    if (result != STATUS_OK || !m_ownedSurface) {
        m_ownedSurface.reset();
        log.LogLevel(2, "CRenderTarget: Unable to Create Render Target Surface (%ix%i, format=%i) (%X)",
                     static_cast<int>(width), static_cast<int>(height), static_cast<int>(format),
                     static_cast<unsigned>(result));
        return result;
    }
    m_pSurface = m_ownedSurface.get();
    return STATUS_OK;
}

tStatus CRenderTarget::Invalidate()
{
    m_pSurface = nullptr;
    m_ownedSurface.reset();
    if (m_texture) {
        m_texture->Release();
        m_texture.reset();
    }
    return STATUS_OK;
}

CRenderTarget* CRenderTargetsManager::CreateRenderTarget(const hashstring_rendertarget& id, bool texture,
                                                         int32_t width, int32_t height, uint32_t format)
{
    if (id.empty()) {
        return nullptr;
    }
    // Names are found by linear search. A match compares the requested parameters, not the
    // resolved ones, so two back-buffer-sized requests match even after the back buffer has
    // changed.
    for (tEntry& entry : m_targets) {
        CRenderTarget& target = *entry.target;
        if (target.GetID() != id) {
            continue;
        }
        if (target.IsTexture() == texture && target.GetWidth() == width && target.GetHeight() == height &&
            target.GetFormat() == format) {
            ++entry.references;
            return &target;
        }
        CDebugLog::Instance().LogLevel(1,
                                       "CRenderTargetsManager::CreateRenderTarget: Trying to create RT with already "
                                       "reserved ID (%s) but with different parameters. Skipping.",
                                       id.c_str());
        return nullptr;
    }
    // The entry is kept with one reference even when the target's creation failed; its surface is
    // then null until a later Create succeeds.
    m_targets.push_back(tEntry{std::make_unique<CRenderTarget>(id, texture, width, height, format), 1});
    return m_targets.back().target.get();
}

CRenderTarget* CRenderTargetsManager::GetRenderTarget(const hashstring_rendertarget& id) const
{
    for (const tEntry& entry : m_targets) {
        if (entry.target->GetID() == id) {
            return entry.target.get();
        }
    }
    return nullptr;
}

bool CRenderTargetsManager::ReleaseRenderTarget(const hashstring_rendertarget& id)
{
    for (size_t i = 0; i < m_targets.size(); ++i) {
        if (m_targets[i].target->GetID() == id) {
            // The last release erases the entry, and the unique_ptr then runs ~CRenderTarget,
            // which invalidates the device objects.
            if (--m_targets[i].references <= 0) {
                m_targets.erase(m_targets.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return true;
        }
    }
    return false;
}

tStatus CRenderTargetsManager::InitDeviceObjects(CRenderDevice* /*device*/)
{
    return STATUS_OK;
}

tStatus CRenderTargetsManager::RestoreDeviceObjects()
{
    for (tEntry& entry : m_targets) {
        // Recreates each target from its stored request parameters.
        entry.target->Create();
    }
    return STATUS_OK;
}

tStatus CRenderTargetsManager::InvalidateDeviceObjects()
{
    for (tEntry& entry : m_targets) {
        entry.target->Invalidate();
    }
    return STATUS_OK;
}

tStatus CRenderTargetsManager::DeleteDeviceObjects()
{
    return STATUS_OK;
}
