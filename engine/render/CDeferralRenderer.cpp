/*
 * Collects models into batches held in four locked dynamic vertex and index buffers, and draws
 * each batch with one indexed call. Add picks a buffer by comparing state keys. Merge moves the
 * model's vertices into world space on the processor, writes them after the batch's pending
 * vertices and rebases its indices. RenderBuffer unlocks the buffers, sets the first model's
 * states, draws the pending range and locks what follows. Each buffer keeps a base (vertices and
 * indices already drawn since the last discard) and a count (the pending batch); writes land at
 * base plus count. A change of device releases every buffer, and a buffer is created again when a
 * model next joins it.
 */
#include "engine/render/CDeferralRenderer.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/log/CDebugLog.h"
#include "engine/model/CD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"

namespace
{
// 10240 vertices of 36 bytes make 368640 bytes, and 40960 16-bit indices make 81920 bytes; each
// buffer is created and locked at these sizes.
constexpr uint32_t kVertexBytes = CDeferralRenderer::kMaxVertices * CDeferralRenderer::kVertexStride;
constexpr uint32_t kIndexBytes = CDeferralRenderer::kMaxIndices * 2;

// The layout written into the vertex buffer: position, normal, packed colour and one texture
// coordinate pair, 36 bytes to match kVertexStride.
struct tBatchVertex
{
    float    x, y, z;
    float    nx, ny, nz;
    uint32_t diffuse;
    float    u, v;
};
static_assert(sizeof(tBatchVertex) == CDeferralRenderer::kVertexStride, "batch vertices are 36 bytes");

bool IsAdditiveWithoutDepthWrites(const tStateKey& key)
{
    // Additive batches that write no depth neither hide one another nor depend on draw order for
    // their sum, which is why Add lets them wait in separate buffers.
    return key.iAlphaFunction == ALPHA_ADD && key.bUseAlpha && !key.bZWriteEnable;
}

// The model's colour as its vertices carry it: additive blends ignore the
// source alpha, so it is folded into the colour.
uint32_t VertexColour(const CModel& model)
{
    const uint32_t factor = model.dwTextureFactor;
    // Models without alpha, or with another blend, pass the factor through unchanged, alpha
    // included.
    if (!model.bUseAlpha || (model.eAlphaFunc != ALPHA_ADD && model.eAlphaFunc != ALPHA_SATURATE)) {
        return factor;
    }
    // Example: factor 0x80FF4020 has a = 128. Red 255 becomes (255 * 128) >> 8 = 127, green 64
    // becomes 32 and blue 32 becomes 16, giving 0xFF7F2010 with alpha forced to full.
    const uint32_t a = factor >> 24;
    const uint32_t r = (((factor >> 16) & 0xFF) * a) >> 8;
    const uint32_t g = (((factor >> 8) & 0xFF) * a) >> 8;
    const uint32_t b = ((factor & 0xFF) * a) >> 8;
    return 0xFF000000u | r << 16 | g << 8 | b;
}
}  // namespace

bool StateKeysEqual(const tStateKey& a, const tStateKey& b)
{
    if (a.b2D != b.b2D || a.bUseAlpha != b.bUseAlpha || a.iAlphaFunction != b.iAlphaFunction ||
        a.bZWriteEnable != b.bZWriteEnable || a.bZBufferEnable != b.bZBufferEnable ||
        a.bEnableLighting != b.bEnableLighting || a.bEnableDynamicLighting != b.bEnableDynamicLighting ||
        a.bEnableSpecular != b.bEnableSpecular || a.iCullMode != b.iCullMode || a.iMipFilter != b.iMipFilter ||
        a.iMinMagFilter != b.iMinMagFilter || a.bLit != b.bLit) {
        return false;
    }
    // Materials compare as raw bytes, so every byte of the two tMaterial values must match.
    if (std::memcmp(&a.material, &b.material, sizeof(tMaterial)) != 0) {
        return false;
    }
    // Every model offered is compared with its batch's key: the same texture
    // object (the usual case) is settled without locking both references.
    // Otherwise two references match when they lead to the same device
    // texture, two missing ones included.
    if (!a.texture.owner_before(b.texture) && !b.texture.owner_before(a.texture)) {
        return true;
    }
    return LockD3DTexture(a.texture) == LockD3DTexture(b.texture);
}

