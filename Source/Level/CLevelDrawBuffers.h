#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CIndexBuffer;
class CRenderDevice;
class CVertexBuffer;

// The one vertex buffer and 16-bit index buffer a ground mesh draws its
// visible part from (default pool: they go with a lost device). They grow
// but never shrink.
class CLevelDrawBuffers
{
public:
    CLevelDrawBuffers();
    ~CLevelDrawBuffers();

    // Makes or grows both buffers to hold the bytes, locks them and lets
    // `copy` write the vertices and indices. False when a buffer cannot be
    // made or locked: both are then dropped, so the next frame tries again.
    bool Fill(CRenderDevice& device, size_t vertexBytes, size_t indexBytes, uint32_t vertexFormat,
              const std::function<void(uint8_t* vertices, uint8_t* indices)>& copy);
    void Release();

    CVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer.get(); }
    CIndexBuffer*  GetIndexBuffer() const { return m_indexBuffer.get(); }
    bool           Exist() const { return m_vertexBuffer != nullptr; }
    // How many times the buffers were filled (for tests and measurements).
    uint32_t GetFillCount() const { return m_iFills; }

private:
    std::unique_ptr<CVertexBuffer> m_vertexBuffer;
    std::unique_ptr<CIndexBuffer>  m_indexBuffer;
    uint32_t                       m_iFills = 0;
};
