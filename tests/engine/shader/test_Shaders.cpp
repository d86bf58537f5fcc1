/*
 * Tests how shader requests are parsed by enShaderManager::CreateShader, how parameter strings are
 * split and read by enAlphaShader, and which texture-stage states the shaders record into a
 * model's state block. The Shaders fixture builds a model from key/value pairs, records its state
 * block on the fixture's device, and returns the recorded calls as strings. Expected state lists
 * are compared in order with vector equality, so both the entries and their sequence must match.
 * Most shader lists begin with kDisabled, which Disabled() prepends. Log expectations are
 * substring checks against m_log, which is cleared before each case.
 */
#include <gtest/gtest.h>

#include "engine/model/CModel.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/shader/EngineShaders.h"
#include "engine/shader/enShaderManager.h"
#include "engine/texture/CTexture.h"
#include "tests/engine/model/ModelTestWorld.h"

namespace {

class Shaders : public ModelTestWorld
{
protected:
    // The shader's part of a model's block: what follows the colour-write mask.
    std::vector<std::string> ShaderStates(const tKeys& keys)
    {
        // The caller's keys are copied and bUseCustomMesh=true is appended, so every model built
        // here carries that key on top of the caller's keys.
        tKeys all = keys;
        all.emplace_back("bUseCustomMesh", "true");
        const std::unique_ptr<CModel> model = Create(all);
        // When Create fails, the EXPECT records the failure and an empty list is returned, so the
        // caller's comparison also fails instead of dereferencing null.
        EXPECT_NE(model, nullptr);
        if (!model) {
            return {};
        }
        // Checks that the sCustomShader key actually produced a shader, so an empty tail cannot
        // pass as "no states".
        EXPECT_NE(model->GetCustomShader(), nullptr);
        model->RecordStateBlock(*m_device);
        const std::vector<std::string> block = LastBlockCalls();
        // The first entry equal to the colour-write mask with 0xF splits the block. For example,
        // [A, mask, B, C] yields [B, C]. If there is no mask, the whole block is returned so that
        // a mismatch shows everything.
        const auto mask = std::find(block.begin(), block.end(), RS(RS_COLORWRITEENABLE, 0xF));
        return mask == block.end() ? block : std::vector<std::string>(mask + 1, block.end());
    }
};

// Colour ops for stages 0 to 2 come first, then alpha ops for stages 0 to 2. Expected lists must
// keep this exact order.
const std::vector<std::string> kDisabled = {
    TSS(0, TSS_COLOROP, TOP_DISABLE), TSS(1, TSS_COLOROP, TOP_DISABLE), TSS(2, TSS_COLOROP, TOP_DISABLE),
    TSS(0, TSS_ALPHAOP, TOP_DISABLE), TSS(1, TSS_ALPHAOP, TOP_DISABLE), TSS(2, TSS_ALPHAOP, TOP_DISABLE)};

// Takes the list by value and puts the six kDisabled entries in front. For example, Disabled({X})
// gives the six disabled entries followed by X.
std::vector<std::string> Disabled(std::vector<std::string> more)
{
    more.insert(more.begin(), kDisabled.begin(), kDisabled.end());
    return more;
}

// The cases fix the grammar. A bare name, empty parentheses, and a request wrapped whole in
// parentheses are accepted. A second group or text after ')' fails to parse. Names are
// case-sensitive, and a space before '(' becomes part of the name, so "enAlphaShader " is not
// registered.
TEST_F(Shaders, RequestGrammar)
{
    const struct
    {
        const char* request;
        bool        made;
        const char* logLine;
    } cases[] = {
        {"enTFactorSaturateShader", true, nullptr},
        {"enTFactorSaturateShader()", true, nullptr},
        {"(enTFactorSaturateShader)", true, nullptr},
        {"enAlphaShader(bUseTFactor=false)", true, nullptr},
        {"", false, "WARNING! Failed to parse the following shader request: \"\" (File: \"Models\\M.xml\")."},
        {"enAlphaShader(a)(b)", false,
         "WARNING! Failed to parse the following shader request: \"enAlphaShader(a)(b)\" (File: \"Models\\M.xml\")."},
        {"enAlphaShader(a)b", false, "WARNING! Failed to parse the following shader request: \"enAlphaShader(a)b\""},
        {"enAlphaShader (a)", false,
         "Failed to create shader instance by name: \"enAlphaShader \" -- unregistered class name. (File: "
         "\"Models\\M.xml\")."},
        {"enalphashader", false, "Failed to create shader instance by name: \"enalphashader\" -- unregistered class"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        m_log.Clear();
        // The unique_ptr takes ownership of the created shader. A failed request yields null,
        // which matches made == false.
        const std::unique_ptr<enShader> shader(enShaderManager::CreateShader(c.request, "Models\\M.xml"));
        EXPECT_EQ(shader != nullptr, c.made);
        if (c.logLine) {
            EXPECT_TRUE(m_log.Contains(c.logLine));
        } else {
            EXPECT_TRUE(m_log.Lines().empty());
        }
    }
    // The first request filled the registry with the engine's and the game's classes.
    EXPECT_EQ(enShaderManager::GetRegisteredCount(), 8u);
    // Registering the already known name with a null factory returns false. The next line shows
    // enAlphaShader can still be created, this time with an empty file name.
    EXPECT_FALSE(enShaderManager::RegisterShaderClass("enAlphaShader", nullptr));
    EXPECT_NE(std::unique_ptr<enShader>(enShaderManager::CreateShader("enAlphaShader", "")), nullptr);
}

// Any character of ",;" separates pieces. Empty text gives no pieces, but a trailing separator
// adds a trailing empty piece, so ";" gives two empty strings. Spaces are kept inside pieces.
TEST(ShaderParameterSplit, EmptyPiecesCount)
{
    const struct
    {
        const char*              text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,b;c", {"a", "b", "c"}},
        {"a;", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {";", {"", ""}},
        {" a , b", {" a ", " b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitShaderParameters(c.text, ",;"), c.pieces);
    }
}

// The defaults are texture alpha, factor and vertex colour on, replicate off. The cases show
// several rules: "FALSE" clears a flag regardless of case, while "0" and an empty value leave it
// set. With duplicate names, the later value wins. Names are case-sensitive. A leading space stays
// in the name, hence the double space in the last message. A trailing ';' applies the flag and
// then warns about the empty piece.
TEST_F(Shaders, AlphaShaderParameters)
{
    const struct
    {
        const char* text;
        bool        textureAlpha, factor, replicate, vertexColour;
        const char* logLine;
    } cases[] = {
        {"", true, true, false, true, nullptr},
        {"bUseTextureAlpha=FALSE,bUseVertColor=false", false, true, false, false, nullptr},
        {"bUseTFactor=0", true, true, false, true, nullptr},
        {"bUseTFactor=false;bUseTFactor=yes", true, true, false, true, nullptr},
        {"bUseTFactor=", true, true, false, true, nullptr},
        {"bTFactorAlphaReplicate=true", true, true, true, true, nullptr},
        {"bUseTFactor=a=b", true, true, false, true, "Warning! Wrong parameter for enAlphaShader: bUseTFactor=a=b. (M.xml)"},
        {"bUseTFactor=false;", true, false, false, true, "Warning! Wrong parameter for enAlphaShader: . (M.xml)"},
        {"busetfactor=false", true, true, false, true,
         "Warning! Unknown parameter name for enAlphaShader: busetfactor. (M.xml)"},
        {"bUseVertColor=false, bUseTFactor=false", true, true, false, false,
         "Warning! Unknown parameter name for enAlphaShader:  bUseTFactor. (M.xml)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_log.Clear();
        // The shader is built directly from a parameter string and a file name. The file name
        // appears in parentheses in each warning.
        const enAlphaShader shader(c.text, "M.xml");
        EXPECT_EQ(shader.bUseTextureAlpha, c.textureAlpha);
        EXPECT_EQ(shader.bUseTFactor, c.factor);
        EXPECT_EQ(shader.bTFactorAlphaReplicate, c.replicate);
        EXPECT_EQ(shader.bUseVertColor, c.vertexColour);
        if (c.logLine) {
            EXPECT_TRUE(m_log.Contains(c.logLine));
        } else {
            EXPECT_TRUE(m_log.Lines().empty());
        }
    }
}

// With all three sources on, stage 0 modulates texture by factor and stage 1 modulates that result
// by diffuse. With only the factor left, a single SELECTARG1 stage remains. Replicate ORs
// TA_ALPHAREPLICATE into the factor argument. With every source off, or with alpha function Test
// or TFactor, only the disabled entries are recorded.
TEST_F(Shaders, AlphaShaderStates)
{
    const struct
    {
        const char*              name;
        tKeys                    keys;
        std::vector<std::string> expected;
    } cases[] = {
        {"three entries",
         {{"sCustomShader", "enAlphaShader"}},
         Disabled({TSS(0, TSS_COLOROP, TOP_MODULATE), TSS(0, TSS_COLORARG1, TA_TEXTURE),
                   TSS(0, TSS_COLORARG2, TA_TFACTOR), TSS(0, TSS_ALPHAOP, TOP_MODULATE),
                   TSS(0, TSS_ALPHAARG1, TA_TEXTURE), TSS(0, TSS_ALPHAARG2, TA_TFACTOR),
                   TSS(1, TSS_COLOROP, TOP_MODULATE), TSS(1, TSS_COLORARG1, TA_CURRENT),
                   TSS(1, TSS_COLORARG2, TA_DIFFUSE), TSS(1, TSS_ALPHAOP, TOP_MODULATE),
                   TSS(1, TSS_ALPHAARG1, TA_CURRENT), TSS(1, TSS_ALPHAARG2, TA_DIFFUSE)})},
        {"one entry",
         {{"sCustomShader", "enAlphaShader(bUseTextureAlpha=FALSE,bUseVertColor=false)"}},
         Disabled({TSS(0, TSS_COLOROP, TOP_SELECTARG1), TSS(0, TSS_COLORARG1, TA_TFACTOR),
                   TSS(0, TSS_ALPHAOP, TOP_SELECTARG1), TSS(0, TSS_ALPHAARG1, TA_TFACTOR)})},
        {"two entries, replicated factor, Add",
         {{"sCustomShader", "enAlphaShader(bUseTextureAlpha=false;bTFactorAlphaReplicate=true)"},
          {"bUseAlpha", "true"}, {"sAlphaFunction", "Add"}},
         Disabled({TSS(0, TSS_COLOROP, TOP_MODULATE), TSS(0, TSS_COLORARG1, TA_TFACTOR | TA_ALPHAREPLICATE),
                   TSS(0, TSS_COLORARG2, TA_DIFFUSE), TSS(0, TSS_ALPHAOP, TOP_MODULATE),
                   TSS(0, TSS_ALPHAARG1, TA_TFACTOR | TA_ALPHAREPLICATE), TSS(0, TSS_ALPHAARG2, TA_DIFFUSE)})},
        {"no entries", {{"sCustomShader", "enAlphaShader(bUseTextureAlpha=false,bUseTFactor=false,bUseVertColor=false)"}},
         kDisabled},
        {"alpha Test leaves every stage disabled",
         {{"sCustomShader", "enAlphaShader"}, {"sAlphaFunction", "Test"}}, kDisabled},
        {"alpha TFactor too",
         {{"sCustomShader", "enAlphaShader"}, {"bUseAlpha", "true"}, {"sAlphaFunction", "TFactor"}}, kDisabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShaderStates(c.keys), c.expected);
    }
}

// The mask path is resolved under the model folder Models, where the file is written, and it is
// bound to stage 1. That stage passes colour through from the previous stage and multiplies alpha
// by the texture's alpha. Unlike enAlphaShader, this list has no disabled entries in front.
TEST_F(Shaders, AlphaTextureShaderResolvesAgainstTheDescription)
{
    Write("Models\\Masks\\mask.tga", MakeTga(2, 2, 0x80FFFFFFu));
    const std::vector<std::string> tail = {
        TSS(1, TSS_COLOROP, TOP_SELECTARG1), TSS(1, TSS_COLORARG1, TA_CURRENT), TSS(1, TSS_ALPHAOP, TOP_MODULATE),
        TSS(1, TSS_ALPHAARG1, TA_TEXTURE), TSS(1, TSS_ALPHAARG2, TA_CURRENT)};
    std::vector<std::string> expected = {"SetTexture 1 texture"};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(ShaderStates({{"sCustomShader", "enAlphaTextureShader(Masks\\mask.tga)"}}), expected);

    // A texture that cannot load: stage 1 gets none; the cache logged it.
    expected[0] = "SetTexture 1 null";
    EXPECT_EQ(ShaderStates({{"sCustomShader", "enAlphaTextureShader(Masks\\absent.tga)"}}), expected);
}

// With the default caps the shader records MULTIPLYADD with texture, factor and texture again as
// arguments, and the "(ignored)" parameter changes nothing. Without that cap bit, it falls back to
// selecting the texture alone.
TEST_F(Shaders, TFactorSaturateFollowsTheDeviceCaps)
{
    const std::vector<std::string> multiplyAdd = {
        TSS(0, TSS_COLOROP, TOP_MULTIPLYADD), TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_TFACTOR),
        TSS(0, TSS_COLORARG0, TA_TEXTURE)};
    EXPECT_EQ(ShaderStates({{"sCustomShader", "enTFactorSaturateShader(ignored)"}}), multiplyAdd);

    tDeviceCaps caps;
    // Only the multiply-add bit is cleared from the default caps, so the fallback is the only path
    // that changes.
    caps.textureOpCaps &= ~uint32_t(TEXOPCAPS_MULTIPLYADD);
    CNullRenderDevice plain(tPresentParams{}, caps);
    // The call log is switched on before SetupStates so that its calls are captured.
    plain.EnableCallLog(true);
    CModel model;
    enTFactorSaturateShader shader("", "");
    // SetupStates is called directly on a separate device with a default CModel, bypassing the
    // state block. The call log therefore holds exactly this shader's calls.
    shader.SetupStates(plain, model);
    std::vector<std::string> calls;
    for (const tRenderCall& call : plain.GetCallLog()) {
        calls.push_back(call.Describe());
    }
    const std::vector<std::string> texture = {TSS(0, TSS_COLOROP, TOP_SELECTARG1), TSS(0, TSS_COLORARG1, TA_TEXTURE)};
    EXPECT_EQ(calls, texture);
}

}  // namespace
