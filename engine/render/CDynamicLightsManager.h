#pragma once
#include <cstdint>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"
#include "engine/platform/render/RenderTypes.h"

class CRenderDevice;

// One timed point light: fades in, holds, fades out, counted in game ticks.
struct tDynamicLight
{
    tLight      light;
    tColorValue baseColour;
    int32_t     iFadeIn = 0;
    int32_t     iHold = 0;
    int32_t     iFadeOut = 0;
    int32_t     iAge = 0;
};

// Short-lived coloured lights spawned into the world; at most seven live at
// once, and a model that takes dynamic lighting is lit by them in the order
// they were added. Main thread only.
class CDynamicLightsManager : public tmSingleton<CDynamicLightsManager>
{
public:
    static constexpr size_t kMaxLights = 7;

    // A light at a world position; with seven alive the weakest gives way.
    void AddLight(const CVector3& position, const tColorValue& colour, float range, int32_t fadeIn, int32_t hold,
                  int32_t fadeOut);
    // Once per game tick: ages every light and removes those that ended.
    void Tick();
    // Lights the device's slots for a model: the timed lights when it takes
    // dynamic lighting, every other slot off.
    void ApplyLights(CRenderDevice& device, bool lighting, bool dynamicLighting) const;

    const std::vector<tDynamicLight>& GetLights() const { return m_lights; }
    void                              Clear() { m_lights.clear(); }

    // The scene's steady light (a sun, say), set by whoever owns the scene
    // (the level; the demo's world scene stands in for it). Every lit model
    // gets it in the first slot after the timed lights, while a slot is
    // left. The record goes to the device as it is: its direction or
    // position is already mirrored in x, as the world is drawn.
    void SetSceneLight(const tLight& light);
    void ClearSceneLight() { m_bSceneLight = false; }
    bool HasSceneLight() const { return m_bSceneLight; }

private:
    std::vector<tDynamicLight> m_lights;
    tLight                     m_sceneLight;
    bool                       m_bSceneLight = false;
};

// Strength (0..1) of a light of these timings at this age.
float DynamicLightStrength(int32_t age, int32_t fadeIn, int32_t hold, int32_t fadeOut);
