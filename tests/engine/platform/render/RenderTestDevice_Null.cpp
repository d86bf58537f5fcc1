/*
 * Hands every behaviour test a fresh null device and reports that it does not draw.
 */
#include "tests/engine/platform/render/RenderTestDevice.h"

#include "engine/platform/render/CNullRenderDevice.h"

std::unique_ptr<CRenderDevice> MakeTestDevice(const tPresentParams& params)
{
    return std::make_unique<CNullRenderDevice>(params);
}

bool TestDeviceDraws()
{
    return false;
}
