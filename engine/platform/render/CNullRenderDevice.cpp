/*
 * Provides a device that draws nothing and a scripted render system for tests. The device keeps a
 * lost state (NOT_LOST, LOST, RESETTABLE) and countdown counters that make the next Present calls,
 * resource creations or Reset fail. Its Do* methods are the overrides CRenderDeviceCommon calls.
 * Each surface holds only a fill colour: Clear sets it, CopyRects copies it and ReadRenderTarget
 * returns it. The system answers every query from an adapter list that tests may replace, and
 * CreateDevice builds a device from the matching caps unless a one-shot failure is scripted.
 */
#include "engine/platform/render/CNullRenderDevice.h"

#include <algorithm>
#include <cstring>

#include "engine/log/CDebugLog.h"

// The parameters are taken by value and patched: if either dimension is 0, both are replaced, so
// 800x0 becomes 1024x768. The constructor and DoReset both pass through here so their sizes agree.
static tPresentParams WithBackBufferSize(tPresentParams params)
{
    // The null device has no window to take a size from.
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0) {
        params.backBufferWidth  = 1024;
        params.backBufferHeight = 768;
    }
    return params;
}

// The base is constructed with the patched parameters before BuildBackBuffer runs in the body.
CNullRenderDevice::CNullRenderDevice(const tPresentParams& params, const tDeviceCaps& caps)
    : CRenderDeviceCommon("CNullRenderDevice", caps, WithBackBufferSize(params))
{
    BuildBackBuffer();
}

// The back buffer is released here, while the derived object still exists and before
// CRenderDeviceCommon's destructor runs.
CNullRenderDevice::~CNullRenderDevice()
{
    m_backBuffer.reset();
}

void CNullRenderDevice::ScriptDeviceLost()             { m_lost = LOST; }
void CNullRenderDevice::ScriptDeviceResettable()       { m_lost = RESETTABLE; }
// A count of 0 or less turns the scripted failures off.
void CNullRenderDevice::ScriptPresentFailures(int count, tStatus result)
{
    m_iPresentFailures = count;
    m_presentFailure   = result;
}
void CNullRenderDevice::ScriptOutOfVideoMemory(int count) { m_iOutOfMemory = count; }
void CNullRenderDevice::ScriptResetFailure(tStatus result) { m_resetFailure = result; }

tStatus CNullRenderDevice::DoTestCooperativeLevel()
{
    switch (m_lost) {
    case LOST:       return STATUS_DEVICELOST;
    case RESETTABLE: return STATUS_DEVICENOTRESET;
    default:         return STATUS_OK;
    }
}

// Every attempt is counted, failed ones included. A scripted failure takes priority over the lost
// state and is used once. For example, after ScriptDeviceLost and ScriptResetFailure(X), the first
// Reset returns X, the second returns STATUS_DEVICELOST and m_iResets becomes 2. A Reset from
// RESETTABLE or NOT_LOST succeeds and stores the patched parameters.
tStatus CNullRenderDevice::DoReset(const tPresentParams& params)
{
    ++m_iResets;
    if (m_resetFailure != STATUS_OK) {
        const tStatus result = m_resetFailure;
        m_resetFailure       = STATUS_OK;
        return result;
    }
    if (m_lost == LOST) {
        return STATUS_DEVICELOST;   // too early: the device cannot be reset yet
    }
    m_lost   = NOT_LOST;
    m_params = WithBackBufferSize(params);
    return STATUS_OK;
}

// Presents are counted even when they fail. Both LOST and RESETTABLE answer STATUS_DEVICELOST, and
// the countdown does not tick while the device is lost. For example, ScriptPresentFailures(2, X)
// makes the next two Presents on a device that is not lost return X, and the third return
// STATUS_OK.
tStatus CNullRenderDevice::DoPresent()
{
    ++m_iPresents;
    if (m_lost != NOT_LOST) {
        return STATUS_DEVICELOST;
    }
    if (m_iPresentFailures > 0) {
        --m_iPresentFailures;
        return m_presentFailure;
    }
    return STATUS_OK;
}

// Only the colour is recorded; the depth and stencil values are ignored.
void CNullRenderDevice::DoClear(uint32_t clearFlags, uint32_t color, float, uint32_t)
{
    if (clearFlags & CLEAR_TARGET) {
        CurrentTarget()->m_nullFill = color;
    }
}

void CNullRenderDevice::DoDraw(const tDrawCall&)
{
    ++m_iDraws;
}

