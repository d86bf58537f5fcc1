#pragma once
#include <cstdint>

class CRenderDevice;

// What the renderer's resources (textures, X files, meshes) take from the
// application: its device, its frame counter and the option that defers
// texture loading. Main thread only.
class CRenderServices
{
public:
    // The device of every texture and mesh: the one set here, else the live
    // application's; null when there is neither (loads then fail as when the
    // device refuses).
    static CRenderDevice* GetDevice();
    // Tools and tests that run without an application set their device here;
    // null goes back to the application's.
    static void SetDevice(CRenderDevice* device);

    // The application's frame counter (one step per game tick).
    static uint32_t GetFrameCounter();

    // The option "bTexturesLoadOnDemand".
    static bool TexturesLoadOnDemand();
};
