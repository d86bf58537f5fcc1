/*
 * Keeps one reusable pair of device vertex and index buffers. Each Fill creates a buffer only when
 * it is missing or too small, then locks both buffers and hands their memory to a copy function
 * the caller gives.
 */
#include "Source/Level/CLevelDrawBuffers.h"

#include <algorithm>

#include "engine/platform/render/CRenderDevice.h"

CLevelDrawBuffers::CLevelDrawBuffers() = default;
CLevelDrawBuffers::~CLevelDrawBuffers() = default;

void CLevelDrawBuffers::Release()
{
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
}

bool CLevelDrawBuffers::Fill(CRenderDevice& device, size_t vertexBytes, size_t indexBytes, uint32_t vertexFormat,
                             const std::function<void(uint8_t*, uint8_t*)>& copy)
{
    // Counted on every call, including calls that fail.
    ++m_iFills;
    // A buffer of length 0 cannot be made: nothing to draw keeps a small one.
    vertexBytes = std::max<size_t>(vertexBytes, 64);
    indexBytes  = std::max<size_t>(indexBytes, 64);
    // The device takes 32-bit lengths; a larger request drops both buffers and fails.
    if (vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX) {
        Release();
        return false;
    }
    // An existing buffer at least this long is reused, so a smaller fill keeps the larger buffer.
    if (!m_vertexBuffer || m_vertexBuffer->GetLength() < vertexBytes) {
        m_vertexBuffer.reset();
        if (device.CreateVertexBuffer(uint32_t(vertexBytes), USAGE_WRITEONLY, vertexFormat, POOL_DEFAULT,
                                      m_vertexBuffer) != STATUS_OK) {
            Release();
            return false;
        }
    }
    if (!m_indexBuffer || m_indexBuffer->GetLength() < indexBytes) {
        m_indexBuffer.reset();
        if (device.CreateIndexBuffer(uint32_t(indexBytes), USAGE_WRITEONLY, POOL_DEFAULT, m_indexBuffer) !=
            STATUS_OK) {
            Release();
            return false;
        }
    }
    void* vertices = nullptr;
    void* indices  = nullptr;
    if (m_vertexBuffer->Lock(0, 0, vertices, 0) != STATUS_OK) {
        Release();
        return false;
    }
    if (m_indexBuffer->Lock(0, 0, indices, 0) != STATUS_OK) {
        // The vertex buffer is already locked, so it is unlocked before both buffers are dropped.
        m_vertexBuffer->Unlock();
        Release();
        return false;
    }
    // The buffers may be longer than requested after an earlier larger fill; copy receives only
    // the two start addresses.
    copy(static_cast<uint8_t*>(vertices), static_cast<uint8_t*>(indices));
    m_vertexBuffer->Unlock();
    m_indexBuffer->Unlock();
    return true;
}