CDeferralRenderer::CDeferralRenderer() = default;
CDeferralRenderer::~CDeferralRenderer() = default;

bool CDeferralRenderer::Add(CRenderDevice& device, CRenderStateRecord& record, CModel& model, const CMatrix& world)
{
    // The record is built on first use; a record that cannot be built refuses the model.
    if (!record.IsBuilt() && !record.Build(model)) {
        return false;
    }
    // A model that cannot fit even an empty buffer would discard it and
    // retry for ever: it is drawn at once instead.
    if (record.GetVertices()->size() > kMaxVertices || record.GetIndices()->size() > kMaxIndices) {
        return false;
    }
    if (m_pDevice != &device) {
        // Buffers of another device cannot be drawn on this one.
        for (tBuffer& buffer : m_buffers) {
            ReleaseBuffers(buffer);
            // ReleaseBuffers already zeroes the counts; clearing the first model too leaves no
            // batch tied to the old device.
            buffer.firstModel = nullptr;
        }
        m_pDevice = &device;
    }
    const tStateKey& key = record.GetKey();
    // Each pass either merges or draws everything. DrawAll leaves buffer 0 with no pending
    // vertices, so the next pass merges there.
    for (;;) {
        tBuffer& first = m_buffers[0];
        // An empty buffer 0 adopts the new key; an equal key extends its batch.
        if (first.vertexCount == 0 || StateKeysEqual(first.key, key)) {
            return Merge(first, record, model, world);
        }
        // When both keys are additive without depth writes and share the same 2D flag, the model
        // joins the first side buffer that is empty or has an equal key, and buffer 0's batch
        // keeps waiting.
        if (IsAdditiveWithoutDepthWrites(first.key) && IsAdditiveWithoutDepthWrites(key) && first.key.b2D == key.b2D) {
            for (uint32_t i = 1; i < kBufferCount; ++i) {
                tBuffer& side = m_buffers[i];
                if (side.vertexCount == 0 || StateKeysEqual(side.key, key)) {
                    return Merge(side, record, model, world);
                }
            }
        }
        // A different key with no free side buffer draws every pending batch first, so earlier
        // models are drawn before this one.
        DrawAll();
    }
}

