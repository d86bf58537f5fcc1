/*
 * Game shaders that set texture-stage and texture-factor states for a model. Constructors parse
 * the parameter string once, and SetupStates writes the stage configuration. Where ApplyStates is
 * overridden, it adjusts the texture factor from per-model or broker values, or copies the back
 * buffer. Some shaders keep state across calls: the sea shader builds its merged mesh once and
 * stays failed after any error, the self-illumination shader keeps the broker value it reads, and
 * the screenshot shader counts ApplyStates calls from its last SetupStates.
 */
#include "engine/shader/GameShaders.h"

#include <cstdio>
#include <cstdlib>

#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/model/CXModelManager.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/texture/CTexture.h"

namespace
{
// A leading hexadecimal number; false when the text does not begin with one.
bool ReadHex(const std::string& text, uint32_t& out)
{
    // The value is read into a local so that out is untouched when sscanf finds no number. sscanf
    // skips leading whitespace, accepts an optional 0x and stops at the first non-hex character:
    // "80FF0000" gives 0x80FF0000, "FFzz" gives 0xFF.
    unsigned value = 0;
    if (std::sscanf(text.c_str(), "%x", &value) != 1) {
        return false;
    }
    out = value;
    return true;
}

uint32_t Masked(uint32_t modelColour, uint32_t value, uint32_t mask)
{
    // Bits set in the mask come from value and the rest from the model's colour. For example,
    // model 0x80102030, value 0xFFFFFFFF and mask 0x00FF0000 give 0x80FF2030.
    return (modelColour & ~mask) | (value & mask);
}
}  // namespace

// ---- gaCaveDarknessShader ----

gaCaveDarknessShader::gaCaveDarknessShader(const std::string&, const std::string&) {}

void gaCaveDarknessShader::SetupStates(CRenderDevice& device, CModel& model)
{
    DisableTextureStages(device);
    // Only the normal alpha function gets texture + vertex colour with multiplied alpha. Other
    // functions keep only what the DisableTextureStages call left.
    if (model.eAlphaFunc == ALPHA_NORMAL) {
        device.SetTextureStageState(0, TSS_COLOROP, TOP_ADD);
        device.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        device.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
        device.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        device.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        device.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    }
}

// ---- gaShadowShader ----

gaShadowShader::gaShadowShader(const std::string& parameters, const std::string&)
{
    // An empty or non-hexadecimal parameter keeps the default colour, with all bits set.
    if (!parameters.empty()) {
        ReadHex(parameters, m_dwColour);
    }
}

void gaShadowShader::SetupStates(CRenderDevice& device, CModel& model)
{
    DisableTextureStages(device);
    // The shadow colour becomes the texture factor for every alpha function, including those that
    // skip the stage setup below.
    device.SetRenderState(RS_TEXTUREFACTOR, m_dwColour);
    if (model.eAlphaFunc == ALPHA_NORMAL) {
        device.SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        device.SetTextureStageState(0, TSS_COLORARG1, TA_TFACTOR);
        device.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        device.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        device.SetTextureStageState(0, TSS_ALPHAARG2, TA_TFACTOR);
    }
}

void gaShadowShader::ApplyStates(CRenderDevice& device, CModel& model)
{
    // The model's alpha is the top byte of its factor. At 255 the unscaled colour set in
    // SetupStates stays.
    const uint32_t alpha = model.dwTextureFactor >> 24;
    if (alpha == 255) {
        return;
    }
    const uint32_t shadowAlpha = m_dwColour >> 24;
    // The shadow's alpha is scaled by the model's. For example, shadow alpha 128 and model alpha
    // 64 give 128×64/255 = 32, so the factor is 0x20 followed by the shadow's RGB. The product is
    // at most 255×254, so it cannot overflow.
    device.SetRenderState(RS_TEXTUREFACTOR, ((shadowAlpha * alpha) / 255) << 24 | (m_dwColour & 0xFFFFFFu));
}

// ---- gaFrontendSeaShader ----

gaFrontendSeaShader::gaFrontendSeaShader(const std::string& parameters, const std::string& fileName)
{
    // Fewer than two items fail the shader permanently. Build then returns false at once, and
    // SetupStates sets nothing.
    const std::vector<std::string> items = SplitShaderParameters(parameters, ",;");
    CDebugLog& log = CDebugLog::Instance();
    if (items.size() < 2) {
        log.LogLevel(0, "Error: gaFrontendSeaShader requires 2 arguments.");
        m_bFailed = true;
        return;
    }
    CXModelManager& cache = CXModelManager::Instance();
    m_pFirst = cache.GetModelByFileName(ResolveRelativePath(items[0], fileName), true);
    m_pSecond = cache.GetModelByFileName(ResolveRelativePath(items[1], fileName), true);
    // Either file missing from the model cache also fails the shader for good.
    if (!m_pFirst || !m_pSecond) {
        log.LogLevel(0, "Error: gaFrontendSeaShader requires 2 X-meshes.");
        m_bFailed = true;
        return;
    }
    m_m4x4Rotation = MatrixRotationX(kPi / 2.0f);
}

