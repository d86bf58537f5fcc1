#include <cstddef>
#include <cstdint>
#include <memory>

#include "Source/LightSources/CLightSourcesManager.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

// Saved light sources from damaged documents: loops, cell lists, distances,
// intensities and saving again must stay within memory the lights own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (!root) {
        return 0;
    }
    CLightSourcesManager& manager = CLightSourcesManager::Instance();
    manager.Load(*root);
    const CVector2 probe(size > 0 ? float(int8_t(data[0])) * 8.0f : 0.0f, size > 1 ? float(int8_t(data[1])) * 8.0f : 0.0f);
    for (CLightSource& light : manager.GetLights()) {
        light.GetSquaredDistance(probe);
        light.GetCurrentIntensity();
        light.Update();
    }
    hashstring id;
    manager.CreateEntityLightSource(id, LightSourceOptions());
    enXml saved("LightSources");
    manager.Save(saved);
    manager.Clear(true, false);
    return 0;
}
