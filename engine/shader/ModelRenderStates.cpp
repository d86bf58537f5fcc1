// The device states of a model: the state block recorded once and replayed
// at every draw, and the states that follow current values.
#include "engine/model/CModel.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CDynamicLightsManager.h"
#include "engine/shader/enShader.h"
#include "engine/texture/RenderServices.h"

namespace {

// Read only while a state block is recorded, so a change reaches a model's draws only after its
// block is deleted and recorded again.
bool g_bStretchedScreen = false;

void SetStage(CRenderDevice& device, uint32_t stage, eTextureStageState state, uint32_t value)
{
    device.SetTextureStageState(stage, state, value);
}

}  // namespace

void SetModelStretchedScreen(bool stretched)
{
    g_bStretchedScreen = stretched;
}

bool IsModelStretchedScreen()
{
    return g_bStretchedScreen;
}

// Records the fixed-function states the model needs into one device state block; ApplyRenderStates
// calls this when no block exists and replays the block on each draw. A failed EndStateBlock
// leaves the token at 0, so the next draw records again.
void CModel::RecordStateBlock(CRenderDevice& device)
{
    device.BeginStateBlock();

    device.SetRenderState(RS_ZENABLE, bZBufferEnable);
    device.SetRenderState(RS_ZWRITEENABLE, bZWriteEnable);
    // Depth is only written while the Z test is on, so this case turns the test on with a compare
    // that always passes.
    if (!bZBufferEnable && bZWriteEnable) {
        // Writes depth without being tested.
        device.SetRenderState(RS_ZENABLE, 1);
        device.SetRenderState(RS_ZFUNC, CMP_ALWAYS);
    } else {
        device.SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    }

    device.SetRenderState(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL);
    device.SetRenderState(RS_SPECULARENABLE, bEnableSpecular);
    device.SetRenderState(RS_CULLMODE, eCullMode);
    device.SetRenderState(RS_NORMALIZENORMALS, bNormalizeNormals);

    const bool stretched = IsModelStretchedScreen();
    // Only stage 0 gets the anisotropy, and it is 2 only when the filter is anisotropic; on a
    // stretched screen both stages are forced to linear filtering whatever the model asks for.
    SetStage(device, 0, TSS_MAXANISOTROPY, eMinMagFilter == TEXF_ANISOTROPIC ? 2 : 1);
    for (uint32_t stage = 0; stage < 2; ++stage) {
        const uint32_t minMag = stretched ? TEXF_LINEAR : eMinMagFilter;
        SetStage(device, stage, TSS_MAGFILTER, minMag);
        SetStage(device, stage, TSS_MINFILTER, minMag);
        SetStage(device, stage, TSS_MIPFILTER, stretched ? TEXF_LINEAR : eMipFilter);
    }
    SetStage(device, 0, TSS_ADDRESSU, eTextureAddressMode);
    SetStage(device, 0, TSS_ADDRESSV, eTextureAddressMode);

    device.SetRenderState(RS_ALPHABLENDENABLE, bUseAlpha);

    // Stages 1 and 2 start disabled so the chain ends after stage 0; some alpha modes below turn
    // stage 1 back on.
    SetStage(device, 1, TSS_COLOROP, TOP_DISABLE);
    SetStage(device, 2, TSS_COLOROP, TOP_DISABLE);
    SetStage(device, 1, TSS_ALPHAOP, TOP_DISABLE);
    SetStage(device, 2, TSS_ALPHAOP, TOP_DISABLE);
    SetStage(device, 0, TSS_TEXCOORDINDEX, 0);
    SetStage(device, 1, TSS_TEXCOORDINDEX, 0);
    // Texture transforms are off in the block; after replaying it, ApplyRenderStates turns them on
    // for each stage whose bTextureTransform is set.
    SetStage(device, 0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    SetStage(device, 1, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);

    const bool lit = bEnableLighting || bEnableDynamicLighting;
    // Opaque path: with alpha test on, pixels whose alpha is 0 are dropped, since only alpha
    // GREATER than the reference 0 passes.
    if (!bUseAlpha) {
        if (bAlphaTest) {
            device.SetRenderState(RS_ALPHATESTENABLE, 1);
            device.SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
            device.SetRenderState(RS_ALPHAREF, 0);
        } else {
            device.SetRenderState(RS_ALPHATESTENABLE, 0);
        }
        SetStage(device, 0, TSS_COLORARG1, TA_TEXTURE);
        SetStage(device, 0, TSS_COLORARG2, TA_DIFFUSE);
        // Unlit by the device but lit by the dynamic lights: their light is
        // added to the texture.
        SetStage(device, 0, TSS_COLOROP, !bEnableLighting && bEnableDynamicLighting ? TOP_ADD : TOP_MODULATE);
        SetStage(device, 0, TSS_ALPHAARG1, TA_TEXTURE);
        SetStage(device, 0, TSS_ALPHAARG2, TA_DIFFUSE);
        SetStage(device, 0, TSS_ALPHAOP, TOP_MODULATE);
    } else {
        SetStage(device, 0, TSS_COLOROP, TOP_MODULATE);
        SetStage(device, 0, TSS_COLORARG1, TA_TEXTURE);
        SetStage(device, 0, TSS_COLORARG2, TA_TFACTOR);
        SetStage(device, 0, TSS_ALPHAOP, TOP_MODULATE);
        SetStage(device, 0, TSS_ALPHAARG1, TA_TEXTURE);
        SetStage(device, 0, TSS_ALPHAARG2, TA_TFACTOR);
        // Stage 1 multiplies the stage 0 result by the vertex diffuse colour, which brings in the
        // lighting.
        auto modulateDiffuseOnStage1 = [&device]() {
            SetStage(device, 1, TSS_COLOROP, TOP_MODULATE);
            SetStage(device, 1, TSS_COLORARG0, TA_CURRENT);
            SetStage(device, 1, TSS_COLORARG1, TA_CURRENT);
            SetStage(device, 1, TSS_COLORARG2, TA_DIFFUSE);
        };
        // Ordinary alpha blending, kept by the TFACTOR and default cases.
        uint32_t source = BLEND_SRCALPHA, destination = BLEND_INVSRCALPHA;
        switch (eAlphaFunc) {
        case ALPHA_ADD:
            if (lit) {
                SetStage(device, 0, TSS_COLOROP, TOP_MODULATE);
                SetStage(device, 0, TSS_COLORARG1, TA_TEXTURE);
                SetStage(device, 0, TSS_COLORARG2, TA_TFACTOR | TA_ALPHAREPLICATE);
                // MULTIPLYADD gives arg0 + arg1 × arg2, here current + current × diffuse, so
                // lighting only brightens an additive texture.
                SetStage(device, 1, TSS_COLOROP, TOP_MULTIPLYADD);
                SetStage(device, 1, TSS_COLORARG0, TA_CURRENT);
                SetStage(device, 1, TSS_COLORARG1, TA_CURRENT);
                SetStage(device, 1, TSS_COLORARG2, TA_DIFFUSE);
            }
            source = destination = BLEND_ONE;
            break;
        case ALPHA_SATURATE:
            // The blend result is source × destination + destination.
            source = BLEND_DESTCOLOR;
            destination = BLEND_ONE;
            break;
        case ALPHA_TFACTOR:
            // Alpha comes from the texture factor alone, and the colour is modulated by diffuse on
            // stage 1 even when lighting is off.
            SetStage(device, 0, TSS_ALPHAOP, TOP_SELECTARG2);
            modulateDiffuseOnStage1();
            break;
        default:
            if (lit) {
                modulateDiffuseOnStage1();
            }
            break;
        }
        device.SetRenderState(RS_SRCBLEND, source);
        device.SetRenderState(RS_DESTBLEND, destination);
        // Fully transparent pixels write nothing, depth included.
        device.SetRenderState(RS_ALPHATESTENABLE, 1);
        device.SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
        device.SetRenderState(RS_ALPHAREF, 0);
    }
    device.SetRenderState(RS_COLORWRITEENABLE, 0xF);
    // Recorded last, so the shader's states override any set above and are replayed with the
    // block.
    if (m_pCustomShader) {
        m_pCustomShader->SetupStates(device, *this);
    }
    uint32_t token = 0;
    m_stateBlock = device.EndStateBlock(token) == STATUS_OK ? token : 0;
}

void CModel::DeleteStateBlocks()
{
    // Without a device the handle is still dropped, so the next draw records a fresh block.
    if (m_stateBlock == 0) {
        return;
    }
    if (CRenderDevice* const device = CRenderServices::GetDevice()) {
        device->DeleteStateBlock(m_stateBlock);
    }
    m_stateBlock = 0;
}

// For additive and saturating blends the factor's colour is scaled by its alpha and the alpha
// becomes 0xFF. For example, 0x80FF4000 gives a=128, r=255·128/255=128, g=64·128/255=32 and b=0,
// so the result is 0xFF802000.
uint32_t CModel::GetDrawTextureFactor() const
{
    if (!bUseAlpha || (eAlphaFunc != ALPHA_ADD && eAlphaFunc != ALPHA_SATURATE)) {
        return dwTextureFactor;
    }
    // Additive blends ignore the source alpha: fold it into the colour.
    const uint32_t a = dwTextureFactor >> 24;
    const uint32_t r = ((dwTextureFactor >> 16) & 0xFF) * a / 255;
    const uint32_t g = ((dwTextureFactor >> 8) & 0xFF) * a / 255;
    const uint32_t b = (dwTextureFactor & 0xFF) * a / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Per-draw order: camera, texture factor, the recorded block, the shader's per-draw states, and
// then lighting and texture transforms. RecordStateBlock does not set lighting, so it follows the
// model's current flags.
void CModel::ApplyRenderStates(CRenderDevice& device)
{
    if (b2D) {
        CCameraManager::Instance().ApplyScreenCamera(device, false);
    } else {
        CCameraManager::Instance().SetViewTransform(device, false);
    }
    device.SetRenderState(RS_TEXTUREFACTOR, GetDrawTextureFactor());
    if (m_stateBlock == 0) {
        RecordStateBlock(device);
    }
    device.ApplyStateBlock(m_stateBlock);
    if (m_pCustomShader) {
        m_pCustomShader->ApplyStates(device, *this);
    }
    // Either flag turns device lighting on; the lights manager is then told which kinds are in
    // use.
    if (!bEnableLighting && !bEnableDynamicLighting) {
        device.SetRenderState(RS_LIGHTING, 0);
    } else {
        device.SetRenderState(RS_LIGHTING, 1);
        CDynamicLightsManager::Instance().ApplyLights(device, bEnableLighting, bEnableDynamicLighting);
    }
    for (uint32_t stage = 0; stage < 2; ++stage) {
        if (bTextureTransform[stage]) {
            // Two coordinates are transformed, overriding the block's TTFF_DISABLE for this stage
            // only.
            device.SetTextureStageState(stage, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
            device.SetTransform(static_cast<eTransform>(TS_TEXTURE0 + stage), m4x4Texture[stage]);
        }
    }
}
