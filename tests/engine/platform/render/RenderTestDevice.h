#pragma once
#include <memory>

#include "engine/platform/render/CRenderDevice.h"

// The device the behaviour tests run on: the null device in one test
// program, the GL device (offscreen) in the other, so both must pass the
// same tests. Null when the device cannot be made here.
std::unique_ptr<CRenderDevice> MakeTestDevice(const tPresentParams& params);
// The kind of device MakeTestDevice makes, for the few checks that differ.
bool TestDeviceDraws();

// Params of a small windowed back buffer.
inline tPresentParams SmallBackBuffer(uint32_t width = 64, uint32_t height = 64)
{
    tPresentParams params;
    params.backBufferWidth  = width;
    params.backBufferHeight = height;
    params.backBufferFormat = PIXELFORMAT_X8R8G8B8;
    return params;
}
