/*
 * Keeps a list of timed point lights, each with a fade-in, a hold and a fade-out counted in ticks.
 * AddLight builds the device light record and, when the list is full, first evicts the light that
 * gives least. Tick ages every light, drops finished ones and rescales the colour of the rest.
 * ApplyLights copies the lights into the device's slots in list order, then adds the optional
 * scene light.
 */
#include "engine/render/CDynamicLightsManager.h"

#include <algorithm>

#include "engine/platform/render/CRenderDevice.h"

namespace
{
void UpdateColour(tDynamicLight& light)
{
    const float k = DynamicLightStrength(light.iAge, light.iFadeIn, light.iHold, light.iFadeOut);
    const tColorValue colour{light.baseColour.r * k, light.baseColour.g * k, light.baseColour.b * k,
                             light.baseColour.a};
    light.light.diffuse = colour;
    light.light.specular = colour;
    light.light.ambient = colour;
}

// How much a light still gives: its current brightness over the area it
// reaches. The faintest, smallest light is the one least missed.
float Measure(const tDynamicLight& light)
{
    const tColorValue& c = light.light.diffuse;
    return (c.r + c.g + c.b) * light.light.range * light.light.range;
}
}  // namespace

// Piecewise ramp by age. For fadeIn 2, hold 3, fadeOut 5: age 1 gives 0.5, ages 2 to 5 give 1, age
// 7 gives 1 - 2/5 = 0.6, and age 10 or more gives 0. A zero fadeIn or fadeOut leaves its branch
// unreachable for non-negative ages.
float DynamicLightStrength(int32_t age, int32_t fadeIn, int32_t hold, int32_t fadeOut)
{
    if (age < fadeIn) {
        return static_cast<float>(age) / static_cast<float>(fadeIn);
    }
    if (age <= fadeIn + hold) {
        return 1.0f;
    }
    if (age < fadeIn + hold + fadeOut) {
        return 1.0f - static_cast<float>(age - fadeIn - hold) / static_cast<float>(fadeOut);
    }
    return 0.0f;
}

void CDynamicLightsManager::AddLight(const CVector3& position, const tColorValue& colour, float range, int32_t fadeIn,
                                     int32_t hold, int32_t fadeOut)
{
    // Eviction compares current brightness, so every colour is refreshed first. Vector erase keeps
    // the remaining lights in add order, the order ApplyLights fills slots in.
    if (m_lights.size() >= kMaxLights) {
        size_t weakest = 0;
        for (size_t i = 0; i < m_lights.size(); ++i) {
            UpdateColour(m_lights[i]);
        }
        for (size_t i = 1; i < m_lights.size(); ++i) {
            // Strict less-than keeps the earliest of equal measures. For example, diffuse (0.5,
            // 0.25, 0.25) with range 10 measures 1.0 * 100 = 100.
            if (Measure(m_lights[i]) < Measure(m_lights[weakest])) {
                weakest = i;
            }
        }
        m_lights.erase(m_lights.begin() + static_cast<std::ptrdiff_t>(weakest));
    }
    tDynamicLight light;
    light.baseColour = colour;
    light.iFadeIn = fadeIn;
    light.iHold = hold;
    light.iFadeOut = fadeOut;
    light.light.type = LIGHT_POINT;
    // The world is drawn mirrored in x.
    light.light.position = CVector3(-position.x, position.y, position.z);
    light.light.direction = CVector3(0.0f, 0.0f, 0.0f);
    light.light.range = range;
    light.light.falloff = 0.0f;
    light.light.attenuation0 = 1.0f;
    light.light.attenuation1 = 0.0f;
    light.light.attenuation2 = 0.0f;
    light.light.theta = 0.0f;
    light.light.phi = 0.0f;
    UpdateColour(light);
    m_lights.push_back(light);
}

void CDynamicLightsManager::Tick()
{
    for (size_t i = 0; i < m_lights.size();) {
        tDynamicLight& light = m_lights[i];
        ++light.iAge;
        // A light goes once its age reaches the full span, where its strength is 0. After an erase
        // the index stays put, because the next light has moved into slot i.
        if (light.iAge >= light.iFadeIn + light.iHold + light.iFadeOut) {
            m_lights.erase(m_lights.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        UpdateColour(light);
        ++i;
    }
}

void CDynamicLightsManager::SetSceneLight(const tLight& light)
{
    m_sceneLight = light;
    m_bSceneLight = true;
}

// Dynamic lights take the lowest slots, and the scene light takes the next free one. Every slot
// above is then disabled, so no slot keeps a light enabled by an earlier call.
void CDynamicLightsManager::ApplyLights(CRenderDevice& device, bool lighting, bool dynamicLighting) const
{
    const uint32_t slots = device.GetCaps().maxActiveLights;
    uint32_t       next = 0;
    if (dynamicLighting) {
        for (const tDynamicLight& light : m_lights) {
            if (next >= slots) {
                break;
            }
            device.SetLight(next, light.light);
            device.LightEnable(next, true);
            ++next;
        }
    }
    if (m_bSceneLight && (lighting || dynamicLighting) && next < slots) {
        device.SetLight(next, m_sceneLight);
        device.LightEnable(next, true);
        ++next;
    }
    for (; next < slots; ++next) {
        device.LightEnable(next, false);
    }
}
