/*
 * Checks how the application enumerates a scripted null render system and chooses its device
 * settings during Create. Machine and Modes build one adapter from the default one, and the
 * fixture's Start installs that adapter before calling Create, since the render system reads
 * m_adapters only then. The tests cover the minimum mode size and mode order, the windowed format,
 * present intervals, depth formats with and without stencil, the preferred, desktop-aspect and
 * forced full-screen choices, and failure when nothing fits. A final test compares
 * SortModeCandidates with std::stable_sort over random candidates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "tests/engine/app/CTestApplication.h"
#include "tests/support/CLogCapture.h"

namespace {

// Starting from DefaultAdapter keeps its devices and depth formats; only the desktop, at 60 Hz,
// and the mode list are replaced.
CNullRenderSystem::tAdapter Machine(ePixelFormat desktopFormat, uint32_t desktopWidth, uint32_t desktopHeight,
                                    std::vector<tDisplayMode> modes)
{
    CNullRenderSystem::tAdapter adapter = CNullRenderSystem::DefaultAdapter();
    adapter.desktop = tDisplayMode{desktopWidth, desktopHeight, 60, desktopFormat};
    adapter.modes   = std::move(modes);
    return adapter;
}

std::vector<tDisplayMode> Modes(std::initializer_list<std::array<uint32_t, 3>> sizes, ePixelFormat format)
{
    std::vector<tDisplayMode> modes;
    for (const auto& s : sizes) {
        // Every size in the list gets the same format; callers append other formats separately.
        modes.push_back(tDisplayMode{s[0], s[1], s[2], format});
    }
    return modes;
}

class DeviceEnumeration : public ::testing::Test
{
protected:
    // The fixture's clock is built first, so it also serves the local applications that some tests
    // create.
    CFakeTime        m_time;
    CLogCapture      m_log;
    CTestApplication m_app;

    tStatus Start(CNullRenderSystem::tAdapter adapter)
    {
        // Any earlier adapters are replaced by exactly this one.
        m_app.m_adapters = {std::move(adapter)};
        return m_app.Create();
    }
    const tDeviceSettings& Settings() const { return m_app.GetDeviceSettings(); }
};

TEST_F(DeviceEnumeration, ListsModesFromTheMinimumSizeInOrder)
{
    // Both 639x480 and 640x479 fall one pixel short of 640x480 in a single dimension, and are
    // expected to be dropped.
    auto modes = Modes({{800, 600, 75}, {639, 480, 60}, {640, 479, 60}, {640, 480, 75}, {640, 480, 60}},
                       PIXELFORMAT_X8R8G8B8);
    modes.push_back(tDisplayMode{640, 480, 60, PIXELFORMAT_R5G6B5});
    ASSERT_EQ(Start(Machine(PIXELFORMAT_X8R8G8B8, 1024, 768, modes)), STATUS_OK);

    const auto& adapters = m_app.GetEnumeration().GetAdapters();
    ASSERT_EQ(adapters.size(), 1u);
    // Both 640x480 X8R8G8B8 modes precede 640x480 R5G6B5 at 60 Hz, so format is compared before
    // refresh. 800x600 comes last by size.
    const std::vector<tDisplayMode> expected = {
        {640, 480, 60, PIXELFORMAT_X8R8G8B8},   // format (22 before 23) before refresh
        {640, 480, 75, PIXELFORMAT_X8R8G8B8},
        {640, 480, 60, PIXELFORMAT_R5G6B5},
        {800, 600, 75, PIXELFORMAT_X8R8G8B8},
    };
    // Four entries remain out of six: only the two undersized modes are gone.
    ASSERT_EQ(adapters[0]->displayModes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(adapters[0]->displayModes[i], expected[i]);
    }
}

TEST_F(DeviceEnumeration, WindowedModeUsesTheDesktopFormat)
{
    const struct
    {
        const char*  name;
        ePixelFormat desktop;
    } cases[] = {{"16-bit desktop", PIXELFORMAT_R5G6B5}, {"32-bit desktop", PIXELFORMAT_X8R8G8B8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a new application, so no settings carry over between the two.
        CTestApplication app;
        auto             modes = Modes({{640, 480, 60}, {1024, 768, 60}}, PIXELFORMAT_X8R8G8B8);
        for (const auto& m : Modes({{640, 480, 60}, {1024, 768, 60}}, PIXELFORMAT_R5G6B5)) {
            modes.push_back(m);
        }
        app.m_adapters = {Machine(c.desktop, 1024, 768, modes)};
        ASSERT_EQ(app.Create(), STATUS_OK);
        const tDeviceSettings::tPart& windowed = app.GetDeviceSettings().windowed;
        ASSERT_NE(windowed.pDeviceCombo, nullptr);
        EXPECT_TRUE(windowed.pDeviceCombo->bWindowed);
        EXPECT_EQ(windowed.pDeviceCombo->adapterFormat, c.desktop);
        // The hardware combination whose back buffer matches wins at once,
        // although A8R8G8B8 is tried first.
        EXPECT_EQ(windowed.pDeviceCombo->backBufferFormat, c.desktop);
        EXPECT_EQ(app.GetBackBufferDesc().format, c.desktop);
    }
}

TEST_F(DeviceEnumeration, PresentIntervalsAndTheirChoice)
{
    auto adapter = CNullRenderSystem::DefaultAdapter();
    // The device offers immediate, one, two and four.
    adapter.devices[0].presentationIntervals =
        PRESENT_INTERVAL_IMMEDIATE | PRESENT_INTERVAL_ONE | PRESENT_INTERVAL_TWO | PRESENT_INTERVAL_FOUR;
    ASSERT_EQ(Start(adapter), STATUS_OK);

    // The windowed list drops two and four and adds the default interval, which the device mask
    // does not contain.
    const std::vector<ePresentInterval> windowed = {PRESENT_INTERVAL_IMMEDIATE, PRESENT_INTERVAL_DEFAULT,
                                                    PRESENT_INTERVAL_ONE};
    const std::vector<ePresentInterval> fullscreen = {PRESENT_INTERVAL_IMMEDIATE, PRESENT_INTERVAL_DEFAULT,
                                                      PRESENT_INTERVAL_ONE, PRESENT_INTERVAL_TWO,
                                                      PRESENT_INTERVAL_FOUR};
    EXPECT_EQ(Settings().windowed.pDeviceCombo->presentIntervals, windowed);
    EXPECT_EQ(Settings().fullscreen.pDeviceCombo->presentIntervals, fullscreen);
    // Windowed picks immediate, while full screen picks the default interval.
    EXPECT_EQ(Settings().windowed.presentInterval, PRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(Settings().fullscreen.presentInterval, PRESENT_INTERVAL_DEFAULT);
}

TEST_F(DeviceEnumeration, DepthFormatsShortOfStencilFollowAsFallBacks)
{
    auto adapter         = CNullRenderSystem::DefaultAdapter();
    // Three of the six formats carry stencil bits: D15S1, D24S8 and D24X4S4.
    adapter.depthFormats = {DEPTH_D16, DEPTH_D15S1, DEPTH_D24X8, DEPTH_D24S8, DEPTH_D24X4S4, DEPTH_D32};
    for (const bool fallBack : {true, false}) {
        SCOPED_TRACE(fallBack);
        CTestApplication app;
        app.m_adapters                                  = {adapter};
        app.GetEnumeration().m_bUsesDepthBuffer         = true;
        app.GetEnumeration().m_iMinStencilBits          = 1;
        app.GetEnumeration().m_bAcceptDepthShortOfStencil = fallBack;
        ASSERT_EQ(app.Create(), STATUS_OK);
        // The stencil formats come first, in the adapter's order. With the fall-back, D16, D24X8
        // and D32 follow in that same order; without it, they are dropped.
        const std::vector<eDepthFormat> expected =
            fallBack ? std::vector<eDepthFormat>{DEPTH_D15S1, DEPTH_D24S8, DEPTH_D24X4S4, DEPTH_D16, DEPTH_D24X8, DEPTH_D32}
                     : std::vector<eDepthFormat>{DEPTH_D15S1, DEPTH_D24S8, DEPTH_D24X4S4};
        EXPECT_EQ(app.GetDeviceSettings().windowed.pDeviceCombo->depthStencilFormats, expected);
        // Either way, the first entry, D15S1, is the one used.
        EXPECT_EQ(app.GetPresentParams().depthStencilFormat, DEPTH_D15S1);
    }
}

TEST_F(DeviceEnumeration, FullscreenModePreferredOrdering)
{
    m_app.m_dwPreferredFullscreenWidth  = 1024;
    m_app.m_dwPreferredFullscreenHeight = 768;
    m_app.m_dwPreferredRefreshRate      = 75;
    ASSERT_EQ(Start(Machine(PIXELFORMAT_X8R8G8B8, 1280, 1024,
                            Modes({{1280, 1024, 75}, {1280, 720, 60}, {640, 480, 75}, {1024, 768, 60},
                                   {1024, 768, 85}, {1024, 768, 75}, {1152, 864, 75}},
                                  PIXELFORMAT_X8R8G8B8))),
              STATUS_OK);
    // 1024x768 appears at 60, 75 and 85 Hz; the exact 75 Hz match is chosen.
    EXPECT_EQ(Settings().fullscreen.displayMode, (tDisplayMode{1024, 768, 75, PIXELFORMAT_X8R8G8B8}));
    EXPECT_EQ(m_app.m_dwDesktopWidth, 1280u);
    // 1024/768 gives the logged aspect of 1.33.
    EXPECT_TRUE(m_log.Contains("Selected best fullscreen mode 1024x768 75Hz AR:1.33"));

    // A mode wider than the preferred width loses to every narrower one,
    // whatever its aspect.
    tModePreference pref;
    pref.iWidth = 1024, pref.iHeight = 768, pref.iRefreshRate = 75;
    // Each candidate holds the mode, its aspect and its scale: 1152/1024 = 1.125. For narrowOdd,
    // the scale is min(640/1024, 400/768) = min(0.625, 0.52) = 0.52.
    const tModeCandidate wideExact{{1152, 864, 75, PIXELFORMAT_X8R8G8B8}, 1152.0f / 864.0f, 1.125f};
    const tModeCandidate narrowOdd{{640, 400, 60, PIXELFORMAT_X8R8G8B8}, 1.6f, 0.52f};
    // Here the comparison acts as "a before b", so it is true one way and false the other way.
    EXPECT_TRUE(CompareModesPreferred(narrowOdd, wideExact, pref));
    EXPECT_FALSE(CompareModesPreferred(wideExact, narrowOdd, pref));
}

TEST_F(DeviceEnumeration, FullscreenModeMatchingTheDesktopAspect)
{
    m_app.m_bMatchDesktopAspect         = true;
    m_app.m_dwPreferredFullscreenWidth  = 1024;
    m_app.m_dwPreferredFullscreenHeight = 768;
    m_app.m_dwPreferredRefreshRate      = 75;
    ASSERT_EQ(Start(Machine(PIXELFORMAT_X8R8G8B8, 1920, 1080,
                            Modes({{1024, 768, 75}, {1280, 720, 60}, {1920, 1080, 60}, {1920, 1080, 100},
                                   {1920, 1080, 72}, {1600, 900, 75}, {800, 600, 75}},
                                  PIXELFORMAT_X8R8G8B8))),
              STATUS_OK);
    // The 1920x1080 desktop size wins over 1600x900 at the exact 75 Hz and over the preferred
    // 1024x768. Among its refreshes, 72 Hz is taken over 60 and 100.
    EXPECT_EQ(Settings().fullscreen.displayMode, (tDisplayMode{1920, 1080, 72, PIXELFORMAT_X8R8G8B8}));
}

TEST_F(DeviceEnumeration, ForcedFullscreenMode)
{
    const struct
    {
        const char*  name;
        uint32_t     width, height, refresh;
        tDisplayMode expected;
        bool         logged;
    } cases[] = {
        {"exact", 800, 600, 60, {800, 600, 60, PIXELFORMAT_X8R8G8B8}, true},
        {"size only: highest refresh", 800, 600, 70, {800, 600, 85, PIXELFORMAT_X8R8G8B8}, true},
        {"missing size: the selection stays", 720, 400, 60, {1024, 768, 75, PIXELFORMAT_X8R8G8B8}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The local capture lets each case check its own log line.
        CLogCapture      log;
        CTestApplication app;
        // The preferred size gives the usual selection of 1024x768 at 75 Hz, which is the only
        // refresh at that size.
        app.m_dwPreferredFullscreenWidth  = 1024;
        app.m_dwPreferredFullscreenHeight = 768;
        app.m_dwForcedFullscreenWidth     = c.width;
        app.m_dwForcedFullscreenHeight    = c.height;
        app.m_dwForcedRefreshRate         = c.refresh;
        // Starting full screen makes the back buffer width reflect the chosen full-screen mode.
        app.m_bStartFullscreen            = true;
        app.m_adapters = {Machine(PIXELFORMAT_X8R8G8B8, 1024, 768,
                                  Modes({{800, 600, 60}, {800, 600, 85}, {800, 600, 75}, {1024, 768, 75}},
                                        PIXELFORMAT_X8R8G8B8))};
        ASSERT_EQ(app.Create(), STATUS_OK);
        EXPECT_EQ(app.GetDeviceSettings().fullscreen.displayMode, c.expected);
        EXPECT_EQ(log.Contains("Forcedly set fullscreen mode"), c.logged);
        EXPECT_FALSE(app.IsWindowed());
        EXPECT_EQ(app.GetBackBufferDesc().width, c.expected.width);
    }
}

TEST_F(DeviceEnumeration, NoCompatibleDeviceFailsTheStart)
{
    auto adapter = CNullRenderSystem::DefaultAdapter();
    // A lone 320x240 mode is below the minimum, so the adapter has nothing to offer.
    adapter.modes = Modes({{320, 240, 60}}, PIXELFORMAT_X8R8G8B8);   // nothing from 640x480 up
    EXPECT_EQ(Start(adapter), ERR_NOCOMPATIBLEDEVICES);
    EXPECT_TRUE(m_log.Contains("Could not find any compatible Direct3D"));
    EXPECT_TRUE(m_log.Contains("This program will now exit."));
    // The failed start never reaches InitOnce.
    EXPECT_EQ(m_app.Count("InitOnce"), 0);
    // Run after a failed start ends with code 1.
    EXPECT_EQ(m_app.Run(), 1);
}

TEST(ModeSort, GivesTheComparisonOrderAndSurvivesIntransitiveInput)
{
    // The fixed seed makes every run draw the same candidates.
    std::mt19937    random(7);
    tModePreference pref;
    pref.iWidth = 1024, pref.iHeight = 768, pref.iRefreshRate = 75;
    pref.iDesktopWidth = 1280, pref.iDesktopHeight = 800;
    const uint32_t widths[]  = {640, 800, 1024, 1152, 1280, 1440, 1600};
    const uint32_t heights[] = {480, 600, 720, 768, 800, 864, 900, 960, 1024};
    for (int round = 0; round < 50; ++round) {
        std::vector<tModeCandidate> candidates;
        for (int i = 0; i < 40; ++i) {
            tModeCandidate c;
            // The refresh is 50, 60, 70 or 80, because % binds before *.
            c.mode    = tDisplayMode{widths[random() % 7], heights[random() % 9], static_cast<uint32_t>(50 + random() % 4 * 10),
                                  PIXELFORMAT_X8R8G8B8};
            // Aspects jittered around the 0.1 and 0.001 tolerances make the
            // desktop-aspect comparison disagree with itself.
            c.fAspect = 1.6f + (static_cast<float>(random() % 400) - 200.0f) * 0.0009f;
            // The scale follows the same rule as the hand-made candidates: for 1280x720, it is
            // min(1.25, 0.9375) = 0.9375.
            c.fScale  = std::min(c.mode.width / 1024.0f, c.mode.height / 768.0f);
            candidates.push_back(c);
        }
        for (const bool desktop : {false, true}) {
            std::vector<tModeCandidate> sorted = candidates;
            // With the desktop flag, only the returned count is checked, since the comparison may
            // be intransitive.
            SortModeCandidates(sorted, desktop, pref);
            ASSERT_EQ(sorted.size(), candidates.size());
            if (!desktop) {
                // The preferred ordering is consistent: the result is the
                // standard stable sort's.
                std::vector<tModeCandidate> reference = candidates;
                // A stable sort keeps equal candidates in their input order, so an
                // element-by-element comparison must match exactly.
                std::stable_sort(reference.begin(), reference.end(),
                                 [&](const auto& a, const auto& b) { return CompareModesPreferred(a, b, pref); });
                for (size_t i = 0; i < sorted.size(); ++i) {
                    EXPECT_EQ(sorted[i].mode, reference[i].mode);
                    EXPECT_EQ(sorted[i].fAspect, reference[i].fAspect);
                }
            }
        }
    }
}

}  // namespace
