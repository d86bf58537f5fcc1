#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/render/RenderTypes.h"

class CPlatformWindow;

// Resources of a render device. The device makes them and the caller owns
// them (unique_ptr); destroying one unbinds it wherever the device still
// uses it. A resource may outlive its device: its calls then fail with
// STATUS_INVALIDCALL. Resources in POOL_DEFAULT must be destroyed before
// CRenderDevice::Reset, as the device refuses to reset while any lives.

class CRenderSurface
{
public:
    virtual ~CRenderSurface() = default;
    virtual const tSurfaceDesc& GetDesc() const = 0;
};

class CRenderTexture
{
public:
    virtual ~CRenderTexture() = default;
    virtual uint32_t GetLevelCount() const = 0;
    // STATUS_INVALIDCALL for a level past the last.
    virtual tStatus GetLevelDesc(uint32_t level, tSurfaceDesc& desc) const = 0;
    // Locks a whole level of a managed or system-memory texture. The memory
    // holds the level top row first; compressed levels hold their 4x4
    // blocks. A READONLY lock uploads nothing on unlock. Render targets and
    // a level already locked refuse with STATUS_INVALIDCALL.
    virtual tStatus LockRect(uint32_t level, tLockedRect& locked, uint32_t lockFlags) = 0;
    virtual tStatus UnlockRect(uint32_t level) = 0;
    // The surface of a level, owned by the texture and valid while it lives;
    // null past the last level. A render-target texture's level 0 can be
    // set as the render target.
    virtual CRenderSurface* GetSurfaceLevel(uint32_t level) = 0;
};

class CVertexBuffer
{
public:
    virtual ~CVertexBuffer() = default;
    virtual uint32_t GetLength() const = 0;      // bytes
    virtual uint32_t GetFormat() const = 0;      // vertex format given at creation (may be 0)
    virtual uint32_t GetUsage() const = 0;
    // Locks `size` bytes from `offset`; size 0 locks to the end. DISCARD and
    // NOOVERWRITE are for USAGE_DYNAMIC buffers. A range past the end, a
    // second lock, or a bad flag: STATUS_INVALIDCALL, logged and counted.
    virtual tStatus Lock(uint32_t offset, uint32_t size, void*& data, uint32_t lockFlags) = 0;
    virtual tStatus Unlock() = 0;
};

class CIndexBuffer
{
public:
    virtual ~CIndexBuffer() = default;
    virtual uint32_t GetLength() const = 0;      // bytes; indices are 16-bit
    virtual uint32_t GetUsage() const = 0;
    virtual tStatus  Lock(uint32_t offset, uint32_t size, void*& data, uint32_t lockFlags) = 0;
    virtual tStatus  Unlock() = 0;
};

// One recorded call of a device (see EnableCallLog). Fields beyond the kind
// depend on it; Describe() gives the readable form tests compare against.
struct tRenderCall
{
    enum eKind : uint8_t
    {
        SET_RENDER_STATE, SET_STAGE_STATE, SET_TEXTURE, SET_TRANSFORM, SET_MATERIAL, SET_LIGHT,
        LIGHT_ENABLE, SET_CLIP_PLANE, SET_VERTEX_FORMAT, SET_STREAM_SOURCE, SET_INDICES, SET_VIEWPORT,
        SET_RENDER_TARGET, DRAW_PRIMITIVE, DRAW_INDEXED_PRIMITIVE, DRAW_PRIMITIVE_UP,
        DRAW_INDEXED_PRIMITIVE_UP, CLEAR, BEGIN_SCENE, END_SCENE, PRESENT, RESET, BEGIN_STATE_BLOCK,
        END_STATE_BLOCK, APPLY_STATE_BLOCK, CAPTURE_STATE_BLOCK, DELETE_STATE_BLOCK, COPY_RECTS,
        CREATE_TEXTURE, CREATE_VERTEX_BUFFER, CREATE_INDEX_BUFFER, CREATE_RENDER_TARGET
    };
    explicit tRenderCall(eKind kind_, uint32_t a_ = 0, uint32_t b_ = 0, uint32_t c_ = 0, uint32_t d_ = 0,
                         uint32_t e_ = 0)
        : kind(kind_), a(a_), b(b_), c(c_), d(d_), e(e_)
    {
    }

    eKind    kind;
    uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    float    f[4] = {};
    CMatrix  matrix;

    std::string Describe() const;
};