gaFrontendSeaShader::~gaFrontendSeaShader() = default;

bool gaFrontendSeaShader::Build(CModel& model)
{
    // Failure is sticky: no later call retries. The mesh is built once, into the custom mesh of
    // the first model whose setup reaches this point.
    if (m_bFailed) {
        return false;
    }
    if (m_bBuilt) {
        return true;
    }
    tMaterial                           material;
    const std::vector<tDeferralVertex>* first = nullptr;
    const std::vector<tDeferralVertex>* second = nullptr;
    const std::vector<uint16_t>*        firstIndices = nullptr;
    const std::vector<uint16_t>*        secondIndices = nullptr;
    // The material is fetched from both files into one local, and only the textures and array
    // pointers are kept. Short-circuiting means the second file is not queried when the first
    // fails.
    if (!m_pFirst->GetDeferralInfo(material, m_firstTexture) || !m_pFirst->GetMeshArrays(first, firstIndices) ||
        !m_pSecond->GetDeferralInfo(material, m_secondTexture) || !m_pSecond->GetMeshArrays(second, secondIndices)) {
        m_bFailed = true;
        return false;
    }
    CDebugLog& log = CDebugLog::Instance();
    // Vertices are paired by position in the arrays, so the counts must match. The index lists
    // must also have equal length, although only the first file's indices are copied.
    if (first->size() != second->size() || firstIndices->size() != secondIndices->size()) {
        log.LogLevel(0, "Error: gaFrontendSeaShader 2 X-meshes must have equal number of vertices and indices.");
        m_bFailed = true;
        return false;
    }
    // The model's custom mesh must be the two-UV kind; any other type, or no mesh, fails the
    // shader.
    CCustomD3DMesh2UVs* const mesh = dynamic_cast<CCustomD3DMesh2UVs*>(model.GetCustomMesh());
    if (!mesh) {
        log.LogLevel(0, "Error: gaFrontendSeaShader must use CCustomD3DMesh2UVs.");
        m_bFailed = true;
        return false;
    }
    mesh->vertices2UVs.clear();
    mesh->indices.clear();
    mesh->vertices2UVs.reserve(first->size());
    // Each merged vertex takes its position (rotated a quarter turn about X) and first UV set from
    // the first file, and only its second UV set from the second file. Diffuse is fixed at
    // 0xFFFFFFFF.
    for (size_t i = 0; i < first->size(); ++i) {
        const tDeferralVertex& a = (*first)[i];
        const tDeferralVertex& b = (*second)[i];
        const CVector3         p = Vec3TransformCoord(CVector3(a.x, a.y, a.z), m_m4x4Rotation);
        tCustomVertex2UVs      v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.dwDiffuse = 0xFFFFFFFFu;
        v.u1 = a.u;
        v.v1 = a.v;
        v.u2 = b.u;
        v.v2 = b.v;
        mesh->vertices2UVs.push_back(v);
    }
    mesh->indices = *firstIndices;
    // The first file's texture goes on stage 0 and the second's on stage 1, to match the
    // coordinate indices that SetupStates sets.
    mesh->SetTexture(0, m_firstTexture);
    mesh->SetTexture(1, m_secondTexture);
    m_bBuilt = true;
    return true;
}

void gaFrontendSeaShader::SetupStates(CRenderDevice& device, CModel& model)
{
    // Building happens here on first use, so a failed build leaves every device state untouched.
    if (!Build(model)) {
        return;
    }
    DisableTextureStages(device);
    // A factor with all bits set makes the stage 0 multiplies leave the texture's colour and alpha
    // unchanged.
    device.SetRenderState(RS_TEXTUREFACTOR, 0xFFFFFFFFu);
    if (model.eAlphaFunc == ALPHA_NORMAL) {
        device.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
        device.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        device.SetTextureStageState(0, TSS_COLORARG2, TA_TFACTOR);
        device.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        device.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
        device.SetTextureStageState(0, TSS_ALPHAARG2, TA_TFACTOR);
        MultiplyAlphaByStage1Texture(device);
    }
    // The coordinate sets are mapped for every alpha function: stage 0 reads u1/v1 and stage 1
    // reads u2/v2.
    device.SetTextureStageState(0, TSS_TEXCOORDINDEX, 0);
    device.SetTextureStageState(1, TSS_TEXCOORDINDEX, 1);
}

