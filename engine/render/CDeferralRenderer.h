#pragma once
#include <cstdint>
#include <memory>

#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"
#include "engine/shader/CRenderStateRecord.h"

class CIndexBuffer;
class CModel;
class CRenderDevice;
class CVertexBuffer;

// Batches deferrable X-file models: their vertices are moved into world space
// on the processor and appended to a large dynamic buffer, and each batch of
// models with equal state keys is drawn with one call, in the states of its
// first model. Buffer 0 holds the current batch of any kind; buffers 1 to 3
// let additive batches without depth writes collect side by side. A buffer
// fills front to back within a frame with no-overwrite locks and is only
// discarded when a model no longer fits. Main thread only.
class CDeferralRenderer : public tmSingleton<CDeferralRenderer>
{
public:
    static constexpr uint32_t kBufferCount = 4;
    static constexpr uint32_t kMaxVertices = 10240;
    static constexpr uint32_t kMaxIndices = 40960;
    static constexpr uint32_t kVertexStride = 36;
    static constexpr uint32_t kVertexFormat = 0x152;   // position, normal, diffuse, one texture set

    CDeferralRenderer();
    ~CDeferralRenderer();
    CDeferralRenderer(const CDeferralRenderer&) = delete;
    CDeferralRenderer& operator=(const CDeferralRenderer&) = delete;

    // Offers a model with its world matrix (local transform included). False
    // means refused (no record, no buffers, or more geometry than a buffer
    // holds): the caller draws it at once and never offers it again.
    bool Add(CRenderDevice& device, CRenderStateRecord& record, CModel& model, const CMatrix& world);
    // Draws the pending batch of every buffer, buffer 0 first.
    void Flush();
    // The device is lost: the buffers go; keys and first models stay, and
    // the buffers are made again when a model next joins one.
    void InvalidateDeviceObjects();
    // A model that dies takes its pending batches with it: their states are
    // its own, so they can no longer be drawn.
    void ForgetModel(const CModel& model);

    // For tests: what a buffer holds.
    uint32_t GetVertexBase(uint32_t buffer) const { return m_buffers[buffer].vertexBase; }
    uint32_t GetVertexCount(uint32_t buffer) const { return m_buffers[buffer].vertexCount; }
    uint32_t GetIndexCount(uint32_t buffer) const { return m_buffers[buffer].indexCount; }
    bool     HasBuffers(uint32_t buffer) const { return m_buffers[buffer].vertices != nullptr; }
    int      GetFlushCount() const { return m_iFlushes; }

private:
    struct tBuffer
    {
        tStateKey                      key;
        CModel*                        firstModel = nullptr;
        std::unique_ptr<CVertexBuffer> vertices;
        std::unique_ptr<CIndexBuffer>  indices;
        uint8_t*                       vertexWrite = nullptr;
        uint16_t*                      indexWrite = nullptr;
        uint32_t                       vertexBase = 0;
        uint32_t                       vertexCount = 0;
        uint32_t                       indexBase = 0;
        uint32_t                       indexCount = 0;
    };

    bool Merge(tBuffer& buffer, const CRenderStateRecord& record, CModel& model, const CMatrix& world);
    bool CreateBuffers(tBuffer& buffer);
    void RenderBuffer(tBuffer& buffer, bool discard);
    void DrawAll();
    void ReleaseBuffers(tBuffer& buffer);

    tBuffer        m_buffers[kBufferCount];
    CRenderDevice* m_pDevice = nullptr;
    int            m_iFlushes = 0;
};

// Keys are equal when every state they fix is; two missing textures match.
bool StateKeysEqual(const tStateKey& a, const tStateKey& b);
