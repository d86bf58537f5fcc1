#pragma once
#include <cstdint>
#include <memory>

#include "engine/platform/render/CRenderDevice.h"

class CPlatformWindow;

// The OpenGL device (fixed function, compatibility profile) on the window's
// context. Fails with STATUS_NOTAVAILABLE when the context lacks what the
// device needs (framebuffer objects, texture combiners), after a log line.
tStatus CreateGlRenderDevice(CPlatformWindow& window, const tPresentParams& params,
                             std::unique_ptr<CRenderDevice>& device);

// Counters of the GL device, for tests and benchmarks: how many GL state
// calls and draw calls it made. False for another kind of device.
struct tGlDeviceStats
{
    uint64_t iStateCalls = 0;
    uint64_t iDrawCalls  = 0;
    bool     bMultiplyAdd = false;   // the combiners do MULTIPLYADD exactly
};
bool GetGlDeviceStats(const CRenderDevice& device, tGlDeviceStats& stats);
