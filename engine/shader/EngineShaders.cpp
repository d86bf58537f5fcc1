/*
 * Fixed-function shaders that turn a parameter string into texture-stage settings on the render
 * device. Each constructor reads its parameters once, logging and skipping what it cannot use, and
 * keeps the result in fields. SetupStates then writes stage states for the model being drawn from
 * those fields and, for some shaders, from the model's alpha function or the device's caps.
 */
#include "engine/shader/EngineShaders.h"

#include <strings.h>

#include <utility>
#include <vector>

#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"

enAlphaShader::enAlphaShader(const std::string& parameters, const std::string& fileName)
{
    // The items are split on ',' or ';' first, then each is split on '='. An item that does not
    // give exactly two parts is logged and dropped.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& item : SplitShaderParameters(parameters, ",;")) {
        const std::vector<std::string> parts = SplitShaderParameters(item, "=");
        if (parts.size() != 2) {
            CDebugLog::Instance().LogLevel(1, "Warning! Wrong parameter for enAlphaShader: %s. (%s)", item.c_str(),
                                           fileName.c_str());
            continue;
        }
        pairs.emplace_back(parts[0], parts[1]);
    }
    for (const auto& [name, value] : pairs) {
        // An empty value leaves the field at its default without any warning, even when the name
        // is unknown.
        if (value.empty()) {
            continue;
        }
        // Any value other than "false" (in any ASCII case) counts as true, so "0" or "no" still
        // set the flag.
        const bool flag = strcasecmp(value.c_str(), "false") != 0;
        if (name == "bUseTextureAlpha") {
            bUseTextureAlpha = flag;
        } else if (name == "bUseTFactor") {
            bUseTFactor = flag;
        } else if (name == "bTFactorAlphaReplicate") {
            bTFactorAlphaReplicate = flag;
        } else if (name == "bUseVertColor") {
            bUseVertColor = flag;
        } else {
            CDebugLog::Instance().LogLevel(1, "Warning! Unknown parameter name for enAlphaShader: %s. (%s)",
                                           name.c_str(), fileName.c_str());
        }
    }
}

void enAlphaShader::SetupStates(CRenderDevice& device, CModel& model)
{
    DisableTextureStages(device);
    // The arguments are gathered in a fixed order: texture, then texture factor (alpha replicated
    // if asked), then vertex colour. Their count, 0 to 3, chooses the setup below; with none,
    // nothing after DisableTextureStages is set.
    std::vector<uint32_t> arguments;
    if (bUseTextureAlpha) {
        arguments.push_back(TA_TEXTURE);
    }
    if (bUseTFactor) {
        arguments.push_back(bTFactorAlphaReplicate ? (TA_TFACTOR | TA_ALPHAREPLICATE) : TA_TFACTOR);
    }
    if (bUseVertColor) {
        arguments.push_back(TA_DIFFUSE);
    }
    // Only these three alpha functions get stage states. For any other, the stages keep whatever
    // the DisableTextureStages call left.
    const eAlphaFunction function = model.eAlphaFunc;
    if (function != ALPHA_NORMAL && function != ALPHA_ADD && function != ALPHA_SATURATE) {
        return;
    }
    // One argument is selected as both colour and alpha. Two or three are multiplied on stage 0:
    // with the defaults (texture, factor, vertex colour) stage 0 gives texture × factor.
    if (arguments.size() == 1) {
        device.SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        device.SetTextureStageState(0, TSS_COLORARG1, arguments[0]);
        device.SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        device.SetTextureStageState(0, TSS_ALPHAARG1, arguments[0]);
    } else if (arguments.size() >= 2) {
        device.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        device.SetTextureStageState(0, TSS_COLORARG1, arguments[0]);
        device.SetTextureStageState(0, TSS_COLORARG2, arguments[1]);
        device.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        device.SetTextureStageState(0, TSS_ALPHAARG1, arguments[0]);
        device.SetTextureStageState(0, TSS_ALPHAARG2, arguments[1]);
    }
    // A third argument is multiplied with the stage 0 result (TA_CURRENT) on stage 1. With the
    // defaults the result is texture × factor × vertex colour.
    if (arguments.size() == 3) {
        device.SetTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
        device.SetTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
        device.SetTextureStageState(1, TSS_COLORARG2, arguments[2]);
        device.SetTextureStageState(1, TSS_ALPHAOP, TOP_MODULATE);
        device.SetTextureStageState(1, TSS_ALPHAARG1, TA_CURRENT);
        device.SetTextureStageState(1, TSS_ALPHAARG2, arguments[2]);
    }
}

enAlphaTextureShader::enAlphaTextureShader(const std::string& parameters, const std::string& fileName)
{
    // The cache logs a texture that cannot be loaded; stage 1 then draws
    // with no texture.
    m_alphaTexture = CTextureCache::Instance().GetTexture(ResolveRelativePath(parameters, fileName), tTextureDesc{});
}

void enAlphaTextureShader::SetupStates(CRenderDevice& device, CModel&)
{
    // The texture is bound to stage 1 again every time the states are set up, before the alpha
    // multiply is configured.
    device.SetTexture(1, LockD3DTexture(m_alphaTexture));
    MultiplyAlphaByStage1Texture(device);
}

enTFactorSaturateShader::enTFactorSaturateShader(const std::string&, const std::string&) {}

void enTFactorSaturateShader::SetupStates(CRenderDevice& device, CModel&)
{
    // Multiply-add computes arg0 + arg1 × arg2, here texture + texture × factor. For example, a
    // texel of 0.4 with a factor of 0.5 gives 0.6.
    if (device.GetCaps().textureOpCaps & TEXOPCAPS_MULTIPLYADD) {
        device.SetTextureStageState(0, TSS_COLOROP, TOP_MULTIPLYADD);
        device.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        device.SetTextureStageState(0, TSS_COLORARG2, TA_TFACTOR);
        device.SetTextureStageState(0, TSS_COLORARG0, TA_TEXTURE);
    } else {
        device.SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        device.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    }
}
