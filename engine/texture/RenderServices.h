#pragma once
#include <cstdint>

class CRenderDevice;

// What the renderer's resources (textures, X files, meshes) take from the
// application: its device, its frame counter and the option that defers
// texture loading. The application sets them at start-up and when its
// device changes; tests set them on a null device. Main thread only.
class CRenderServices
{
public:
    // The device of every texture and mesh; null before the application has
    // one (loads then fail as when the device refuses).
    static CRenderDevice* GetDevice();
    static void           SetDevice(CRenderDevice* device);

    // The application's frame counter (one step per game tick), read through
    // the pointer given; 0 while none was given. The pointer must outlive
    // its use.
    static uint32_t GetFrameCounter();
    static void     SetFrameCounter(const uint32_t* counter);

    // The option "bTexturesLoadOnDemand" (default false).
    static bool TexturesLoadOnDemand();
    static void SetTexturesLoadOnDemand(bool onDemand);
};
