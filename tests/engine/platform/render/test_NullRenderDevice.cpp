/*
 * Exercises the null render device and null render system through their scripting hooks: each test
 * scripts a failure or a machine, drives the public calls in the order the engine makes them, and
 * checks both the returned status codes and the counters the device keeps. The fixture builds one
 * device per test from SmallBackBuffer(), with a log capture alive around it. The vertex-size
 * table and the system tests need no device and use plain TEST.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/render/CNullRenderDevice.h"
#include "tests/engine/platform/render/RenderTestDevice.h"
#include "tests/support/CLogCapture.h"

// What only the null device does: scripted failures, its scripted machine,
// and its call log.
class NullRenderDevice : public ::testing::Test
{
protected:
    // Declared before m_device so the capture exists while the device is built and is destroyed
    // only after it, since members are constructed in declaration order and destroyed in reverse.
    CLogCapture       m_log;
    // Starts at SmallBackBuffer()'s default size, which the reset-failure test reads back as width
    // 64.
    CNullRenderDevice m_device{SmallBackBuffer()};
};

// The application's loop: Present fails, the device reports lost until the
// system lets it be reset, and a reset brings it back.
TEST_F(NullRenderDevice, LostDeviceComesBackThroughReset)
{
    EXPECT_EQ(m_device.TestCooperativeLevel(), STATUS_OK);
    m_device.ScriptDeviceLost();
    EXPECT_EQ(m_device.Present(), STATUS_DEVICELOST);
    EXPECT_EQ(m_device.TestCooperativeLevel(), STATUS_DEVICELOST);
    EXPECT_EQ(m_device.Reset(SmallBackBuffer()), STATUS_DEVICELOST);   // too early
    m_device.ScriptDeviceResettable();
    EXPECT_EQ(m_device.TestCooperativeLevel(), STATUS_DEVICENOTRESET);
    // While resettable, Present still answers DEVICELOST; only TestCooperativeLevel tells the two
    // states apart.
    EXPECT_EQ(m_device.Present(), STATUS_DEVICELOST);
    // Resetting to 80 by 60 also changes the back buffer width checked below.
    ASSERT_EQ(m_device.Reset(SmallBackBuffer(80, 60)), STATUS_OK);
    EXPECT_EQ(m_device.TestCooperativeLevel(), STATUS_OK);
    EXPECT_EQ(m_device.Present(), STATUS_OK);
    EXPECT_EQ(m_device.GetBackBufferDesc().width, 80u);
    // Two Reset calls were made above, the refused one included, and the count reads 2.
    EXPECT_EQ(m_device.GetResetCount(), 2);
    // The whole lost-and-reset sequence leaves the violation count at zero.
    EXPECT_EQ(m_device.GetViolationCount(), 0);
}

TEST_F(NullRenderDevice, ScriptedPresentAndResetFailures)
{
    // The two scripted failures apply to the next two Present calls only; the third succeeds, and
    // all three are counted, which gives the present count of 3.
    m_device.ScriptPresentFailures(2, STATUS_FAIL);
    EXPECT_EQ(m_device.Present(), STATUS_FAIL);
    EXPECT_EQ(m_device.Present(), STATUS_FAIL);
    EXPECT_EQ(m_device.Present(), STATUS_OK);
    EXPECT_EQ(m_device.TestCooperativeLevel(), STATUS_OK);   // a failed Present alone loses nothing
    EXPECT_EQ(m_device.GetPresentCount(), 3);

    // A scripted reset failure applies to one Reset call: the first returns the scripted status
    // and keeps the 64-wide back buffer, the second succeeds.
    m_device.ScriptResetFailure(STATUS_OUTOFVIDEOMEMORY);
    EXPECT_EQ(m_device.Reset(SmallBackBuffer(32, 32)), STATUS_OUTOFVIDEOMEMORY);
    EXPECT_EQ(m_device.GetBackBufferDesc().width, 64u);   // the old back buffer stays
    EXPECT_EQ(m_device.Reset(SmallBackBuffer(32, 32)), STATUS_OK);
}

TEST_F(NullRenderDevice, OutOfVideoMemoryForTheScriptedCount)
{
    // The count of 2 is shared across resource kinds: the texture and the vertex buffer each use
    // one, so the third creation succeeds.
    m_device.ScriptOutOfVideoMemory(2);
    std::unique_ptr<CRenderTexture> texture;
    std::unique_ptr<CVertexBuffer>  buffer;
    EXPECT_EQ(m_device.CreateTexture(16, 16, 1, 0, PIXELFORMAT_A8R8G8B8, POOL_MANAGED, texture),
              STATUS_OUTOFVIDEOMEMORY);
    // A failed creation leaves the output pointer empty.
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(m_device.CreateVertexBuffer(64, 0, 0, POOL_MANAGED, buffer), STATUS_OUTOFVIDEOMEMORY);
    EXPECT_EQ(m_device.CreateTexture(16, 16, 1, 0, PIXELFORMAT_A8R8G8B8, POOL_MANAGED, texture), STATUS_OK);
    EXPECT_NE(texture, nullptr);
    EXPECT_EQ(m_device.GetViolationCount(), 0);
}

// Code that reads a buffer after discarding it works by luck on real
// hardware; here it reads garbage.
TEST_F(NullRenderDevice, DiscardForgetsTheOldContents)
{
    std::unique_ptr<CVertexBuffer> buffer;
    ASSERT_EQ(m_device.CreateVertexBuffer(16, USAGE_DYNAMIC, 0, POOL_DEFAULT, buffer), STATUS_OK);
    void* data = nullptr;
    // The plain lock lets the test write all 16 bytes the buffer was created with.
    buffer->Lock(0, 0, data, 0);
    std::memset(data, 0, 16);
    buffer->Unlock();
    // A LOCK_DISCARD lock hands back memory filled with 0xCD, so byte 5 no longer holds the zero
    // written before.
    buffer->Lock(0, 0, data, LOCK_DISCARD);
    EXPECT_EQ(static_cast<uint8_t*>(data)[5], 0xCD);
    buffer->Unlock();
}

TEST_F(NullRenderDevice, CallLogKeepsEveryCallInOrder)
{
    // Logging is off until enabled; each call made after this is recorded in order, and Describe()
    // gives its text form.
    m_device.EnableCallLog(true);
    m_device.BeginScene();
    m_device.Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    m_device.SetTextureStageState(0, TSS_COLOROP, TOP_MULTIPLYADD);
    m_device.SetRenderState(RS_TEXTUREFACTOR, 0x80FF8000u);
    m_device.SetVertexFormat(0x152);
    m_device.EndScene();
    m_device.Present();
    std::vector<std::string> lines;
    for (const tRenderCall& call : m_device.GetCallLog()) {
        lines.push_back(call.Describe());
    }
    // Describe prints the clear colour and the vertex format in hex but render-state values in
    // decimal: 0x80FF8000 appears as 2164228096, the texture op as 25 and CLEAR_TARGET as 1.
    const std::vector<std::string> expected = {
        "BeginScene", "Clear 1 0xff000000 1 0", "SetTextureStageState 0 COLOROP 25",
        "SetRenderState TEXTUREFACTOR 2164228096", "SetVertexFormat 0x152", "EndScene", "Present"};
    EXPECT_EQ(lines, expected);
    // With the log cleared and disabled, the Present below must leave it empty.
    m_device.ClearCallLog();
    m_device.EnableCallLog(false);
    m_device.Present();
    EXPECT_TRUE(m_device.GetCallLog().empty());
}

TEST(VertexFormats, SizesOfTheFormatsTheEngineDraws)
{
    // Each size adds the parts present: position 12 bytes, normal 12, diffuse 4, point size 4,
    // each texture set 8, and a pretransformed position 16. For 0x152 that is 12 + 12 + 4 + 8 =
    // 36; three texture sets give 0.
    const struct { uint32_t fvf; uint32_t size; } cases[] = {
        {FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1, 36},   // 0x152, batches and custom meshes
        {FVF_XYZ | FVF_DIFFUSE | FVF_TEX2, 32},                // 0x242
        {FVF_XYZ | FVF_DIFFUSE, 16},                           // 0x42, overlay lines
        {FVF_XYZ | FVF_PSIZE | FVF_DIFFUSE, 20},               // 0x62, overlay points
        {FVF_XYZ | FVF_DIFFUSE | FVF_TEX1, 24},                // 0x142, glyphs
        {FVF_XYZ | FVF_NORMAL | FVF_TEX1, 32},                 // 0x112, X meshes
        {FVF_XYZ | FVF_TEX2, 28},                              // terrain
        {FVF_XYZ | FVF_TEX1, 20},                              // composed tiles
        {FVF_XYZRHW | FVF_DIFFUSE, 20},
        {0, 0},
        {FVF_XYZ | 0x300, 0},                                  // three texture sets: not drawn
    };
    for (const auto& c : cases) {
        // Tags each check with the format value so a mismatch names its case.
        SCOPED_TRACE(c.fvf);
        EXPECT_EQ(VertexSizeOfFormat(c.fvf), c.size);
    }
}

TEST(NullRenderSystem, ServesItsScriptedMachine)
{
    CNullRenderSystem system;
    // The default machine offers one adapter with 16 modes and a 1024 by 768, 60 Hz X8R8G8B8
    // desktop.
    ASSERT_EQ(system.GetAdapterCount(), 1u);
    EXPECT_EQ(system.GetAdapterModeCount(0), 16u);
    tDisplayMode mode;
    ASSERT_EQ(system.GetAdapterDisplayMode(0, mode), STATUS_OK);
    EXPECT_EQ(mode, (tDisplayMode{1024, 768, 60, PIXELFORMAT_X8R8G8B8}));

    CNullRenderSystem::tAdapter adapter = CNullRenderSystem::DefaultAdapter();
    adapter.modes   = {{639, 480, 60, PIXELFORMAT_R5G6B5}, {640, 480, 60, PIXELFORMAT_R5G6B5}};
    adapter.desktop = {640, 480, 60, PIXELFORMAT_R5G6B5};
    adapter.devices.push_back(tDeviceCaps{});
    adapter.devices.back().deviceType = DEVTYPE_REFERENCE;
    // SetAdapters replaces the whole scripted machine, so the mode count drops from 16 to the two
    // given.
    system.SetAdapters({adapter});
    ASSERT_EQ(system.GetAdapterModeCount(0), 2u);
    ASSERT_EQ(system.EnumAdapterModes(0, 1, mode), STATUS_OK);
    EXPECT_EQ(mode.width, 640u);
    // Mode indices run from 0 to count - 1; index 2 of two modes is an invalid call.
    EXPECT_EQ(system.EnumAdapterModes(0, 2, mode), STATUS_INVALIDCALL);

    tDeviceCaps caps;
    EXPECT_EQ(system.GetDeviceCaps(0, DEVTYPE_REFERENCE, caps), STATUS_OK);
    // Device types are looked up in the adapter's device list: the added reference type is found,
    // the software type is not.
    EXPECT_EQ(system.GetDeviceCaps(0, DEVTYPE_SOFTWARE, caps), STATUS_NOTAVAILABLE);
    // Windowed needs the desktop's format; a back buffer of another depth never fits.
    EXPECT_EQ(system.CheckDeviceType(0, DEVTYPE_HARDWARE, PIXELFORMAT_R5G6B5, PIXELFORMAT_R5G6B5, true), STATUS_OK);
    EXPECT_EQ(system.CheckDeviceType(0, DEVTYPE_HARDWARE, PIXELFORMAT_X8R8G8B8, PIXELFORMAT_X8R8G8B8, true),
              STATUS_NOTAVAILABLE);
    // Full screen with a back buffer format other than the display format is refused as well.
    EXPECT_EQ(system.CheckDeviceType(0, DEVTYPE_HARDWARE, PIXELFORMAT_R5G6B5, PIXELFORMAT_X8R8G8B8, false),
              STATUS_NOTAVAILABLE);
    EXPECT_EQ(system.CheckDepthStencilMatch(0, DEVTYPE_HARDWARE, PIXELFORMAT_R5G6B5, PIXELFORMAT_R5G6B5, DEPTH_D16),
              STATUS_OK);
    EXPECT_EQ(system.CheckDepthStencilFormat(0, DEVTYPE_HARDWARE, PIXELFORMAT_R5G6B5, DEPTH_D32), STATUS_NOTAVAILABLE);
    // Multisample type 0 passes and type 2 is refused for this format.
    EXPECT_EQ(system.CheckMultiSampleType(0, DEVTYPE_HARDWARE, PIXELFORMAT_R5G6B5, true, 0), STATUS_OK);
    EXPECT_EQ(system.CheckMultiSampleType(0, DEVTYPE_HARDWARE, PIXELFORMAT_R5G6B5, true, 2), STATUS_NOTAVAILABLE);

    std::unique_ptr<CRenderDevice> device;
    // The scripted failure applies to the next CreateDevice only and leaves the output empty; the
    // following call succeeds.
    system.ScriptCreateFailure(STATUS_OUTOFVIDEOMEMORY);
    EXPECT_EQ(system.CreateDevice(0, DEVTYPE_HARDWARE, nullptr, CREATE_HARDWARE_VERTEXPROCESSING, SmallBackBuffer(), device), STATUS_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(system.CreateDevice(0, DEVTYPE_REFERENCE, nullptr, CREATE_SOFTWARE_VERTEXPROCESSING, tPresentParams{},
                                  device), STATUS_OK);
    // The flags reported are those of the most recent call, here the successful
    // software-vertex-processing one.
    EXPECT_EQ(system.GetLastCreateFlags(), static_cast<uint32_t>(CREATE_SOFTWARE_VERTEXPROCESSING));
    EXPECT_EQ(device->GetCaps().deviceType, DEVTYPE_REFERENCE);
    EXPECT_EQ(device->GetBackBufferDesc().width, 1024u);   // no window: the logical screen size
}

TEST(NullRenderSystem, SaysSoInTheLog)
{
    CLogCapture log;
    const std::unique_ptr<CRenderSystem> system = CreateNullRenderSystem();
    ASSERT_NE(system, nullptr);
    // Creating the null system through the factory writes this line, so a run without a real
    // device shows in the log.
    EXPECT_TRUE(log.Contains("using the null render device"));
}
