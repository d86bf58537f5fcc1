/*
 * Builds a tree of adapters, device types and device combinations from the render system's
 * answers, and sorts full-screen mode candidates for selection. Enumerate walks each adapter's
 * display modes, then EnumerateDevices tries each device type, and EnumerateDeviceCombos tries
 * each adapter format, back-buffer format and windowed flag, filling each combination's depth,
 * multisample, vertex-processing and present-interval lists. A combination, device or adapter with
 * an empty required list is dropped, so every listed entry has something to choose. The filter
 * fields must be set before Enumerate runs. The two comparisons and the merge sort at the end
 * order tModeCandidate lists against a tModePreference.
 */
#include "engine/app/CDeviceEnumeration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Linear search; the format lists it is used on hold at most a handful of entries.
bool Contains(const std::vector<ePixelFormat>& list, ePixelFormat format)
{
    return std::find(list.begin(), list.end(), format) != list.end();
}

// Ascending by width, height, format (as signed numbers), refresh rate.
bool ModeLess(const tDisplayMode& a, const tDisplayMode& b)
{
    if (a.width != b.width) {
        return a.width < b.width;
    }
    if (a.height != b.height) {
        return a.height < b.height;
    }
    if (a.format != b.format) {
        return static_cast<int32_t>(a.format) < static_cast<int32_t>(b.format);
    }
    return a.refreshRate < b.refreshRate;
}

// Table order becomes the order of combinations within each adapter format, so earlier formats are
// offered first.
const ePixelFormat kBackBufferFormats[] = {
    PIXELFORMAT_A8R8G8B8, PIXELFORMAT_X8R8G8B8, PIXELFORMAT_R5G6B5, PIXELFORMAT_A1R5G5B5, PIXELFORMAT_X1R5G5B5,
};

// A combination's depth list follows this table's order, within each of the two passes of
// BuildDepthStencilFormatList.
const eDepthFormat kDepthFormats[] = {
    DEPTH_D16, DEPTH_D15S1, DEPTH_D24X8, DEPTH_D24S8, DEPTH_D24X4S4, DEPTH_D32,
};

// Devices are listed in this order, so a hardware device, when offered, comes before software and
// reference ones.
const eDeviceType kDeviceTypes[] = {DEVTYPE_HARDWARE, DEVTYPE_SOFTWARE, DEVTYPE_REFERENCE};

const ePresentInterval kPresentIntervals[] = {
    PRESENT_INTERVAL_IMMEDIATE, PRESENT_INTERVAL_DEFAULT, PRESENT_INTERVAL_ONE,
    PRESENT_INTERVAL_TWO,       PRESENT_INTERVAL_THREE,   PRESENT_INTERVAL_FOUR,
};

// Multisample types 0 through 16 inclusive are probed, so each combination costs 17 checks.
constexpr uint32_t kMaxMultiSampleType = 16;

// The difference is taken on signed ints, so a smaller first argument gives a positive result
// instead of wrapping, e.g. AbsDiff(60, 75) is 15.
int AbsDiff(uint32_t a, uint32_t b)
{
    return std::abs(static_cast<int>(a) - static_cast<int>(b));
}

}  // namespace

tStatus CDeviceEnumeration::Enumerate()
{
    if (!m_pRenderSystem) {
        return STATUS_FAIL;
    }
    // Clearing destroys the previous entries, so any tDeviceSettings still pointing into them is
    // left dangling.
    m_adapters.clear();
    m_allowedAdapterFormats = {PIXELFORMAT_X8R8G8B8, PIXELFORMAT_A8R8G8B8, PIXELFORMAT_R5G6B5,
                               PIXELFORMAT_X1R5G5B5, PIXELFORMAT_A1R5G5B5};

    const uint32_t adapterCount = m_pRenderSystem->GetAdapterCount();
    for (uint32_t ordinal = 0; ordinal < adapterCount; ++ordinal) {
        auto adapter             = std::make_unique<tAdapterInfo>();
        adapter->iAdapterOrdinal = ordinal;
        m_pRenderSystem->GetAdapterIdentifier(ordinal, adapter->identifier);

        std::vector<ePixelFormat> adapterFormats;
        const uint32_t            modeCount = m_pRenderSystem->GetAdapterModeCount(ordinal);
        // The allowed format is the outer loop, so modes are gathered format by format and
        // adapterFormats ends up in this list's order, not in the order the adapter reports them.
        for (const ePixelFormat allowed : m_allowedAdapterFormats) {
            for (uint32_t m = 0; m < modeCount; ++m) {
                tDisplayMode mode;
                // A mode the system fails to report is skipped rather than ending the enumeration.
                if (StatusFailed(m_pRenderSystem->EnumAdapterModes(ordinal, m, mode))) {
                    continue;
                }
                // A mode is kept only on the pass whose allowed format it matches, so each mode
                // appears once. With the defaults, 320x240 or any mode with under 5 bits per
                // colour channel is dropped.
                if (mode.width < m_iMinFullscreenWidth || mode.height < m_iMinFullscreenHeight ||
                    ColorChannelBits(mode.format) < m_iMinColorChannelBits || mode.format != allowed) {
                    continue;
                }
                adapter->displayModes.push_back(mode);
                if (!Contains(adapterFormats, mode.format)) {
                    adapterFormats.push_back(mode.format);
                }
            }
        }
        // Stable, so modes equal under ModeLess keep the order the adapter reported them in.
        std::stable_sort(adapter->displayModes.begin(), adapter->displayModes.end(), ModeLess);

        // A failure here returns at once, leaving m_adapters holding only the adapters finished so
        // far.
        const tStatus status = EnumerateDevices(*adapter, adapterFormats);
        if (StatusFailed(status)) {
            return status;
        }
        // An adapter with no usable device is not listed, which keeps deviceInfos non-empty for
        // every listed adapter.
        if (!adapter->deviceInfos.empty()) {
            m_adapters.push_back(std::move(adapter));
        }
    }
    return STATUS_OK;
}