bool CDeferralRenderer::Merge(tBuffer& buffer, const CRenderStateRecord& record, CModel& model, const CMatrix& world)
{
    // The device buffers are made lazily, for the first model a buffer takes after start-up or a
    // release.
    if (!buffer.vertices && !CreateBuffers(buffer)) {
        return false;
    }
    const std::vector<tDeferralVertex>& source = *record.GetVertices();
    const std::vector<uint16_t>&        sourceIndices = *record.GetIndices();
    const uint32_t                      v = static_cast<uint32_t>(source.size());
    const uint32_t                      i = static_cast<uint32_t>(sourceIndices.size());
    for (;;) {
        // A batch's key and first model come from the model that opens it; RenderBuffer sets that
        // model's states for the whole batch.
        if (buffer.vertexCount == 0) {
            buffer.key = record.GetKey();
            buffer.firstModel = &model;
        }
        // Example: base 9000, 1000 pending and a 500-vertex model give 10500 > 10240. The pending
        // 1000 are drawn, the buffer is discarded and relocked from 0, and the next pass fits
        // because Add refused models larger than a whole buffer.
        if (buffer.vertexBase + buffer.vertexCount + v <= kMaxVertices &&
            buffer.indexBase + buffer.indexCount + i <= kMaxIndices) {
            break;
        }
        RenderBuffer(buffer, true);
        // A failed relock leaves a write pointer null, and the model is refused.
        if (!buffer.vertexWrite || !buffer.indexWrite) {
            return false;
        }
    }
    // Pointers left null by a failed lock in an earlier draw also refuse the model here.
    if (!buffer.vertexWrite || !buffer.indexWrite) {
        return false;
    }

    // Matrix elements in locals: the output could alias them as far as the
    // compiler knows, and reloading them per vertex costs more than the maths.
    const CMatrix& w = world;
    const float    w11 = w.m[0][0], w12 = w.m[0][1], w13 = w.m[0][2];
    const float    w21 = w.m[1][0], w22 = w.m[1][1], w23 = w.m[1][2];
    const float    w31 = w.m[2][0], w32 = w.m[2][1], w33 = w.m[2][2];
    const float    w41 = w.m[3][0], w42 = w.m[3][1], w43 = w.m[3][2];
    const CMatrix& t = model.m4x4Texture[0];
    const float    t11 = t.m[0][0], t12 = t.m[0][1], t21 = t.m[1][0], t22 = t.m[1][1], t31 = t.m[2][0],
                t32 = t.m[2][1];
    const uint32_t       colour = VertexColour(model);
    // Writing starts after the batch's pending vertices, because vertexWrite already points at the
    // base.
    tBatchVertex* const  out = reinterpret_cast<tBatchVertex*>(buffer.vertexWrite) + buffer.vertexCount;
    const tDeferralVertex* const in = source.data();
    // lit and shift arrive as std::true_type or std::false_type, so each of the four
    // instantiations keeps only its own branches and tests nothing per vertex.
    const auto append = [&](auto lit, auto shift) {
        for (uint32_t n = 0; n < v; ++n) {
            const tDeferralVertex& s = in[n];
            tBatchVertex           d;
            // Row-vector transform: the position times the upper 3x3, plus the translation held in
            // row 3.
            d.x = s.x * w11 + s.y * w21 + s.z * w31 + w41;
            d.y = s.x * w12 + s.y * w22 + s.z * w32 + w42;
            d.z = s.x * w13 + s.y * w23 + s.z * w33 + w43;
            if (decltype(lit)::value) {
                // Lit normals use only the 3x3 part, without the translation; unlit normals are
                // copied unchanged.
                d.nx = s.nx * w11 + s.ny * w21 + s.nz * w31;
                d.ny = s.nx * w12 + s.ny * w22 + s.nz * w32;
                d.nz = s.nx * w13 + s.ny * w23 + s.nz * w33;
            } else {
                d.nx = s.nx;
                d.ny = s.ny;
                d.nz = s.nz;
            }
            d.diffuse = colour;
            if (decltype(shift)::value) {
                // Texture coordinates use the 2D form of the texture matrix: its 2x2 part, plus
                // the translation held in its third row.
                d.u = s.u * t11 + s.v * t21 + t31;
                d.v = s.u * t12 + s.v * t22 + t32;
            } else {
                d.u = s.u;
                d.v = s.v;
            }
            out[n] = d;
        }
    };
    const bool lit = record.GetKey().bLit;
    const bool shift = model.bTextureTransform[0];
#if defined(__SSE2__)
    if (!lit && !shift) {
        // The common case (unlit, no shift) four lanes at a time: a row-vector
        // position transform, the normal and colour as one 16-byte store.
        const __m128  r0 = _mm_loadu_ps(w.m[0]);
        const __m128  r1 = _mm_loadu_ps(w.m[1]);
        const __m128  r2 = _mm_loadu_ps(w.m[2]);
        const __m128  r3 = _mm_loadu_ps(w.m[3]);
        // _mm_set_epi32 lists lanes from high to low, so the colour lands in lane 3 and the mask
        // keeps lanes 0 to 2.
        const __m128i colourLane = _mm_set_epi32(static_cast<int>(colour), 0, 0, 0);
        const __m128i keepNormal = _mm_set_epi32(0, -1, -1, -1);
        uint8_t*      dst = reinterpret_cast<uint8_t*>(out);
        for (uint32_t n = 0; n < v; ++n, dst += sizeof(tBatchVertex)) {
            const float* s = &in[n].x;
            // Starts from row 3 (the translation) and adds x, y and z times rows 0 to 2, giving
            // the same position as the scalar path; lane 3 is not kept.
            __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(s[0]), r0), r3);
            p = _mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(s[1]), r1));
            p = _mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(s[2]), r2));
            // Normal and u: (nx, ny, nz, u) with u replaced by the colour.
            const __m128i normal = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3));
            const __m128i tail = _mm_or_si128(_mm_and_si128(normal, keepNormal), colourLane);
            _mm_storeu_ps(reinterpret_cast<float*>(dst), p);             // x, y, z (w is overwritten next)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 12), tail);  // nx, ny, nz, colour
            // The stores overlap and must run in this order: bytes 0 to 15, then 12 to 27 over the
            // unused lane, then u and v at 28 to 35, ending exactly at the 36-byte stride.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 28),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 6)));   // u, v
        }
    } else