// The render device: the fixed-function pipeline that the engine draws
// with, shaped like the device of the original design so the rendering code
// maps one to one. Calls return STATUS_OK or a failure; a call that breaks
// the device's rules (an index past the vertices, a lock past the end, a
// clip plane past the caps, a stale state block) fails with
// STATUS_INVALIDCALL, logs one line and counts a violation, so tests can
// assert that none happened. Main thread only.
class CRenderDevice
{
public:
    virtual ~CRenderDevice() = default;

    // ---- device life ----
    virtual const tDeviceCaps& GetCaps() const = 0;
    // STATUS_OK, STATUS_DEVICELOST (wait), or STATUS_DEVICENOTRESET (Reset now).
    virtual tStatus TestCooperativeLevel() = 0;
    // Rebuilds the back buffer with new parameters. Refused while any
    // POOL_DEFAULT resource lives. Every state returns to its default.
    virtual tStatus Reset(const tPresentParams& params) = 0;
    // Shows the back buffer. Non-zero means the device was lost.
    virtual tStatus Present() = 0;
    virtual const tPresentParams& GetPresentParams() const = 0;
    virtual tSurfaceDesc GetBackBufferDesc() const = 0;
    virtual uint32_t GetAvailableTextureMem() const = 0;
    // Moves the (software) cursor; accepted for the window procedure's sake.
    virtual void SetCursorPosition(int x, int y) = 0;

    virtual tStatus BeginScene() = 0;
    virtual tStatus EndScene() = 0;
    // Clears the viewport of the current render target.
    virtual tStatus Clear(uint32_t clearFlags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual tStatus SetViewport(const tViewport& viewport) = 0;
    virtual tViewport GetViewport() const = 0;

    // ---- states ----
    virtual tStatus  SetRenderState(eRenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(eRenderState state) const = 0;
    virtual tStatus  SetTextureStageState(uint32_t stage, eTextureStageState state, uint32_t value) = 0;
    virtual uint32_t GetTextureStageState(uint32_t stage, eTextureStageState state) const = 0;
    // The texture is not owned; null unbinds.
    virtual tStatus         SetTexture(uint32_t stage, CRenderTexture* texture) = 0;
    virtual CRenderTexture* GetTexture(uint32_t stage) const = 0;
    virtual tStatus         SetTransform(eTransform which, const CMatrix& matrix) = 0;
    virtual const CMatrix&  GetTransform(eTransform which) const = 0;
    virtual tStatus          SetMaterial(const tMaterial& material) = 0;
    virtual const tMaterial& GetMaterial() const = 0;
    // Lights 0..kMaxLights-1.
    virtual tStatus SetLight(uint32_t index, const tLight& light) = 0;
    virtual tStatus GetLight(uint32_t index, tLight& light) const = 0;
    virtual tStatus LightEnable(uint32_t index, bool enable) = 0;
    virtual bool    IsLightEnabled(uint32_t index) const = 0;
    // A plane a*x + b*y + c*z + d >= 0 keeps a point; in world space.
    virtual tStatus SetClipPlane(uint32_t index, const float plane[4]) = 0;
    virtual tStatus GetClipPlane(uint32_t index, float plane[4]) const = 0;

    // ---- geometry ----
    virtual tStatus  SetVertexFormat(uint32_t fvf) = 0;
    virtual uint32_t GetVertexFormat() const = 0;
    virtual tStatus  SetStreamSource(CVertexBuffer* buffer, uint32_t stride) = 0;
    // Indices drawn are added to baseVertex before they reach the stream.
    virtual tStatus SetIndices(CIndexBuffer* buffer, uint32_t baseVertex) = 0;
    virtual tStatus DrawPrimitive(ePrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual tStatus DrawIndexedPrimitive(ePrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                         uint32_t startIndex, uint32_t primitiveCount) = 0;
    virtual tStatus DrawPrimitiveUP(ePrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) = 0;
    virtual tStatus DrawIndexedPrimitiveUP(ePrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                           uint32_t primitiveCount, const uint16_t* indices,
                                           const void* vertices, uint32_t stride) = 0;

    // ---- resources ----
    // levels 0 makes the whole chain. STATUS_OUTOFVIDEOMEMORY when memory
    // runs out; STATUS_INVALIDCALL for a format the device cannot hold or a
    // size past the caps.
    virtual tStatus CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  ePixelFormat format, ePool pool, std::unique_ptr<CRenderTexture>& texture) = 0;
    virtual tStatus CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, ePool pool,
                                       std::unique_ptr<CVertexBuffer>& buffer) = 0;
    virtual tStatus CreateIndexBuffer(uint32_t length, uint32_t usage, ePool pool,
                                      std::unique_ptr<CIndexBuffer>& buffer) = 0;
    // A plain render-target surface (POOL_DEFAULT).
    virtual tStatus CreateRenderTarget(uint32_t width, uint32_t height, ePixelFormat format,
                                       std::unique_ptr<CRenderSurface>& surface) = 0;
    // The back buffer, owned by the device, valid until the next Reset.
    virtual CRenderSurface* GetBackBuffer() = 0;
    // The current render target (the back buffer unless one was set).
    virtual CRenderSurface* GetRenderTarget() = 0;
    // Draws into `target` from now on; the viewport becomes its whole area.
    // Only the back buffer has a depth buffer: useDepth brings it back with
    // the back buffer; other targets draw without depth.
    virtual tStatus SetRenderTarget(CRenderSurface* target, bool useDepth) = 0;
    // Copies the whole source surface to the origin of the destination,
    // stretching nothing: the part that fits is copied.
    virtual tStatus CopyRects(CRenderSurface* source, CRenderSurface* destination) = 0;
    // Reads the current render target: width * height ARGB words, top row
    // first. For screenshots and tests.
    virtual tStatus ReadRenderTarget(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) = 0;

    // ---- state blocks ----
    // Between Begin and End the state calls are recorded, not applied; End
    // returns a token (never 0). Apply replays the recorded calls in order,
    // Capture takes the device's current values of the recorded states into
    // the block. A stale or zero token: STATUS_INVALIDCALL, logged, counted.
    virtual tStatus BeginStateBlock() = 0;
    virtual tStatus EndStateBlock(uint32_t& token) = 0;
    virtual tStatus ApplyStateBlock(uint32_t token) = 0;
    virtual tStatus CaptureStateBlock(uint32_t token) = 0;
    virtual tStatus DeleteStateBlock(uint32_t token) = 0;

    // ---- checks for tests ----
    virtual int  GetViolationCount() const = 0;
    virtual void ResetViolationCount() = 0;
    // Records every call from now on (off by default).
    virtual void EnableCallLog(bool enable) = 0;
    virtual const std::vector<tRenderCall>& GetCallLog() const = 0;
    virtual void ClearCallLog() = 0;
};

// ---- the object that lists adapters and makes devices ----

struct tAdapterIdentifier
{
    std::string sDriver;
    std::string sDescription;
    uint16_t    driverVersion[4] = {0, 0, 0, 0};   // most significant first
};

// Adapters, their modes, and device creation. The application's mode
// enumeration walks this; CreateRenderSystem chooses the implementation.
class CRenderSystem
{
public:
    virtual ~CRenderSystem() = default;

