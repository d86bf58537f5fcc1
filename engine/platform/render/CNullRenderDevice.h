#pragma once
#include <memory>
#include <vector>

#include "engine/platform/render/CRenderDeviceCommon.h"

// The device that draws nothing: every call is validated as on the real
// device, recorded (EnableCallLog) and counted. Tests script its failures.
// Its "pixels" are the last clear colour of each surface.
class CNullRenderDevice final : public CRenderDeviceCommon
{
public:
    explicit CNullRenderDevice(const tPresentParams& params, const tDeviceCaps& caps = tDeviceCaps{});
    ~CNullRenderDevice() override;

    // ---- scripted failures (test code only) ----
    // The device is lost: TestCooperativeLevel and Present answer
    // STATUS_DEVICELOST until ScriptDeviceResettable.
    void ScriptDeviceLost();
    // The lost device may now be reset: TestCooperativeLevel answers
    // STATUS_DEVICENOTRESET until a Reset succeeds.
    void ScriptDeviceResettable();
    // The next `count` Present calls return `result` (a lost-device code or
    // any failure) without losing the device.
    void ScriptPresentFailures(int count, tStatus result);
    // The next `count` resource creations fail with STATUS_OUTOFVIDEOMEMORY.
    void ScriptOutOfVideoMemory(int count);
    // The next Reset fails with `result`.
    void ScriptResetFailure(tStatus result);

    int GetPresentCount() const { return m_iPresents; }
    int GetDrawCount() const    { return m_iDraws; }
    int GetResetCount() const   { return m_iResets; }

private:
    enum eLostState { NOT_LOST, LOST, RESETTABLE };

    tStatus DoTestCooperativeLevel() override;
    tStatus DoReset(const tPresentParams& params) override;
    tStatus DoPresent() override;
    void    DoClear(uint32_t clearFlags, uint32_t color, float z, uint32_t stencil) override;
    void    DoDraw(const tDrawCall& draw) override;
    tStatus DoCreateResource() override;
    void    DoSetRenderTarget(CCommonSurface&, bool) override {}
    void    DoCopyRects(CCommonSurface& source, CCommonSurface& destination) override;
    tStatus DoReadRenderTarget(CCommonSurface& target, std::vector<uint32_t>& pixels) override;
    void    DoDiscardBuffer(uint8_t* bytes, size_t size) override;

    eLostState m_lost = NOT_LOST;
    int        m_iPresentFailures = 0;
    tStatus    m_presentFailure = STATUS_OK;
    int        m_iOutOfMemory = 0;
    tStatus    m_resetFailure = STATUS_OK;
    int        m_iPresents = 0;
    int        m_iDraws = 0;
    int        m_iResets = 0;
};

// A scripted machine: adapters with their modes, desktop modes and device
// types, for the mode enumeration's tests. By default one adapter with a
// hardware device, a 1024x768 X8R8G8B8 desktop and the common modes.
class CNullRenderSystem final : public CRenderSystem
{
public:
    struct tAdapter
    {
        tAdapterIdentifier        identifier;
        std::vector<tDisplayMode> modes;
        tDisplayMode              desktop;
        // Device types that exist, each with its caps.
        std::vector<tDeviceCaps>  devices;
        // Back-buffer formats the device accepts, and depth formats.
        std::vector<ePixelFormat> backBufferFormats;
        std::vector<eDepthFormat> depthFormats;
        std::vector<uint32_t>     multiSampleTypes;   // 0 is always accepted
    };

    CNullRenderSystem();
    static tAdapter DefaultAdapter();

    // Test setters: replace the machine.
    void SetAdapters(std::vector<tAdapter> adapters) { m_adapters = std::move(adapters); }
    std::vector<tAdapter>& Adapters() { return m_adapters; }
    // The next CreateDevice fails with `result`.
    void ScriptCreateFailure(tStatus result) { m_createFailure = result; }

    uint32_t GetAdapterCount() const override { return static_cast<uint32_t>(m_adapters.size()); }
    tStatus  GetAdapterIdentifier(uint32_t adapter, tAdapterIdentifier& identifier) const override;
    uint32_t GetAdapterModeCount(uint32_t adapter) const override;
    tStatus  EnumAdapterModes(uint32_t adapter, uint32_t mode, tDisplayMode& out) const override;
    tStatus  GetAdapterDisplayMode(uint32_t adapter, tDisplayMode& out) const override;
    tStatus  GetDeviceCaps(uint32_t adapter, eDeviceType type, tDeviceCaps& caps) const override;
    tStatus  CheckDeviceType(uint32_t adapter, eDeviceType type, ePixelFormat adapterFormat,
                             ePixelFormat backBufferFormat, bool windowed) const override;
    tStatus  CheckDepthStencilFormat(uint32_t adapter, eDeviceType type, ePixelFormat adapterFormat,
                                     eDepthFormat depthFormat) const override;
    tStatus  CheckDepthStencilMatch(uint32_t adapter, eDeviceType type, ePixelFormat adapterFormat,
                                    ePixelFormat backBufferFormat, eDepthFormat depthFormat) const override;
    tStatus  CheckMultiSampleType(uint32_t adapter, eDeviceType type, ePixelFormat backBufferFormat, bool windowed,
                                  uint32_t multiSampleType) const override;
    tStatus  CreateDevice(uint32_t adapter, eDeviceType type, CPlatformWindow* window, uint32_t behaviourFlags,
                          const tPresentParams& params, std::unique_ptr<CRenderDevice>& device) override;
    // The behaviour flags of the last device made.
    uint32_t GetLastCreateFlags() const { return m_lastCreateFlags; }

private:
    const tDeviceCaps* FindDevice(uint32_t adapter, eDeviceType type) const;

    std::vector<tAdapter> m_adapters;
    tStatus               m_createFailure = STATUS_OK;
    uint32_t              m_lastCreateFlags = 0;
};

// The null system, saying so in the log: used when no display can be had.
std::unique_ptr<CRenderSystem> CreateNullRenderSystem();