#endif
    if (lit && shift) {
        append(std::true_type{}, std::true_type{});
    } else if (lit) {
        append(std::true_type{}, std::false_type{});
    } else if (shift) {
        append(std::false_type{}, std::true_type{});
    } else {
        append(std::false_type{}, std::false_type{});
    }
    uint16_t*      indexOut = buffer.indexWrite + buffer.indexCount;
    // Indices are rebased by the pending count alone, because RenderBuffer passes the base as the
    // base vertex. A model merged after 300 pending vertices turns index 5 into 305.
    const uint16_t offset = static_cast<uint16_t>(buffer.vertexCount);
    for (const uint16_t index : sourceIndices) {
        *indexOut++ = static_cast<uint16_t>(index + offset);
    }
    buffer.vertexCount += v;
    buffer.indexCount += i;
    return true;
}

bool CDeferralRenderer::CreateBuffers(tBuffer& buffer)
{
    CRenderDevice& device = *m_pDevice;
    if (device.CreateVertexBuffer(kVertexBytes, USAGE_DYNAMIC, kVertexFormat, POOL_DEFAULT, buffer.vertices) !=
            STATUS_OK ||
        device.CreateIndexBuffer(kIndexBytes, USAGE_DYNAMIC, POOL_DEFAULT, buffer.indices) != STATUS_OK) {
        // A failure at either creation or lock releases whatever was made, so the buffer is not
        // left half built.
        ReleaseBuffers(buffer);
        return false;
    }
    void* vertices = nullptr;
    void* indices = nullptr;
    // Both buffers are locked whole, with discard, at creation, so writes start at offset 0.
    if (buffer.vertices->Lock(0, kVertexBytes, vertices, LOCK_DISCARD) != STATUS_OK ||
        buffer.indices->Lock(0, kIndexBytes, indices, LOCK_DISCARD) != STATUS_OK) {
        ReleaseBuffers(buffer);
        return false;
    }
    buffer.vertexWrite = static_cast<uint8_t*>(vertices);
    buffer.indexWrite = static_cast<uint16_t*>(indices);
    buffer.vertexBase = buffer.vertexCount = buffer.indexBase = buffer.indexCount = 0;
    return true;
}

