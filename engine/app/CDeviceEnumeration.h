#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/platform/render/CRenderDevice.h"

enum eVertexProcessing : uint32_t
{
    VP_SOFTWARE     = 0,
    VP_MIXED        = 1,
    VP_HARDWARE     = 2,
    VP_PUREHARDWARE = 3,
};

// One way to run a device: adapter format, back-buffer format and windowed
// or full screen, with the choices that passed the render system's checks.
// The settings take the first entry of each list.
struct tDeviceCombination
{
    uint32_t                      iAdapterOrdinal = 0;
    eDeviceType                   eDevType = DEVTYPE_HARDWARE;
    ePixelFormat                  adapterFormat = PIXELFORMAT_UNKNOWN;
    ePixelFormat                  backBufferFormat = PIXELFORMAT_UNKNOWN;
    bool                          bWindowed = false;
    std::vector<eDepthFormat>     depthStencilFormats;
    std::vector<uint32_t>         multiSampleTypes;
    std::vector<eVertexProcessing> vertexProcessings;
    std::vector<ePresentInterval> presentIntervals;
};

struct tDeviceInfo
{
    uint32_t    iAdapterOrdinal = 0;
    eDeviceType eDevType = DEVTYPE_HARDWARE;
    tDeviceCaps caps;
    std::vector<std::unique_ptr<tDeviceCombination>> combinations;   // never empty once listed
};

struct tAdapterInfo
{
    uint32_t                 iAdapterOrdinal = 0;
    tAdapterIdentifier       identifier;
    std::vector<tDisplayMode> displayModes;   // ascending: width, height, format, refresh
    std::vector<std::unique_ptr<tDeviceInfo>> deviceInfos;   // never empty once listed
};

// Lists every adapter with its display modes, device types and the
// combinations that pass the filters below. The lists own their entries;
// tDeviceSettings points into them, so the enumeration outlives the
// settings that use it and is run once.
class CDeviceEnumeration
{
public:
    using tConfirmDevice = std::function<bool(const tDeviceCaps&, eVertexProcessing, ePixelFormat backBufferFormat)>;

    // STATUS_FAIL without a render system. Success does not promise a
    // non-empty list.
    tStatus Enumerate();

    const std::vector<std::unique_ptr<tAdapterInfo>>& GetAdapters() const { return m_adapters; }

    // Not owned; set before Enumerate.
    CRenderSystem* m_pRenderSystem = nullptr;
    // May be empty: every vertex-processing kind is then accepted.
    tConfirmDevice m_confirmDevice;

    // Filters, read by Enumerate.
    uint32_t m_iMinFullscreenWidth  = 640;
    uint32_t m_iMinFullscreenHeight = 480;
    uint32_t m_iMinColorChannelBits = 5;
    uint32_t m_iMinAlphaChannelBits = 0;
    uint32_t m_iMinDepthBits        = 15;
    uint32_t m_iMinStencilBits      = 0;
    bool     m_bUsesDepthBuffer     = false;
    bool     m_bAcceptDepthShortOfStencil = true;
    bool     m_bUsesMixedVertexProcessing = false;
    bool     m_bRequiresWindowed    = false;
    bool     m_bRequiresFullscreen  = false;

private:
    std::vector<std::unique_ptr<tAdapterInfo>> m_adapters;
    std::vector<ePixelFormat>                  m_allowedAdapterFormats;

    tStatus EnumerateDevices(tAdapterInfo& adapter, const std::vector<ePixelFormat>& adapterFormats);
    tStatus EnumerateDeviceCombos(tDeviceInfo& device, const std::vector<ePixelFormat>& adapterFormats);
    void    BuildDepthStencilFormatList(tDeviceCombination& combo) const;
    void    BuildMultiSampleTypeList(tDeviceCombination& combo) const;
    void    BuildVertexProcessingList(const tDeviceInfo& device, tDeviceCombination& combo) const;
    void    BuildPresentIntervalList(const tDeviceInfo& device, tDeviceCombination& combo) const;
};

// The chosen windowed and full-screen settings and which of them is in use.
// The pointers lead into the application's CDeviceEnumeration.
struct tDeviceSettings
{
    struct tPart
    {
        const tAdapterInfo*       pAdapterInfo = nullptr;
        const tDeviceInfo*        pDeviceInfo = nullptr;
        const tDeviceCombination* pDeviceCombo = nullptr;
        tDisplayMode              displayMode;
        eDepthFormat              depthStencilFormat = DEPTH_NONE;
        uint32_t                  multiSampleType = 0;
        eVertexProcessing         vertexProcessing = VP_SOFTWARE;
        ePresentInterval          presentInterval = PRESENT_INTERVAL_DEFAULT;
    };

    bool     bWindowed = true;
    tPart    windowed;
    uint32_t iWindowedWidth = 0, iWindowedHeight = 0;   // client size
    tPart    fullscreen;

    const tPart& Current() const { return bWindowed ? windowed : fullscreen; }
    tPart&       Current()       { return bWindowed ? windowed : fullscreen; }
};

// A candidate full-screen mode of the selection, with its sort keys.
struct tModeCandidate
{
    tDisplayMode mode;
    float        fAspect = 0.0f;   // width / height
    float        fScale = 0.0f;    // min(width / preferred width, height / preferred height)
};

// What the two full-screen orderings compare against.
struct tModePreference
{
    uint32_t iWidth = 800, iHeight = 600, iRefreshRate = 75;
    uint32_t iDesktopWidth = 1024, iDesktopHeight = 768;
};

// True when a comes before b. Both may disagree with themselves on a chain
// of near-equal candidates (their tolerances are not transitive), so sort
// with SortModeCandidates only.
bool CompareModesPreferred(const tModeCandidate& a, const tModeCandidate& b, const tModePreference& pref);
bool CompareModesDesktopAspect(const tModeCandidate& a, const tModeCandidate& b, const tModePreference& pref);

// A stable merge sort: whatever the comparison answers it ends and touches
// nothing out of range, and on a consistent comparison it gives its order
// with ties in list order.
void SortModeCandidates(std::vector<tModeCandidate>& candidates, bool matchDesktopAspect,
                        const tModePreference& pref);
