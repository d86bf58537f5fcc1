/*
 * Builds the render system on SDL's video subsystem. Start brings video up, retrying with the
 * offscreen driver, and takes a snapshot of each display as an adapter with its desktop mode and a
 * deduplicated mode list. Every query method answers from that snapshot alone and accepts only
 * DEVTYPE_HARDWARE. CreateDevice passes the window to CreateGlRenderDevice. CreateGlRenderSystem
 * runs Start before handing the object out, and the destructor quits video only if Start
 * initialised it.
 */
#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/log/CDebugLog.h"
#include "engine/platform/render/CGlRenderDevice.h"
#include "engine/platform/render/CPlatformWindow.h"
#include "engine/platform/render/CRenderDevice.h"

namespace {

// Five SDL layouts map exactly. Any other layout is chosen by depth alone: for example, 24-bit
// BGR888 becomes X8R8G8B8, while 16-bit BGR565 and anything below 24 bits, 8-bit included, becomes
// R5G6B5.
ePixelFormat FormatOfSdl(Uint32 format)
{
    switch (format) {
    case SDL_PIXELFORMAT_RGB888:   return PIXELFORMAT_X8R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888: return PIXELFORMAT_A8R8G8B8;
    case SDL_PIXELFORMAT_RGB565:   return PIXELFORMAT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555:   return PIXELFORMAT_X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB1555: return PIXELFORMAT_A1R5G5B5;
    default:
        // Other layouts of the same depth are the same mode to the engine.
        return SDL_BITSPERPIXEL(format) >= 24 ? PIXELFORMAT_X8R8G8B8 : PIXELFORMAT_R5G6B5;
    }
}

// One adapter per SDL display; one hardware device on each: the GL context.
class CGlRenderSystem final : public CRenderSystem
{
public:
    // SDL counts subsystem initialisations, so the quit is paired only with an init that succeeded
    // in Start.
    ~CGlRenderSystem() override
    {
        if (m_bVideoStarted) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    bool Start()
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            CDebugLog::Instance().LogLevel(1, "CRenderSystem: no display (%s); trying the offscreen video driver.",
                                           SDL_GetError());
            // The override priority makes this hint win over an SDL_VIDEODRIVER environment
            // setting. The hint stays set for the rest of the process.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                CDebugLog::Instance().LogLevel(0, "CRenderSystem: the video system cannot start (%s).", SDL_GetError());
                return false;
            }
        }
        m_bVideoStarted = true;
        // If SDL_GetNumVideoDisplays reports an error as a negative count, the loop runs zero
        // times and Start returns false.
        const int displays = SDL_GetNumVideoDisplays();
        for (int d = 0; d < displays; ++d) {
            tAdapter adapter;
            const char* name = SDL_GetDisplayName(d);
            adapter.identifier.sDescription = name ? name : "Display";
            adapter.identifier.sDriver      = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?";
            SDL_DisplayMode mode{};
            // If the desktop query fails, desktop keeps its default value.
            if (SDL_GetDesktopDisplayMode(d, &mode) == 0) {
                adapter.desktop = ToMode(mode);
            }
            const int count = SDL_GetNumDisplayModes(d);
            for (int m = 0; m < count; ++m) {
                // The offscreen driver lists one empty mode (0x0, no format).
                if (SDL_GetDisplayMode(d, m, &mode) == 0 && mode.w > 0 && mode.h > 0) {
                    const tDisplayMode converted = ToMode(mode);
                    // Different SDL modes can convert to equal tDisplayModes, for example the same
                    // size and rate in RGB888 and BGR888, since both map to X8R8G8B8; only the
                    // first is kept. The search is linear, so the cost grows quadratically with
                    // the mode count.
                    if (std::find(adapter.modes.begin(), adapter.modes.end(), converted) == adapter.modes.end()) {
                        adapter.modes.push_back(converted);
                    }
                }
            }
            // A display that lists no usable mode still offers its desktop mode, provided the
            // desktop query gave a width.
            if (adapter.modes.empty() && adapter.desktop.width > 0) {
                adapter.modes.push_back(adapter.desktop);
            }
            m_adapters.push_back(adapter);
        }
        // When there are no displays, Start fails, but m_bVideoStarted is already set, so the
        // destructor still quits video.
        return !m_adapters.empty();
    }

    uint32_t GetAdapterCount() const override { return static_cast<uint32_t>(m_adapters.size()); }

    tStatus GetAdapterIdentifier(uint32_t adapter, tAdapterIdentifier& identifier) const override
    {
        if (adapter >= m_adapters.size()) {
            return STATUS_INVALIDCALL;
        }
        identifier = m_adapters[adapter].identifier;
        return STATUS_OK;
    }

    uint32_t GetAdapterModeCount(uint32_t adapter) const override
    {
        return adapter < m_adapters.size() ? static_cast<uint32_t>(m_adapters[adapter].modes.size()) : 0;
    }

    tStatus EnumAdapterModes(uint32_t adapter, uint32_t mode, tDisplayMode& out) const override
    {
        if (adapter >= m_adapters.size() || mode >= m_adapters[adapter].modes.size()) {
            return STATUS_INVALIDCALL;
        }
        out = m_adapters[adapter].modes[mode];
        return STATUS_OK;
    }

    tStatus GetAdapterDisplayMode(uint32_t adapter, tDisplayMode& out) const override
    {
        if (adapter >= m_adapters.size()) {
            return STATUS_INVALIDCALL;
        }
        out = m_adapters[adapter].desktop;
        return STATUS_OK;
    }

    // Default caps only; what the GL context can really do is checked later, when
    // CreateGlRenderDevice runs.
    tStatus GetDeviceCaps(uint32_t adapter, eDeviceType type, tDeviceCaps& caps) const override
    {
        if (adapter >= m_adapters.size() || type != DEVTYPE_HARDWARE) {
            return STATUS_NOTAVAILABLE;
        }
        caps = tDeviceCaps{};
        return STATUS_OK;
    }

    tStatus CheckDeviceType(uint32_t adapter, eDeviceType type, ePixelFormat adapterFormat,
                            ePixelFormat backBufferFormat, bool windowed) const override
    {
        if (adapter >= m_adapters.size() || type != DEVTYPE_HARDWARE) {
            return STATUS_NOTAVAILABLE;
        }
        // A windowed device must use the desktop's format as its adapter format.
        if (windowed && adapterFormat != m_adapters[adapter].desktop.format) {
            return STATUS_NOTAVAILABLE;
        }
        // The back buffer must have colour bits and the same BytesPerPixel as the adapter format;
        // an alpha or X variant of the same size passes.
        const bool colour = ColorChannelBits(backBufferFormat) > 0 &&
                            BytesPerPixel(backBufferFormat) == BytesPerPixel(adapterFormat);
        return colour ? STATUS_OK : STATUS_NOTAVAILABLE;
    }

    tStatus CheckDepthStencilFormat(uint32_t adapter, eDeviceType type, ePixelFormat,
                                    eDepthFormat depthFormat) const override
    {
        if (adapter >= m_adapters.size() || type != DEVTYPE_HARDWARE) {
            return STATUS_NOTAVAILABLE;
        }
        // The adapter format is ignored; D16, D24X8, D24S8 and D32 are accepted on every adapter.
        return depthFormat == DEPTH_D16 || depthFormat == DEPTH_D24X8 || depthFormat == DEPTH_D24S8 ||
                       depthFormat == DEPTH_D32
                   ? STATUS_OK
                   : STATUS_NOTAVAILABLE;
    }

    tStatus CheckDepthStencilMatch(uint32_t adapter, eDeviceType type, ePixelFormat adapterFormat, ePixelFormat,
                                   eDepthFormat depthFormat) const override
    {
        // The back-buffer format plays no part in the match.
        return CheckDepthStencilFormat(adapter, type, adapterFormat, depthFormat);
    }

    tStatus CheckMultiSampleType(uint32_t adapter, eDeviceType type, ePixelFormat, bool,
                                 uint32_t multiSampleType) const override
    {
        // Only multiSampleType 0, meaning no multisampling, is accepted.
        return adapter < m_adapters.size() && type == DEVTYPE_HARDWARE && multiSampleType == 0 ? STATUS_OK
                                                                                               : STATUS_NOTAVAILABLE;
    }

    tStatus CreateDevice(uint32_t adapter, eDeviceType type, CPlatformWindow* window, uint32_t,
                         const tPresentParams& params, std::unique_ptr<CRenderDevice>& device) override
    {
        // Cleared first, so every failure path leaves the output null.
        device.reset();
        // The GL device draws into the window's context, so a null window fails; the behaviour
        // flags are ignored.
        if (adapter >= m_adapters.size() || type != DEVTYPE_HARDWARE || !window) {
            return STATUS_NOTAVAILABLE;
        }
        return CreateGlRenderDevice(*window, params, device);
    }

private:
    struct tAdapter
    {
        tAdapterIdentifier        identifier;
        tDisplayMode              desktop;
        std::vector<tDisplayMode> modes;
    };

    // A refresh_rate of 0, which SDL uses when the rate is unknown, is kept as 0.
    static tDisplayMode ToMode(const SDL_DisplayMode& mode)
    {
        return tDisplayMode{static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                            static_cast<uint32_t>(mode.refresh_rate), FormatOfSdl(mode.format)};
    }

    bool                  m_bVideoStarted = false;
    std::vector<tAdapter> m_adapters;
};

}  // namespace

// Returns null when Start fails: video would not start even offscreen, or no display was found.
std::unique_ptr<CRenderSystem> CreateGlRenderSystem()
{
    auto system = std::make_unique<CGlRenderSystem>();
    if (!system->Start()) {
        return nullptr;
    }
    return system;
}
