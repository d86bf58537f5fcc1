/*
 * Makes the GL device over one hidden window shared by the whole test program. It returns null
 * when that window or the GL device cannot be made, which makes the behaviour tests' SetUp fail
 * with "no device here".
 */
#include "tests/engine/platform/render/RenderTestDevice.h"

#include "engine/platform/render/CGlRenderDevice.h"
#include "engine/platform/render/CPlatformWindow.h"
#include "tests/engine/platform/render/GlTestWindow.h"

std::unique_ptr<CRenderDevice> MakeTestDevice(const tPresentParams& params)
{
    CPlatformWindow* window = GlTestWindow();
    if (!window) {
        return nullptr;
    }
    std::unique_ptr<CRenderDevice> device;
    if (StatusFailed(CreateGlRenderDevice(*window, params, device))) {
        return nullptr;
    }
    return device;
}

bool TestDeviceDraws()
{
    return true;
}

CPlatformWindow* GlTestWindow()
{
    // One window for the whole test program: contexts are slow to make.
    static std::unique_ptr<CPlatformWindow> window = CreatePlatformWindow("render tests", 64, 64, true);
    return window.get();
}