void CDeferralRenderer::RenderBuffer(tBuffer& buffer, bool discard)
{
    // Returns when nothing was written since the last discard, when a plain draw finds no pending
    // batch, or when there is no buffer or device. A discard with only drawn vertices still goes
    // on to relock from the start.
    if (buffer.vertexBase + buffer.vertexCount == 0 || (!discard && buffer.vertexCount == 0) || !buffer.vertices ||
        !m_pDevice) {
        return;
    }
    CRenderDevice& device = *m_pDevice;
    CDebugLog&     log = CDebugLog::Instance();
    if (buffer.vertexCount > 0 && buffer.firstModel) {
        CModel& model = *buffer.firstModel;
        model.ApplyRenderStates(device);
        // The vertices already carry the texture transform and the model's colour, so the device's
        // texture transform is switched off and the texture factor is set to white.
        device.SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
        device.SetRenderState(RS_TEXTUREFACTOR, 0xFFFFFFFFu);
        if (model.bUseAlpha) {
            // Each model keeps its own colour (and for Normal, its alpha)
            // through the vertex colour.
            if (model.eAlphaFunc == ALPHA_NORMAL) {
                device.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
                device.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
            } else if (model.eAlphaFunc == ALPHA_ADD || model.eAlphaFunc == ALPHA_SATURATE) {
                device.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
            }
        }
        device.SetMaterial(buffer.key.material);
        device.SetTexture(0, LockD3DTexture(buffer.key.texture));
        // The vertices are already in world space; the world transform set here only negates x.
        CMatrix mirrored = IdentityMatrix;
        mirrored.m[0][0] = -1.0f;
        device.SetTransform(TS_WORLD, mirrored);
    }
    device.SetVertexFormat(kVertexFormat);
    // The device draws from unlocked buffers, so both are unlocked here and relocked at the end.
    buffer.vertices->Unlock();
    buffer.indices->Unlock();
    buffer.vertexWrite = nullptr;
    buffer.indexWrite = nullptr;
    if (buffer.vertexCount > 0 && buffer.firstModel) {
        if (log.IsLevelEnabled(3)) {
            const std::shared_ptr<CTexture> texture = buffer.key.texture.lock();
            log.LogLevel(3, "Rendering deferral buffer with %i vertices and %i indices. Texture \"%s\".",
                         static_cast<int>(buffer.vertexCount), static_cast<int>(buffer.indexCount),
                         texture ? texture->GetKey().c_str() : "");
        }
        device.SetStreamSource(buffer.vertices.get(), kVertexStride);
        // The base vertex is the batch's base, which is why Merge rebased indices by the pending
        // count alone; indexCount / 3 triangles are drawn starting at indexBase.
        device.SetIndices(buffer.indices.get(), buffer.vertexBase);
        device.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, buffer.vertexCount, buffer.indexBase, buffer.indexCount / 3);
    }
    // The drawn range joins the base, so a later batch in this buffer writes after it.
    buffer.vertexBase += buffer.vertexCount;
    buffer.vertexCount = 0;
    buffer.indexBase += buffer.indexCount;
    buffer.indexCount = 0;

    // No-overwrite locks only the region after the drawn ranges. A discard instead hands back a
    // whole buffer and resets both bases to 0.
    uint32_t flags = LOCK_NOOVERWRITE;
    if (discard) {
        log.LogLevel(3, "Discarding deferral buffer with %i vertices and %i indices.",
                     static_cast<int>(buffer.vertexBase), static_cast<int>(buffer.indexBase));
        flags = LOCK_DISCARD;
        buffer.vertexBase = 0;
        buffer.indexBase = 0;
    }
    void* vertices = nullptr;
    void* indices = nullptr;
    // Example: a base of 1000 locks from byte 36000 for 332640 bytes, the rest of the buffer.
    const bool lockedVertices =
        buffer.vertices->Lock(buffer.vertexBase * kVertexStride, kVertexBytes - buffer.vertexBase * kVertexStride,
                              vertices, flags) == STATUS_OK;
    const bool lockedIndices =
        buffer.indices->Lock(buffer.indexBase * 2, kIndexBytes - buffer.indexBase * 2, indices, flags) == STATUS_OK;
    // Writes go after the batch's own count, so the pointers stand at the
    // region's start.
    buffer.vertexWrite = lockedVertices ? static_cast<uint8_t*>(vertices) : nullptr;
    buffer.indexWrite = lockedIndices ? static_cast<uint16_t*>(indices) : nullptr;
}

void CDeferralRenderer::Flush()
{
    // Counted for tests.
    ++m_iFlushes;
    DrawAll();
}

void CDeferralRenderer::DrawAll()
{
    // Plain draws, buffer 0 first; no buffer is discarded, so each keeps filling from its new
    // base.
    for (tBuffer& buffer : m_buffers) {
        RenderBuffer(buffer, false);
    }
}

void CDeferralRenderer::ReleaseBuffers(tBuffer& buffer)
{
    // Counts are cleared along with the buffers, dropping any pending batch; keys and first models
    // stay.
    buffer.vertices.reset();
    buffer.indices.reset();
    buffer.vertexWrite = nullptr;
    buffer.indexWrite = nullptr;
    buffer.vertexBase = buffer.vertexCount = buffer.indexBase = buffer.indexCount = 0;
}

void CDeferralRenderer::InvalidateDeviceObjects()
{
    for (tBuffer& buffer : m_buffers) {
        ReleaseBuffers(buffer);
    }
}

void CDeferralRenderer::ForgetModel(const CModel& model)
{
    for (tBuffer& buffer : m_buffers) {
        if (buffer.firstModel == &model) {
            // Only the pending counts are cleared. The buffer stays locked, and the next batch
            // overwrites the dropped vertices from the same base.
            buffer.vertexCount = 0;
            buffer.indexCount = 0;
            buffer.firstModel = nullptr;
        }
    }
}