tStatus CDeviceEnumeration::EnumerateDevices(tAdapterInfo& adapter, const std::vector<ePixelFormat>& adapterFormats)
{
    for (const eDeviceType type : kDeviceTypes) {
        auto device             = std::make_unique<tDeviceInfo>();
        device->iAdapterOrdinal = adapter.iAdapterOrdinal;
        device->eDevType        = type;
        // A device type the system does not offer is simply not listed.
        if (StatusFailed(m_pRenderSystem->GetDeviceCaps(adapter.iAdapterOrdinal, type, device->caps))) {
            continue;
        }
        // The caps filled in by GetDeviceCaps above are read later by the vertex-processing and
        // present-interval lists.
        const tStatus status = EnumerateDeviceCombos(*device, adapterFormats);
        if (StatusFailed(status)) {
            return status;
        }
        // A device with no working combination is discarded.
        if (!device->combinations.empty()) {
            adapter.deviceInfos.push_back(std::move(device));
        }
    }
    return STATUS_OK;
}

tStatus CDeviceEnumeration::EnumerateDeviceCombos(tDeviceInfo& device, const std::vector<ePixelFormat>& adapterFormats)
{
    // Combinations come out ordered by adapter format, then back-buffer format, then full screen
    // before windowed.
    for (const ePixelFormat adapterFormat : adapterFormats) {
        for (const ePixelFormat backBufferFormat : kBackBufferFormats) {
            // With the default minimum of 0, every back-buffer format passes this test.
            if (AlphaChannelBits(backBufferFormat) < m_iMinAlphaChannelBits) {
                continue;
            }
            for (const bool windowed : {false, true}) {
                // Setting both m_bRequiresWindowed and m_bRequiresFullscreen skips both modes and
                // leaves the device with no combinations.
                if ((!windowed && m_bRequiresWindowed) || (windowed && m_bRequiresFullscreen)) {
                    continue;
                }
                if (StatusFailed(m_pRenderSystem->CheckDeviceType(device.iAdapterOrdinal, device.eDevType,
                                                                  adapterFormat, backBufferFormat, windowed))) {
                    continue;
                }
                auto combo              = std::make_unique<tDeviceCombination>();
                combo->iAdapterOrdinal  = device.iAdapterOrdinal;
                combo->eDevType         = device.eDevType;
                combo->adapterFormat    = adapterFormat;
                combo->backBufferFormat = backBufferFormat;
                combo->bWindowed        = windowed;
                // Without a depth buffer the depth list stays empty and is not treated as a
                // failure.
                if (m_bUsesDepthBuffer) {
                    BuildDepthStencilFormatList(*combo);
                    if (combo->depthStencilFormats.empty()) {
                        continue;
                    }
                }
                // Type 0 is probed as well, so an empty list means the render system refused even
                // the non-multisampled case, and the combination is dropped.
                BuildMultiSampleTypeList(*combo);
                if (combo->multiSampleTypes.empty()) {
                    continue;
                }
                BuildVertexProcessingList(device, *combo);
                if (combo->vertexProcessings.empty()) {
                    continue;
                }
                // This list can be empty without dropping the combination, although DEFAULT is
                // always added.
                BuildPresentIntervalList(device, *combo);
                device.combinations.push_back(std::move(combo));
            }
        }
    }
    return STATUS_OK;
}