// ---- gaSelfIllumShader ----

gaSelfIllumShader::gaSelfIllumShader(const std::string& parameters, const std::string&)
{
    // The items are colour, broker path and mask, in that order. Missing trailing items keep their
    // defaults, so with no mask item the whole factor comes from the colour value.
    const std::vector<std::string> items = SplitShaderParameters(parameters, ",;");
    // An item that is not hexadecimal keeps the default.
    if (items.size() > 0) {
        ReadHex(items[0], m_dwValue);
    }
    if (items.size() > 1) {
        CBrokerPath::Parse(items[1], m_path);
    }
    if (items.size() > 2) {
        ReadHex(items[2], m_dwMask);
    }
}

void gaSelfIllumShader::SetupStates(CRenderDevice& device, CModel& model)
{
    DisableTextureStages(device);
    // The masked factor is set before the alpha-function check, so a model with any alpha function
    // receives it.
    device.SetRenderState(RS_TEXTUREFACTOR, Masked(model.dwTextureFactor, m_dwValue, m_dwMask));
    if (model.eAlphaFunc != ALPHA_NORMAL) {
        return;
    }
    // With multiply-add, colour is texture + texture × factor; without it, the plain texture.
    // Alpha is texture × factor in both cases.
    if (device.GetCaps().textureOpCaps & TEXOPCAPS_MULTIPLYADD) {
        device.SetTextureStageState(0, TSS_COLOROP, TOP_MULTIPLYADD);
        device.SetTextureStageState(0, TSS_COLORARG0, TA_TEXTURE);
        device.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        device.SetTextureStageState(0, TSS_COLORARG2, TA_TFACTOR);
    } else {
        device.SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        device.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    }
    device.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    device.SetTextureStageState(0, TSS_ALPHAARG2, TA_TFACTOR);
}

void gaSelfIllumShader::ApplyStates(CRenderDevice& device, CModel& model)
{
    // Without a parsed path, the factor written in SetupStates stays and nothing changes per draw.
    if (m_path.GetBranches().empty() && m_path.GetLeaf().empty()) {
        return;
    }
    // m_dwValue receives the broker value, so it also feeds later SetupStates calls. When the
    // lookup returns false, the factor already set stays.
    if (!CBroker::Instance().GetDwordSubParameter(m_path, m_dwValue)) {
        return;
    }
    device.SetRenderState(RS_TEXTUREFACTOR, Masked(model.dwTextureFactor, m_dwValue, m_dwMask));
}

// ---- gaScreenShotShader ----

gaScreenShotShader::gaScreenShotShader(const std::string& parameters, const std::string&)
{
    const std::vector<std::string> items = SplitShaderParameters(parameters, ",;");
    if (items.size() > 0) {
        m_target = hashstring_rendertarget(items[0]);
    }
    if (items.size() > 1) {
        // Text that is not numeric gives a period of 0, which copies on every call.
        m_iPeriod = static_cast<int32_t>(std::strtol(items[1].c_str(), nullptr, 10));
    }
}

void gaScreenShotShader::SetupStates(CRenderDevice&, CModel&)
{
    // Resetting the counter makes the first ApplyStates after each setup copy. With period 3,
    // calls 0, 3, 6 and so on copy.
    m_iCounter = 0;
}

void gaScreenShotShader::ApplyStates(CRenderDevice& device, CModel&)
{
    // A period of 0, 1 or any negative value skips the counter, so every call copies.
    if (m_iPeriod > 1) {
        const int32_t k = m_iCounter++;
        if (k % m_iPeriod != 0) {
            return;
        }
    }
    if (m_target.empty()) {
        return;
    }
    CRenderTarget* const target = CRenderTargetsManager::Instance().GetRenderTarget(m_target);
    if (!target) {
        // The next draw tries again.
        m_iCounter = m_iPeriod;
        return;
    }
    // A target without a surface is skipped quietly and, unlike a missing target, waits for the
    // next period.
    if (!target->GetSurface()) {
        return;
    }
    CRenderSurface* const back = device.GetBackBuffer();
    if (!back) {
        CDebugLog::Instance().LogLevel(2, "gaScreenShotShader: Unable to Get BackBuffer of the Device (%X)",
                                       static_cast<unsigned>(STATUS_FAIL));
        return;
    }
    device.CopyRects(back, target->GetSurface());
}