    virtual uint32_t GetAdapterCount() const = 0;
    virtual tStatus  GetAdapterIdentifier(uint32_t adapter, tAdapterIdentifier& identifier) const = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter) const = 0;
    virtual tStatus  EnumAdapterModes(uint32_t adapter, uint32_t mode, tDisplayMode& out) const = 0;
    virtual tStatus  GetAdapterDisplayMode(uint32_t adapter, tDisplayMode& out) const = 0;
    // STATUS_NOTAVAILABLE when the device type does not exist here.
    virtual tStatus GetDeviceCaps(uint32_t adapter, eDeviceType type, tDeviceCaps& caps) const = 0;
    virtual tStatus CheckDeviceType(uint32_t adapter, eDeviceType type, ePixelFormat adapterFormat,
                                    ePixelFormat backBufferFormat, bool windowed) const = 0;
    virtual tStatus CheckDepthStencilFormat(uint32_t adapter, eDeviceType type, ePixelFormat adapterFormat,
                                            eDepthFormat depthFormat) const = 0;
    virtual tStatus CheckDepthStencilMatch(uint32_t adapter, eDeviceType type, ePixelFormat adapterFormat,
                                           ePixelFormat backBufferFormat, eDepthFormat depthFormat) const = 0;
    virtual tStatus CheckMultiSampleType(uint32_t adapter, eDeviceType type, ePixelFormat backBufferFormat,
                                         bool windowed, uint32_t multiSampleType) const = 0;
    // The window is not owned and must outlive the device; the null system
    // accepts null.
    // behaviourFlags: eCreateFlags. A full-screen `params` switches the
    // window to its display mode.
    virtual tStatus CreateDevice(uint32_t adapter, eDeviceType type, CPlatformWindow* window, uint32_t behaviourFlags,
                                 const tPresentParams& params, std::unique_ptr<CRenderDevice>& device) = 0;
};

// The system of the real display: SDL's modes and an OpenGL device. Null
// when the video system cannot start (the caller then falls back to the
// null system, which logs why).
std::unique_ptr<CRenderSystem> CreateGlRenderSystem();