// Each scripted failure is used up by one creation; after the count reaches 0, creation succeeds
// again.
tStatus CNullRenderDevice::DoCreateResource()
{
    if (m_iOutOfMemory > 0) {
        --m_iOutOfMemory;
        return STATUS_OUTOFVIDEOMEMORY;
    }
    return STATUS_OK;
}

// The whole fill colour is copied, so in this device a copy of any rectangle has the same effect
// as copying the whole surface.
void CNullRenderDevice::DoCopyRects(CCommonSurface& source, CCommonSurface& destination)
{
    destination.m_nullFill = source.m_nullFill;
}

// The caller sizes pixels; each element gets the surface's fill colour, and an empty vector stays
// empty.
tStatus CNullRenderDevice::DoReadRenderTarget(CCommonSurface& target, std::vector<uint32_t>& pixels)
{
    std::fill(pixels.begin(), pixels.end(), target.m_nullFill);
    return STATUS_OK;
}

void CNullRenderDevice::DoDiscardBuffer(uint8_t* bytes, size_t size)
{
    // Old contents are gone after a discard: make code that still reads them
    // draw garbage in tests instead of working by luck.
    std::memset(bytes, 0xCD, size);
}

// ---------------------------------------------------------------- system

CNullRenderSystem::CNullRenderSystem()
{
    // A new system starts with exactly one adapter, the one DefaultAdapter builds.
    m_adapters.push_back(DefaultAdapter());
}

// The default adapter has 16 modes: 2 formats × 4 sizes × 2 rates, with the format as the outer
// loop. The desktop mode, 1024x768 at 60 in X8R8G8B8, is among them. The one device has default
// tDeviceCaps, so FindDevice matches whatever device type that default carries. D32 is not in the
// depth list, and multiSampleTypes is empty, so only 0 is accepted.
CNullRenderSystem::tAdapter CNullRenderSystem::DefaultAdapter()
{
    tAdapter adapter;
    adapter.identifier.sDriver      = "null";
    adapter.identifier.sDescription = "Null render device";
    adapter.identifier.driverVersion[0] = 1;
    adapter.desktop = tDisplayMode{1024, 768, 60, PIXELFORMAT_X8R8G8B8};
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (const ePixelFormat format : {PIXELFORMAT_X8R8G8B8, PIXELFORMAT_R5G6B5}) {
        for (const auto& size : sizes) {
            for (const uint32_t refresh : {60u, 75u}) {
                adapter.modes.push_back(tDisplayMode{size[0], size[1], refresh, format});
            }
        }
    }
    adapter.devices.push_back(tDeviceCaps{});
    adapter.backBufferFormats = {PIXELFORMAT_A8R8G8B8, PIXELFORMAT_X8R8G8B8, PIXELFORMAT_R5G6B5};
    adapter.depthFormats      = {DEPTH_D16, DEPTH_D24X8, DEPTH_D24S8};
    return adapter;
}

// Returns the first device with the requested type. The pointer points into m_adapters, so
// SetAdapters or changes made through Adapters() make it invalid.
const tDeviceCaps* CNullRenderSystem::FindDevice(uint32_t adapter, eDeviceType type) const
{
    if (adapter >= m_adapters.size()) {
        return nullptr;
    }
    for (const tDeviceCaps& caps : m_adapters[adapter].devices) {
        if (caps.deviceType == type) {
            return &caps;
        }
    }
    return nullptr;
}

tStatus CNullRenderSystem::GetAdapterIdentifier(uint32_t adapter, tAdapterIdentifier& identifier) const
{
    if (adapter >= m_adapters.size()) {
        return STATUS_INVALIDCALL;
    }
    identifier = m_adapters[adapter].identifier;
    return STATUS_OK;
}

uint32_t CNullRenderSystem::GetAdapterModeCount(uint32_t adapter) const
{
    return adapter < m_adapters.size() ? static_cast<uint32_t>(m_adapters[adapter].modes.size()) : 0;
}

tStatus CNullRenderSystem::EnumAdapterModes(uint32_t adapter, uint32_t mode, tDisplayMode& out) const
{
    if (adapter >= m_adapters.size() || mode >= m_adapters[adapter].modes.size()) {
        return STATUS_INVALIDCALL;
    }
    out = m_adapters[adapter].modes[mode];
    return STATUS_OK;
}

