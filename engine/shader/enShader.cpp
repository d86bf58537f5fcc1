/*
 * Default hooks that do nothing, so a shader overrides only what it needs, plus helpers shaders
 * share: a splitter that keeps empty pieces and two texture-stage presets.
 */
#include "engine/shader/enShader.h"

#include <cstring>

#include "engine/platform/render/CRenderDevice.h"

void enShader::SetupStates(CRenderDevice&, CModel&) {}

void enShader::ApplyStates(CRenderDevice&, CModel&) {}

std::vector<std::string> SplitShaderParameters(const std::string& text, const char* separators)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t cut = text.find_first_of(separators, start);
        if (cut == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, cut - start));
        // Without this step, a trailing separator would end the loop with no piece for it. With
        // ",", "a," gives "a" and "", and "a,,b" gives "a", "" and "b".
        if (cut + 1 == text.size()) {
            pieces.emplace_back();
            break;
        }
        start = cut + 1;
    }
    return pieces;
}

void DisableTextureStages(CRenderDevice& device)
{
    for (uint32_t stage = 0; stage < 3; ++stage) {
        device.SetTextureStageState(stage, TSS_COLOROP, TOP_DISABLE);
    }
    for (uint32_t stage = 0; stage < 3; ++stage) {
        device.SetTextureStageState(stage, TSS_ALPHAOP, TOP_DISABLE);
    }
}

void MultiplyAlphaByStage1Texture(CRenderDevice& device)
{
    device.SetTextureStageState(1, TSS_COLOROP, TOP_SELECTARG1);
    device.SetTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
    device.SetTextureStageState(1, TSS_ALPHAOP, TOP_MODULATE);
    device.SetTextureStageState(1, TSS_ALPHAARG1, TA_TEXTURE);
    device.SetTextureStageState(1, TSS_ALPHAARG2, TA_CURRENT);
}