void CDeviceEnumeration::BuildDepthStencilFormatList(tDeviceCombination& combo) const
{
    // A format is usable when it has enough depth bits, the adapter format supports it, and it
    // matches the back buffer; the stencil requirement is checked separately by the caller.
    auto usable = [&](eDepthFormat format) {
        return DepthBits(format) >= m_iMinDepthBits &&
               StatusSucceeded(m_pRenderSystem->CheckDepthStencilFormat(combo.iAdapterOrdinal, combo.eDevType,
                                                                        combo.adapterFormat, format)) &&
               StatusSucceeded(m_pRenderSystem->CheckDepthStencilMatch(combo.iAdapterOrdinal, combo.eDevType,
                                                                       combo.adapterFormat,
                                                                       combo.backBufferFormat, format));
    };
    // First pass: usable formats that also meet the stencil minimum, in table order.
    for (const eDepthFormat format : kDepthFormats) {
        if (StencilBits(format) >= m_iMinStencilBits && usable(format)) {
            combo.depthStencilFormats.push_back(format);
        }
    }
    // Formats short of the wanted stencil follow as fall-backs.
    if (m_bAcceptDepthShortOfStencil && m_iMinStencilBits > 0) {
        // Second pass, run only when stencil bits were asked for: every remaining usable format is
        // appended in table order, so stencil-satisfying formats always come first.
        for (const eDepthFormat format : kDepthFormats) {
            const auto& list = combo.depthStencilFormats;
            if (std::find(list.begin(), list.end(), format) == list.end() && usable(format)) {
                combo.depthStencilFormats.push_back(format);
            }
        }
    }
}

void CDeviceEnumeration::BuildMultiSampleTypeList(tDeviceCombination& combo) const
{
    // Each type that passes is appended, so the list is ascending.
    for (uint32_t type = 0; type <= kMaxMultiSampleType; ++type) {
        if (StatusSucceeded(m_pRenderSystem->CheckMultiSampleType(combo.iAdapterOrdinal, combo.eDevType,
                                                                  combo.backBufferFormat, combo.bWindowed, type))) {
            combo.multiSampleTypes.push_back(type);
        }
    }
}

void CDeviceEnumeration::BuildVertexProcessingList(const tDeviceInfo& device, tDeviceCombination& combo) const
{
    auto add = [&](eVertexProcessing kind) {
        // An empty m_confirmDevice accepts every kind; otherwise the callback vetoes kinds per
        // caps and back-buffer format.
        if (!m_confirmDevice || m_confirmDevice(device.caps, kind, combo.backBufferFormat)) {
            combo.vertexProcessings.push_back(kind);
        }
    };
    // The order runs pure hardware, hardware, mixed, software, and since settings take the first
    // entry, the strongest kind the caps and callback allow is the one chosen.
    if (device.caps.bHardwareTransformAndLight) {
        if (device.caps.bPureDevice) {
            add(VP_PUREHARDWARE);
        }
        add(VP_HARDWARE);
        if (m_bUsesMixedVertexProcessing) {
            add(VP_MIXED);
        }
    }
    // Software processing is offered on every device, though the callback can still reject it.
    add(VP_SOFTWARE);
}

void CDeviceEnumeration::BuildPresentIntervalList(const tDeviceInfo& device, tDeviceCombination& combo) const
{
    for (const ePresentInterval interval : kPresentIntervals) {
        // Windowed combinations never offer intervals two to four.
        if (combo.bWindowed && (interval == PRESENT_INTERVAL_TWO || interval == PRESENT_INTERVAL_THREE ||
                                interval == PRESENT_INTERVAL_FOUR)) {
            continue;
        }
        // DEFAULT is added unconditionally; every other interval needs its bit set in the caps
        // mask, IMMEDIATE included.
        if (interval == PRESENT_INTERVAL_DEFAULT || (device.caps.presentationIntervals & interval) != 0) {
            combo.presentIntervals.push_back(interval);
        }
    }
}

bool CompareModesPreferred(const tModeCandidate& a, const tModeCandidate& b, const tModePreference& pref)
{
    // Modes no wider than the preferred width come first. With 800x600 preferred, 640x480 and
    // 800x600 both fit and precede 1024x768.
    const bool aFits = a.mode.width <= pref.iWidth;
    const bool bFits = b.mode.width <= pref.iWidth;
    if (aFits != bFits) {
        return aFits;
    }
    // Aspect is compared exactly. 640x480 and 800x600 both have aspect 1.333 and tie here, and the
    // width test below puts 800x600 first (difference 0 against 160).
    const float preferredAspect = static_cast<float>(pref.iWidth) / static_cast<float>(pref.iHeight);
    const float da              = std::fabs(a.fAspect - preferredAspect);
    const float db              = std::fabs(b.fAspect - preferredAspect);
    if (da != db) {
        return da < db;
    }
    const int wa = AbsDiff(a.mode.width, pref.iWidth);
    const int wb = AbsDiff(b.mode.width, pref.iWidth);
    if (wa != wb) {
        return wa < wb;
    }
    return AbsDiff(a.mode.refreshRate, pref.iRefreshRate) < AbsDiff(b.mode.refreshRate, pref.iRefreshRate);
}