tStatus CNullRenderSystem::GetAdapterDisplayMode(uint32_t adapter, tDisplayMode& out) const
{
    if (adapter >= m_adapters.size()) {
        return STATUS_INVALIDCALL;
    }
    out = m_adapters[adapter].desktop;
    return STATUS_OK;
}

tStatus CNullRenderSystem::GetDeviceCaps(uint32_t adapter, eDeviceType type, tDeviceCaps& caps) const
{
    const tDeviceCaps* found = FindDevice(adapter, type);
    if (!found) {
        return STATUS_NOTAVAILABLE;
    }
    caps = *found;
    return STATUS_OK;
}

tStatus CNullRenderSystem::CheckDeviceType(uint32_t adapter, eDeviceType type, ePixelFormat adapterFormat,
                                           ePixelFormat backBufferFormat, bool windowed) const
{
    if (!FindDevice(adapter, type)) {
        return STATUS_NOTAVAILABLE;
    }
    const tAdapter& a = m_adapters[adapter];
    if (windowed && adapterFormat != a.desktop.format) {
        return STATUS_NOTAVAILABLE;
    }
    // Some listed mode must use the adapter format. With the default adapter, an adapter format of
    // A8R8G8B8 fails because the modes are only X8R8G8B8 and R5G6B5.
    const bool modeExists = std::any_of(a.modes.begin(), a.modes.end(),
                                        [adapterFormat](const tDisplayMode& m) { return m.format == adapterFormat; });
    const bool backBufferOk = std::find(a.backBufferFormats.begin(), a.backBufferFormats.end(), backBufferFormat) !=
                              a.backBufferFormats.end();
    // The back buffer must have the display's colour depth.
    const bool depthMatches = BytesPerPixel(adapterFormat) == BytesPerPixel(backBufferFormat);
    return modeExists && backBufferOk && depthMatches ? STATUS_OK : STATUS_NOTAVAILABLE;
}

tStatus CNullRenderSystem::CheckDepthStencilFormat(uint32_t adapter, eDeviceType type, ePixelFormat,
                                                   eDepthFormat depthFormat) const
{
    if (!FindDevice(adapter, type)) {
        return STATUS_NOTAVAILABLE;
    }
    // The adapter format is not consulted; only the adapter's depthFormats list counts.
    const auto& formats = m_adapters[adapter].depthFormats;
    return std::find(formats.begin(), formats.end(), depthFormat) != formats.end() ? STATUS_OK : STATUS_NOTAVAILABLE;
}

tStatus CNullRenderSystem::CheckDepthStencilMatch(uint32_t adapter, eDeviceType type, ePixelFormat adapterFormat,
                                                  ePixelFormat, eDepthFormat depthFormat) const
{
    return CheckDepthStencilFormat(adapter, type, adapterFormat, depthFormat);
}

tStatus CNullRenderSystem::CheckMultiSampleType(uint32_t adapter, eDeviceType type, ePixelFormat, bool,
                                                uint32_t multiSampleType) const
{
    if (!FindDevice(adapter, type)) {
        return STATUS_NOTAVAILABLE;
    }
    const auto& types = m_adapters[adapter].multiSampleTypes;
    // An empty multiSampleTypes list still accepts 0.
    return multiSampleType == 0 || std::find(types.begin(), types.end(), multiSampleType) != types.end()
               ? STATUS_OK
               : STATUS_NOTAVAILABLE;
}

tStatus CNullRenderSystem::CreateDevice(uint32_t adapter, eDeviceType type, CPlatformWindow*, uint32_t behaviourFlags,
                                        const tPresentParams& params, std::unique_ptr<CRenderDevice>& device)
{
    // The flags are recorded before any check, so a failed creation still updates
    // GetLastCreateFlags.
    m_lastCreateFlags = behaviourFlags;
    device.reset();
    const tDeviceCaps* caps = FindDevice(adapter, type);
    if (!caps) {
        return STATUS_NOTAVAILABLE;
    }
    // A scripted failure is used up only when the device type was found; the window is ignored.
    if (m_createFailure != STATUS_OK) {
        const tStatus result = m_createFailure;
        m_createFailure      = STATUS_OK;
        return result;
    }
    device = std::make_unique<CNullRenderDevice>(params, *caps);
    return STATUS_OK;
}

std::unique_ptr<CRenderSystem> CreateNullRenderSystem()
{
    // The log line is written each time a null system is made.
    CDebugLog::Instance().LogLevel(1, "Render: no display; using the null render device (nothing is drawn).");
    return std::make_unique<CNullRenderSystem>();
}
