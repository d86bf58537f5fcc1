/*
 * Runs one set of behaviour tests against whichever device MakeTestDevice builds, each test on a
 * fresh 64x64 X8R8G8B8 back buffer. The tests check that the device refuses calls that break its
 * rules with STATUS_INVALIDCALL and counts each refusal in GetViolationCount; some refusals are
 * also checked in the captured log. They also check that valid calls leave or change state as
 * GetRenderState and the other getters report. The fixture's helpers set up geometry and turn the
 * optional call log into strings for exact comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/platform/render/RenderTestDevice.h"
#include "tests/support/CLogCapture.h"

// Behaviour both devices share: each test program runs these on its own
// device (null or GL).
class RenderDeviceBehaviour : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = MakeTestDevice(SmallBackBuffer());
        ASSERT_NE(m_device, nullptr) << "no device here";
    }

    // Entries appear only after EnableCallLog(true); each entry's Describe text is compared as one
    // whole line.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        for (const tRenderCall& call : m_device->GetCallLog()) {
            lines.push_back(call.Describe());
        }
        return lines;
    }

    // A dynamic vertex buffer of `count` position-only vertices and an index
    // buffer of `indexCount` indices, all set on the device.
    void MakeGeometry(uint32_t count, uint32_t indexCount)
    {
        // Sizes are in bytes: 12 per FVF_XYZ vertex (three floats) and 2 per 16-bit index, so
        // MakeGeometry(4, 6) makes buffers of 48 and 12 bytes.
        ASSERT_EQ(m_device->CreateVertexBuffer(count * 12, USAGE_DYNAMIC | USAGE_WRITEONLY, FVF_XYZ, POOL_DEFAULT,
                                               m_vertices), STATUS_OK);
        ASSERT_EQ(m_device->CreateIndexBuffer(indexCount * 2, USAGE_DYNAMIC | USAGE_WRITEONLY, POOL_DEFAULT,
                                              m_indices), STATUS_OK);
        m_device->SetVertexFormat(FVF_XYZ);
        // The stride is the same 12 bytes; base vertex 0 makes indices count from the buffer's
        // first vertex.
        m_device->SetStreamSource(m_vertices.get(), 12);
        m_device->SetIndices(m_indices.get(), 0);
    }

    void WriteIndices(const std::vector<uint16_t>& indices)
    {
        void* data = nullptr;
        // Offset and size 0 lock the whole buffer. LOCK_DISCARD is allowed because the buffer is
        // dynamic. The copy writes indices.size()*2 bytes, so the vector must not be longer than
        // the buffer.
        ASSERT_EQ(m_indices->Lock(0, 0, data, LOCK_DISCARD), STATUS_OK);
        std::memcpy(data, indices.data(), indices.size() * 2);
        ASSERT_EQ(m_indices->Unlock(), STATUS_OK);
    }

    // m_log is declared first, so it is built before the device and destroyed after it, catching
    // messages from both; the buffers, declared after m_device, are destroyed before it.
    CLogCapture                    m_log;
    std::unique_ptr<CRenderDevice> m_device;
    std::unique_ptr<CVertexBuffer> m_vertices;
    std::unique_ptr<CIndexBuffer>  m_indices;
};

TEST_F(RenderDeviceBehaviour, StateBlockRecordsWithoutApplyingAndReplaysInOrder)
{
    ASSERT_EQ(m_device->BeginStateBlock(), STATUS_OK);
    m_device->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
    m_device->SetRenderState(RS_CULLMODE, CULL_NONE);
    m_device->SetTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
    m_device->SetRenderState(RS_ZFUNC, CMP_GREATER);   // keeps its first place, takes the last value
    const float plane[4] = {1.0f, 0.0f, 0.0f, 2.0f};
    m_device->SetClipPlane(0, plane);
    uint32_t token = 0;
    ASSERT_EQ(m_device->EndStateBlock(token), STATUS_OK);
    EXPECT_NE(token, 0u);

    // Recording applies nothing: all three states still hold their defaults, CMP_LESSEQUAL,
    // CULL_CCW and TOP_DISABLE.
    EXPECT_EQ(m_device->GetRenderState(RS_ZFUNC), static_cast<uint32_t>(CMP_LESSEQUAL));
    EXPECT_EQ(m_device->GetRenderState(RS_CULLMODE), static_cast<uint32_t>(CULL_CCW));
    EXPECT_EQ(m_device->GetTextureStageState(1, TSS_COLOROP), static_cast<uint32_t>(TOP_DISABLE));

    // Logging starts only now, so the list below holds just the apply and its replay.
    m_device->EnableCallLog(true);
    ASSERT_EQ(m_device->ApplyStateBlock(token), STATUS_OK);
    // Replay follows the order in which each state was first set; ZFUNC appears once, in first
    // place, with the last value recorded.
    const std::vector<std::string> expected = {
        "ApplyStateBlock " + std::to_string(token), "SetRenderState ZFUNC 5", "SetRenderState CULLMODE 1",
        "SetTextureStageState 1 COLOROP 4", "SetClipPlane 0 1 0 0 2"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(m_device->GetRenderState(RS_ZFUNC), static_cast<uint32_t>(CMP_GREATER));
    EXPECT_EQ(m_device->GetRenderState(RS_CULLMODE), static_cast<uint32_t>(CULL_NONE));
    float got[4] = {};
    m_device->GetClipPlane(0, got);
    EXPECT_EQ(got[3], 2.0f);
    EXPECT_EQ(m_device->GetViolationCount(), 0);
}

// The saved/drawing block pair: capture the caller's values, apply our own,
// give the caller's back.
TEST_F(RenderDeviceBehaviour, CaptureTakesTheCurrentValuesOfTheRecordedStates)
{
    uint32_t saved = 0;
    m_device->BeginStateBlock();
    m_device->SetRenderState(RS_ZENABLE, 0);
    m_device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    m_device->SetTransform(TS_TEXTURE0, MatrixTranslation(1.0f, 2.0f, 0.0f));
    m_device->EndStateBlock(saved);

    // These are the values the capture should take; CULLMODE is set too, to show that states
    // outside the block are not captured.
    m_device->SetRenderState(RS_ZENABLE, 1);
    m_device->SetRenderState(RS_ALPHABLENDENABLE, 0);
    m_device->SetRenderState(RS_CULLMODE, CULL_CW);   // not in the block
    // Capture overwrites the recorded values with the current ones for the same states. That
    // includes TS_TEXTURE0, which still holds the identity because the translation set while
    // recording was never applied.
    ASSERT_EQ(m_device->CaptureStateBlock(saved), STATUS_OK);

    m_device->SetRenderState(RS_ZENABLE, 0);
    m_device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(RS_CULLMODE, CULL_NONE);
    m_device->SetTransform(TS_TEXTURE0, MatrixScaling(3.0f, 3.0f, 1.0f));
    // Applying restores 1, 0 and the identity; CULL_NONE survives because CULLMODE was never part
    // of the block.
    ASSERT_EQ(m_device->ApplyStateBlock(saved), STATUS_OK);

    EXPECT_EQ(m_device->GetRenderState(RS_ZENABLE), 1u);
    EXPECT_EQ(m_device->GetRenderState(RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(m_device->GetRenderState(RS_CULLMODE), static_cast<uint32_t>(CULL_NONE));
    EXPECT_EQ(m_device->GetTransform(TS_TEXTURE0), IdentityMatrix);
    EXPECT_EQ(m_device->GetViolationCount(), 0);
}

TEST_F(RenderDeviceBehaviour, StaleOrUnknownStateBlocksAreRefusedAndCounted)
{
    uint32_t token = 0;
    m_device->BeginStateBlock();
    m_device->SetRenderState(RS_LIGHTING, 0);
    m_device->EndStateBlock(token);
    ASSERT_EQ(m_device->DeleteStateBlock(token), STATUS_OK);

    uint32_t none = 0;
    // The braced array evaluates its entries in order, so the deleted token is applied, captured
    // and deleted again in that sequence, and each call is refused.
    const struct { const char* name; tStatus result; } cases[] = {
        {"apply deleted", m_device->ApplyStateBlock(token)},
        {"capture deleted", m_device->CaptureStateBlock(token)},
        {"delete twice", m_device->DeleteStateBlock(token)},
        {"apply zero", m_device->ApplyStateBlock(0)},
        {"end without begin", m_device->EndStateBlock(none)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, STATUS_INVALIDCALL);
    }
    // One violation for each of the five cases.
    EXPECT_EQ(m_device->GetViolationCount(), 5);
    // A failed EndStateBlock leaves the token untouched at 0.
    EXPECT_EQ(none, 0u);
    EXPECT_TRUE(m_log.Contains("is not a live state block"));
    // LIGHTING keeps its default 1 because the block was recorded, never applied, and then
    // deleted.
    EXPECT_EQ(m_device->GetRenderState(RS_LIGHTING), 1u);
}

TEST_F(RenderDeviceBehaviour, BufferLocksKeepInsideAndFollowTheirFlags)
{
    std::unique_ptr<CVertexBuffer> dynamicBuffer, staticBuffer, writeOnly;
    // Three 100-byte buffers: one dynamic, one plain managed and one write-only managed, each
    // serving a flag rule below.
    ASSERT_EQ(m_device->CreateVertexBuffer(100, USAGE_DYNAMIC, 0, POOL_DEFAULT, dynamicBuffer), STATUS_OK);
    ASSERT_EQ(m_device->CreateVertexBuffer(100, 0, 0, POOL_MANAGED, staticBuffer), STATUS_OK);
    ASSERT_EQ(m_device->CreateVertexBuffer(100, USAGE_WRITEONLY, 0, POOL_MANAGED, writeOnly), STATUS_OK);

    void* data = nullptr;
    // A discard lock of the whole buffer, filled with 0x11 so that the next lock can tell whether
    // the contents survived.
    ASSERT_EQ(dynamicBuffer->Lock(0, 0, data, LOCK_DISCARD), STATUS_OK);
    std::memset(data, 0x11, 100);
    ASSERT_EQ(dynamicBuffer->Unlock(), STATUS_OK);
    // NOOVERWRITE keeps what the earlier batch wrote.
    ASSERT_EQ(dynamicBuffer->Lock(40, 60, data, LOCK_NOOVERWRITE), STATUS_OK);
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], 0x11);
    EXPECT_EQ(dynamicBuffer->Unlock(), STATUS_OK);
    // Offset 100 with size 0 touches nothing and is accepted, not counted as past the end.
    ASSERT_EQ(dynamicBuffer->Lock(100, 0, data, 0), STATUS_OK);   // an empty lock at the end
    dynamicBuffer->Unlock();
    EXPECT_EQ(m_device->GetViolationCount(), 0);

    // For example, 90+20 is 110 bytes of 100, and 0xFFFFFFF0+0x20 wraps in 32 bits to 0x10, which
    // a plain offset-plus-size check would pass.
    const struct { const char* name; CVertexBuffer* buffer; uint32_t offset, size, flags; } bad[] = {
        {"past the end", dynamicBuffer.get(), 90, 20, 0},
        {"offset past the end", dynamicBuffer.get(), 101, 0, 0},
        {"offset plus size wraps", dynamicBuffer.get(), 0xFFFFFFF0u, 0x20, 0},
        {"discard on a static buffer", staticBuffer.get(), 0, 0, LOCK_DISCARD},
        {"no-overwrite on a static buffer", staticBuffer.get(), 0, 0, LOCK_NOOVERWRITE},
        {"discard with no-overwrite", dynamicBuffer.get(), 0, 0, LOCK_DISCARD | LOCK_NOOVERWRITE},
        {"read-only on a write-only buffer", writeOnly.get(), 0, 0, LOCK_READONLY},
    };
    int expected = 0;
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // data is preset to a non-null value so the test can see that a refused lock writes null
        // back.
        data = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.buffer->Lock(c.offset, c.size, data, c.flags), STATUS_INVALIDCALL);
        EXPECT_EQ(data, nullptr);
        // Each refusal raises the count by exactly one.
        EXPECT_EQ(m_device->GetViolationCount(), ++expected);
    }
    ASSERT_EQ(staticBuffer->Lock(0, 10, data, 0), STATUS_OK);
    EXPECT_EQ(staticBuffer->Lock(0, 10, data, 0), STATUS_INVALIDCALL);   // locked twice
    staticBuffer->Unlock();
    EXPECT_EQ(staticBuffer->Unlock(), STATUS_INVALIDCALL);                // unlocked twice
    // The second lock and the second unlock each add one more.
    EXPECT_EQ(m_device->GetViolationCount(), expected + 2);
}

TEST_F(RenderDeviceBehaviour, DrawsAreCheckedAgainstTheirBuffers)
{
    // Four vertices and six indices forming two triangles. The indexed draw reads indices 0..5
    // over vertices 0..3, and the plain draw starting at vertex 1 reads vertices 1..3.
    MakeGeometry(4, 6);
    WriteIndices({0, 1, 2, 2, 1, 3});
    ASSERT_EQ(m_device->BeginScene(), STATUS_OK);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 2), STATUS_OK);
    EXPECT_EQ(m_device->DrawPrimitive(PT_TRIANGLELIST, 1, 1), STATUS_OK);
    EXPECT_EQ(m_device->GetViolationCount(), 0);

    struct tCase
    {
        const char* name;
        std::vector<uint16_t> indices;
        uint32_t minIndex, numVertices, startIndex, primitives;
    };
    // Traced case by case: index 4 reaches a fifth vertex of a four-vertex buffer; index 0 sits
    // below minIndex 1; index 3 exceeds minIndex+numVertices-1 = 2; and two triangles starting at
    // index 3 need indices 3..8 of a 6-index buffer.
    const tCase cases[] = {
        {"index past the vertices", {0, 1, 4, 0, 0, 0}, 0, 5, 0, 1},
        {"index below the minimum", {0, 1, 2, 2, 1, 3}, 1, 3, 0, 1},
        {"index past minimum plus count", {0, 1, 3, 0, 0, 0}, 0, 3, 0, 1},
        {"indices past the buffer", {0, 1, 2, 2, 1, 3}, 0, 4, 3, 2},
    };
    int expected = 0;
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The indices are rewritten between EndScene and BeginScene, so every draw below still
        // runs inside a scene.
        m_device->EndScene();
        WriteIndices(c.indices);
        m_device->BeginScene();
        EXPECT_EQ(m_device->DrawIndexedPrimitive(PT_TRIANGLELIST, c.minIndex, c.numVertices, c.startIndex,
                                                 c.primitives), STATUS_INVALIDCALL);
        EXPECT_EQ(m_device->GetViolationCount(), ++expected);
    }
    // Base vertex moves the window of vertices the indices may reach.
    m_device->SetIndices(m_indices.get(), 2);
    // With base vertex 2, indices 0..3 reach vertices 2..5 of 4, so the draw that passed before is
    // now refused.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 2), STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->DrawPrimitive(PT_TRIANGLELIST, 2, 1), STATUS_INVALIDCALL);   // vertices 2..4 of 4
    void* data = nullptr;
    m_vertices->Lock(0, 0, data, 0);
    EXPECT_EQ(m_device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), STATUS_INVALIDCALL);   // buffer locked
    m_vertices->Unlock();
    // Index 7 points past the four user-pointer vertices, so the UP draw is checked just like a
    // buffered one.
    const uint16_t upIndices[3] = {0, 1, 7};
    const float    upVertices[4 * 3] = {};
    EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 4, 1, upIndices, upVertices, 12),
              STATUS_INVALIDCALL);
    m_device->EndScene();
    EXPECT_EQ(m_device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), STATUS_INVALIDCALL);   // outside the scene
    // The five refusals after the loop are the base-vertex indexed draw, the plain draw past the
    // end, the locked buffer, the UP draw and the draw outside the scene.
    EXPECT_EQ(m_device->GetViolationCount(), expected + 5);
    // Either wording of the out-of-range message is accepted.
    EXPECT_TRUE(m_log.Contains("past the 4 vertices") || m_log.Contains("past the 2 vertices"));
}

TEST_F(RenderDeviceBehaviour, ClipPlanesStayWithinTheCaps)
{
    const tDeviceCaps& caps = m_device->GetCaps();
    // Six planes make indices 0..5 valid and make 0x3F, one bit per plane, the largest enable
    // mask.
    ASSERT_EQ(caps.maxUserClipPlanes, 6u);
    const float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_EQ(m_device->SetClipPlane(5, plane), STATUS_OK);
    EXPECT_EQ(m_device->SetRenderState(RS_CLIPPLANEENABLE, 0x3F), STATUS_OK);
    EXPECT_EQ(m_device->GetViolationCount(), 0);
    EXPECT_EQ(m_device->SetClipPlane(6, plane), STATUS_INVALIDCALL);
    // Bit 6 names a seventh plane; the refused mask leaves the earlier 0x3F in place.
    EXPECT_EQ(m_device->SetRenderState(RS_CLIPPLANEENABLE, 0x40), STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->GetRenderState(RS_CLIPPLANEENABLE), 0x3Fu);
    EXPECT_EQ(m_device->GetViolationCount(), 2);
}

TEST_F(RenderDeviceBehaviour, LightsAreCheckedWhenSet)
{
    tLight light;
    light.range = 5.0f;
    // Index 7 is the last of the eight lights in the caps.
    EXPECT_EQ(m_device->SetLight(7, light), STATUS_OK);
    EXPECT_EQ(m_device->LightEnable(7, true), STATUS_OK);
    EXPECT_TRUE(m_device->IsLightEnabled(7));
    EXPECT_EQ(m_device->GetViolationCount(), 0);

    tLight negative = light;
    negative.range  = -1.0f;
    tLight notANumber = light;
    notANumber.range  = std::nanf("");
    tLight unknownType = light;
    unknownType.type   = static_cast<eLightType>(9);
    // Index 8 is refused for both setting and enabling; after that, the range and type checks
    // refuse three bad lights at a valid index.
    EXPECT_EQ(m_device->SetLight(8, light), STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->LightEnable(8, true), STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->SetLight(0, negative), STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->SetLight(0, notANumber), STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->SetLight(0, unknownType), STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->GetViolationCount(), 5);
    tLight kept;
    ASSERT_EQ(m_device->GetLight(7, kept), STATUS_OK);
    // None of the refused calls changed light 7.
    EXPECT_EQ(kept.range, 5.0f);
}

TEST_F(RenderDeviceBehaviour, CapsAreWhatTheEngineAsksFor)
{
    const tDeviceCaps& caps = m_device->GetCaps();
    EXPECT_EQ(caps.maxTextureWidth, 2048u);
    EXPECT_EQ(caps.maxTextureHeight, 2048u);
    EXPECT_EQ(caps.maxActiveLights, 8u);
    EXPECT_TRUE(caps.textureOpCaps & TEXOPCAPS_MULTIPLYADD);
    std::unique_ptr<CRenderTexture> texture;
    // 4096 exceeds the 2048 limit in the caps, the R8G8B8 format below is refused too, and neither
    // call fills texture.
    EXPECT_EQ(m_device->CreateTexture(4096, 16, 1, 0, PIXELFORMAT_A8R8G8B8, POOL_MANAGED, texture),
              STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->CreateTexture(16, 16, 1, 0, PIXELFORMAT_R8G8B8, POOL_MANAGED, texture), STATUS_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(RenderDeviceBehaviour, ResetWaitsForDefaultPoolResourcesAndRestoresDefaults)
{
    std::unique_ptr<CVertexBuffer> buffer;
    std::unique_ptr<CRenderTexture> target;
    ASSERT_EQ(m_device->CreateVertexBuffer(64, USAGE_DYNAMIC, 0, POOL_DEFAULT, buffer), STATUS_OK);
    ASSERT_EQ(m_device->CreateTexture(32, 32, 1, USAGE_RENDERTARGET, PIXELFORMAT_X8R8G8B8, POOL_DEFAULT, target),
              STATUS_OK);
    m_device->SetRenderState(RS_CULLMODE, CULL_NONE);

    const tPresentParams bigger = SmallBackBuffer(96, 48);
    // The buffer and the render target both live in the default pool, so the first two resets are
    // refused and counted; Reset succeeds only once both are gone.
    EXPECT_EQ(m_device->Reset(bigger), STATUS_INVALIDCALL);
    EXPECT_TRUE(m_log.Contains("default-pool resources are still alive"));
    buffer.reset();
    EXPECT_EQ(m_device->Reset(bigger), STATUS_INVALIDCALL);
    target.reset();
    ASSERT_EQ(m_device->Reset(bigger), STATUS_OK);
    EXPECT_EQ(m_device->GetViolationCount(), 2);

    // Reset brings render states back to their defaults, resizes the back buffer and viewport to
    // 96x48, and makes the back buffer the render target again.
    EXPECT_EQ(m_device->GetRenderState(RS_CULLMODE), static_cast<uint32_t>(CULL_CCW));
    EXPECT_EQ(m_device->GetBackBufferDesc().width, 96u);
    EXPECT_EQ(m_device->GetBackBufferDesc().height, 48u);
    EXPECT_EQ(m_device->GetViewport().width, 96u);
    EXPECT_EQ(m_device->GetRenderTarget(), m_device->GetBackBuffer());

    // The new back buffer is drawn into and read back whole.
    ASSERT_EQ(m_device->Clear(CLEAR_TARGET, 0xFF808000u, 1.0f, 0), STATUS_OK);
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_EQ(m_device->ReadRenderTarget(pixels, width, height), STATUS_OK);
    EXPECT_EQ(width * height, 96u * 48u);
    // The last pixel shows that the clear and the read cover the whole new size; the top byte is
    // masked because the format is X8R8G8B8.
    EXPECT_EQ(pixels.back() & 0xFFFFFF, 0x808000u);
    EXPECT_EQ(m_device->Present(), STATUS_OK);
}

TEST_F(RenderDeviceBehaviour, DestroyedResourcesLeaveNoStaleBinding)
{
    std::unique_ptr<CRenderTexture> texture;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, PIXELFORMAT_A8R8G8B8, POOL_MANAGED, texture), STATUS_OK);
    // Stage 0 is bound directly; stage 1 is bound only inside a recorded block.
    m_device->SetTexture(0, texture.get());
    uint32_t token = 0;
    m_device->BeginStateBlock();
    m_device->SetTexture(1, texture.get());
    m_device->EndStateBlock(token);
    texture.reset();
    // Destroying the texture clears the direct binding, and the block replayed afterwards also
    // leaves stage 1 empty rather than pointing at the destroyed texture.
    EXPECT_EQ(m_device->GetTexture(0), nullptr);
    m_device->ApplyStateBlock(token);
    EXPECT_EQ(m_device->GetTexture(1), nullptr);

    std::unique_ptr<CRenderTexture> target;
    ASSERT_EQ(m_device->CreateTexture(16, 8, 1, USAGE_RENDERTARGET, PIXELFORMAT_A8R8G8B8, POOL_DEFAULT, target),
              STATUS_OK);
    ASSERT_EQ(m_device->SetRenderTarget(target->GetSurfaceLevel(0), false), STATUS_OK);
    // Setting a 16x8 target narrows the viewport to the target's width.
    EXPECT_EQ(m_device->GetViewport().width, 16u);
    target.reset();   // the current target goes: drawing returns to the back buffer
    EXPECT_EQ(m_device->GetRenderTarget(), m_device->GetBackBuffer());
    EXPECT_EQ(m_device->GetViewport().width, 64u);
    EXPECT_EQ(m_device->GetViolationCount(), 0);
}

TEST_F(RenderDeviceBehaviour, ResourcesThatOutliveTheirDeviceFailCleanly)
{
    std::unique_ptr<CVertexBuffer>  buffer;
    std::unique_ptr<CRenderTexture> texture;
    ASSERT_EQ(m_device->CreateVertexBuffer(64, 0, 0, POOL_MANAGED, buffer), STATUS_OK);
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, PIXELFORMAT_L8, POOL_MANAGED, texture), STATUS_OK);
    // The device is destroyed first, so locks on its leftover resources must return
    // STATUS_INVALIDCALL.
    m_device.reset();
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, data, 0), STATUS_INVALIDCALL);
    tLockedRect locked;
    EXPECT_EQ(texture->LockRect(0, locked, 0), STATUS_INVALIDCALL);
}

TEST_F(RenderDeviceBehaviour, TextureLevelsLockWhole)
{
    std::unique_ptr<CRenderTexture> texture;
    // A level count of 0 asks for the full chain down to 1x1.
    ASSERT_EQ(m_device->CreateTexture(8, 4, 0, 0, PIXELFORMAT_A8R8G8B8, POOL_MANAGED, texture), STATUS_OK);
    ASSERT_EQ(texture->GetLevelCount(), 4u);   // 8x4, 4x2, 2x1, 1x1
    tSurfaceDesc desc;
    ASSERT_EQ(texture->GetLevelDesc(2, desc), STATUS_OK);
    EXPECT_EQ(desc.width, 2u);
    EXPECT_EQ(desc.height, 1u);
    // Levels run 0..3, so 4 is out of range.
    EXPECT_EQ(texture->GetLevelDesc(4, desc), STATUS_INVALIDCALL);

    tLockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, 0), STATUS_OK);
    // Row pitch is 8 pixels times 4 bytes; element 9 is row 1, column 1.
    EXPECT_EQ(locked.pitch, 32);
    static_cast<uint32_t*>(locked.bits)[9] = 0x80FF0000u;
    // A level that is already locked cannot be locked again.
    EXPECT_EQ(texture->LockRect(0, locked, 0), STATUS_INVALIDCALL);
    ASSERT_EQ(texture->UnlockRect(0), STATUS_OK);
    // A read-only lock after unlocking sees the pixel written before.
    ASSERT_EQ(texture->LockRect(0, locked, LOCK_READONLY), STATUS_OK);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[9], 0x80FF0000u);
    texture->UnlockRect(0);

    std::unique_ptr<CRenderTexture> compressed;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, PIXELFORMAT_DXT1, POOL_MANAGED, compressed), STATUS_OK);
    ASSERT_EQ(compressed->LockRect(0, locked, 0), STATUS_OK);
    EXPECT_EQ(locked.pitch, 16);   // a row of two 8-byte blocks
    compressed->UnlockRect(0);

    std::unique_ptr<CRenderTexture> target;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, USAGE_RENDERTARGET, PIXELFORMAT_A8R8G8B8, POOL_DEFAULT, target),
              STATUS_OK);
    // A default-pool render target refuses this lock, and level 7 does not exist; with the double
    // lock above, that makes three violations.
    EXPECT_EQ(target->LockRect(0, locked, LOCK_READONLY), STATUS_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(7, locked, 0), STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->GetViolationCount(), 3);
}

TEST_F(RenderDeviceBehaviour, ClearFillsTheViewportOfTheTarget)
{
    // The first and last pixels show the clear covering the default viewport, which spans the
    // whole 64x64 back buffer.
    ASSERT_EQ(m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF336699u, 1.0f, 0), STATUS_OK);
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_EQ(m_device->ReadRenderTarget(pixels, width, height), STATUS_OK);
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 64u);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(pixels[64 * 64 - 1] & 0xFFFFFF, 0x336699u);
    // A clear with no flags would clear nothing and is refused.
    EXPECT_EQ(m_device->Clear(0, 0, 1.0f, 0), STATUS_INVALIDCALL);
    ASSERT_EQ(m_device->Present(), STATUS_OK);
}

TEST_F(RenderDeviceBehaviour, ScenesNestOnlyOnce)
{
    // A second BeginScene, a Present inside the scene and a second EndScene are each refused,
    // giving three violations.
    ASSERT_EQ(m_device->BeginScene(), STATUS_OK);
    EXPECT_EQ(m_device->BeginScene(), STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->Present(), STATUS_INVALIDCALL);
    ASSERT_EQ(m_device->EndScene(), STATUS_OK);
    EXPECT_EQ(m_device->EndScene(), STATUS_INVALIDCALL);
    EXPECT_EQ(m_device->GetViolationCount(), 3);
}