bool CompareModesDesktopAspect(const tModeCandidate& a, const tModeCandidate& b, const tModePreference& pref)
{
    // A zero desktop height yields an infinite or NaN aspect, and the comparisons below then do
    // not separate the candidates.
    const float desktopAspect =
        static_cast<float>(pref.iDesktopWidth) / static_cast<float>(pref.iDesktopHeight);
    const float da = std::fabs(a.fAspect - desktopAspect);
    const float db = std::fabs(b.fAspect - desktopAspect);
    // Within 0.1 counts as matching the desktop. Against 1024x768 (1.333), 1280x1024 (1.25,
    // difference 0.083) matches, while 1280x720 (1.778) does not and sorts after it.
    if (da < 0.1f && db > 0.1f) {
        return true;
    }
    if (da > 0.1f && db < 0.1f) {
        return false;
    }
    // The size checks apply only to differing sizes, so two refresh rates of one size fall through
    // to the refresh comparison.
    if (a.mode.width != b.mode.width || a.mode.height != b.mode.height) {
        auto is = [](const tModeCandidate& c, uint32_t w, uint32_t h) {
            return c.mode.width == w && c.mode.height == h;
        };
        const bool aPreferred = is(a, pref.iWidth, pref.iHeight), bPreferred = is(b, pref.iWidth, pref.iHeight);
        if (aPreferred != bPreferred) {
            return aPreferred;
        }
        const bool aDesktop = is(a, pref.iDesktopWidth, pref.iDesktopHeight);
        const bool bDesktop = is(b, pref.iDesktopWidth, pref.iDesktopHeight);
        if (aDesktop != bDesktop) {
            return aDesktop;
        }
    }
    // Differences within 0.001 count as equal, which makes this test non-transitive across chains
    // of near-equal candidates.
    if (std::fabs(da - db) > 0.001f) {
        return da < db;
    }
    // With 800x600 preferred, 640x480 (0.8) against 800x600 (1.0) keeps the larger, while 1024x768
    // (1.28) against 800x600 picks the smaller. Either way 800x600 wins.
    if (std::fabs(a.fScale - b.fScale) > 0.001f) {
        // Past the preferred size the smaller mode is better; within it the
        // larger one: the largest mode that fits wins.
        if (a.fScale > 1.001f || b.fScale > 1.001f) {
            return a.fScale < b.fScale;
        }
        return a.fScale > b.fScale;
    }
    return AbsDiff(a.mode.refreshRate, pref.iRefreshRate) < AbsDiff(b.mode.refreshRate, pref.iRefreshRate);
}

void SortModeCandidates(std::vector<tModeCandidate>& candidates, bool matchDesktopAspect,
                        const tModePreference& pref)
{
    // The flag is read on every comparison, so one call sorts the whole list under a single
    // ordering.
    auto less = [&](const tModeCandidate& a, const tModeCandidate& b) {
        return matchDesktopAspect ? CompareModesDesktopAspect(a, b, pref) : CompareModesPreferred(a, b, pref);
    };
    // Bottom-up merge sort. Each merge takes from the right run only when
    // its head is strictly less, so equal candidates keep list order; the
    // loops are bounded by the run sizes alone, never by the comparison.
    std::vector<tModeCandidate> buffer(candidates.size());
    const size_t                n = candidates.size();
    // The pass widths are 1, 2, 4 and so on; for n = 5 there are three passes, and in the first
    // pass element 4 has no partner and is copied over unchanged. Lists of 0 or 1 elements skip
    // the loop untouched.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t left = 0; left < n; left += 2 * width) {
            const size_t mid   = std::min(left + width, n);
            const size_t right = std::min(left + 2 * width, n);
            size_t       i = left, j = mid, out = left;
            while (i < mid && j < right) {
                buffer[out++] = less(candidates[j], candidates[i]) ? candidates[j++] : candidates[i++];
            }
            while (i < mid) {
                buffer[out++] = candidates[i++];
            }
            while (j < right) {
                buffer[out++] = candidates[j++];
            }
        }
        // Each pass writes every index of buffer, so after the swap candidates holds the full
        // merged pass, and the stale contents now in buffer are overwritten on the next pass.
        candidates.swap(buffer);
    }
}
