#pragma once
#include <cstdarg>
#include <map>
#include <memory>
#include <vector>

#include "engine/platform/render/CRenderDevice.h"

// What the null and the OpenGL device share: every state, its defaults, the
// validation of calls, state blocks, the call log and the resources' system
// memory. A backend only draws, clears, presents and uploads. Keeping the
// rules here is what makes the two devices behave alike in tests.

class CRenderDeviceCommon;

// Resources keep this link, not the device itself, so that a resource that
// outlives its device fails cleanly instead of touching freed memory.
struct tDeviceLink
{
    CRenderDeviceCommon* device = nullptr;
};

class CCommonTexture;

class CCommonSurface final : public CRenderSurface
{
public:
    enum eKind { BACK_BUFFER, TEXTURE_LEVEL, PLAIN_TARGET };

    CCommonSurface(std::shared_ptr<tDeviceLink> link, eKind kind, const tSurfaceDesc& desc,
                   CCommonTexture* owner, uint32_t level);
    ~CCommonSurface() override;
    const tSurfaceDesc& GetDesc() const override { return m_desc; }

    eKind           GetKind() const  { return m_kind; }
    CCommonTexture* GetOwner() const { return m_owner; }
    uint32_t        GetLevel() const { return m_iLevel; }

    // Backend names (GL framebuffer and texture); 0 when none.
    uint32_t m_backendFramebuffer = 0;
    uint32_t m_backendTexture     = 0;
    uint32_t m_backendDepth       = 0;
    uint32_t m_nullFill           = 0;   // the null device's "pixels": the last clear colour

private:
    std::shared_ptr<tDeviceLink> m_link;
    eKind                        m_kind;
    tSurfaceDesc                 m_desc;
    CCommonTexture*              m_owner;
    uint32_t                     m_iLevel;
};

class CCommonTexture final : public CRenderTexture
{
public:
    CCommonTexture(std::shared_ptr<tDeviceLink> link, uint32_t width, uint32_t height, uint32_t levels,
                   uint32_t usage, ePixelFormat format, ePool pool);
    ~CCommonTexture() override;

    uint32_t        GetLevelCount() const override { return static_cast<uint32_t>(m_levels.size()); }
    tStatus         GetLevelDesc(uint32_t level, tSurfaceDesc& desc) const override;
    tStatus         LockRect(uint32_t level, tLockedRect& locked, uint32_t lockFlags) override;
    tStatus         UnlockRect(uint32_t level) override;
    CRenderSurface* GetSurfaceLevel(uint32_t level) override;

    struct tLevel
    {
        tSurfaceDesc         desc;
        // The level's system copy: empty for render targets, and for levels
        // whose pixels only the backend holds (see ReleasesTextureCopy).
        std::vector<uint8_t> bytes;
        bool                 bLocked = false;
        bool                 bReadOnly = false;
        bool                 bWritten = false;   // the backend holds more than the zeros it was made with
        uint8_t              iLocks = 0;         // counts to 2: a level locked again keeps its copy
        std::unique_ptr<CCommonSurface> surface;
    };
    const tLevel& Level(uint32_t i) const { return m_levels[i]; }
    ePixelFormat  GetFormat() const       { return m_format; }
    uint32_t      GetUsage() const        { return m_usage; }
    ePool         GetPool() const         { return m_pool; }
    bool          IsRenderTarget() const  { return (m_usage & USAGE_RENDERTARGET) != 0; }

    uint32_t m_backendName = 0;      // GL texture name
    uint64_t m_backendParams = ~0ull; // sampler parameters last given to GL

    // Drops the system copy of every level the device lets go of; called
    // once the backend has the texture.
    void ReleaseCopies();

private:
    void ReleaseCopy(tLevel& level);

    std::shared_ptr<tDeviceLink> m_link;
    std::vector<tLevel>          m_levels;
    ePixelFormat                 m_format;
    uint32_t                     m_usage;
    ePool                        m_pool;
};

class CCommonVertexBuffer final : public CVertexBuffer
{
public:
    CCommonVertexBuffer(std::shared_ptr<tDeviceLink> link, uint32_t length, uint32_t usage, uint32_t fvf, ePool pool);
    ~CCommonVertexBuffer() override;
    uint32_t GetLength() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t GetFormat() const override { return m_fvf; }
    uint32_t GetUsage() const override  { return m_usage; }
    tStatus  Lock(uint32_t offset, uint32_t size, void*& data, uint32_t lockFlags) override;
    tStatus  Unlock() override;

    const uint8_t* Data() const { return m_bytes.data(); }
    bool           IsLocked() const { return m_bLocked; }
    ePool          GetPool() const { return m_pool; }

private:
    std::shared_ptr<tDeviceLink> m_link;
    std::vector<uint8_t>         m_bytes;
    uint32_t                     m_usage, m_fvf;
    ePool                        m_pool;
    bool                         m_bLocked = false;
};

class CCommonIndexBuffer final : public CIndexBuffer
{
public:
    CCommonIndexBuffer(std::shared_ptr<tDeviceLink> link, uint32_t length, uint32_t usage, ePool pool);
    ~CCommonIndexBuffer() override;
    uint32_t GetLength() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t GetUsage() const override  { return m_usage; }
    tStatus  Lock(uint32_t offset, uint32_t size, void*& data, uint32_t lockFlags) override;
    tStatus  Unlock() override;

    const uint16_t* Indices() const { return reinterpret_cast<const uint16_t*>(m_bytes.data()); }
    uint32_t        IndexCount() const { return static_cast<uint32_t>(m_bytes.size() / 2); }
    bool            IsLocked() const { return m_bLocked; }
    ePool           GetPool() const { return m_pool; }

private:
    std::shared_ptr<tDeviceLink> m_link;
    std::vector<uint8_t>         m_bytes;
    uint32_t                     m_usage;
    ePool                        m_pool;
    bool                         m_bLocked = false;
};

// One validated draw, handed to the backend. `vertices` points at the
// vertex that index 0 names (base vertex and start vertex applied).
struct tDrawCall
{
    ePrimitiveType  type = PT_TRIANGLELIST;
    uint32_t        primitiveCount = 0;
    uint32_t        elementCount = 0;   // vertices, or indices when indexed
    const uint8_t*  vertices = nullptr;
    uint32_t        stride = 0;
    const uint16_t* indices = nullptr;  // null: not indexed
    tVertexLayout   layout;
};

// Everything a backend must redo when it changes; set by the setters only
// when a value really changes, so redundant calls cost the backend nothing.
enum eDirtyBits : uint32_t
{
    DIRTY_RENDER_STATES = 1u << 0,
    DIRTY_STAGES        = 1u << 1,
    DIRTY_TEXTURES      = 1u << 2,
    DIRTY_WORLDVIEW     = 1u << 3,
    DIRTY_PROJECTION    = 1u << 4,
    DIRTY_TEXTURE_MATRIX= 1u << 5,
    DIRTY_MATERIAL      = 1u << 6,
    DIRTY_LIGHTS        = 1u << 7,
    DIRTY_CLIP_PLANES   = 1u << 8,
    DIRTY_VIEWPORT      = 1u << 9,
    DIRTY_ALL           = 0xFFFFFFFFu
};

class CRenderDeviceCommon : public CRenderDevice
{
public:
    CRenderDeviceCommon(const char* name, const tDeviceCaps& caps, const tPresentParams& params);
    ~CRenderDeviceCommon() override;

    const tDeviceCaps&    GetCaps() const override { return m_caps; }
    tStatus               TestCooperativeLevel() override;
    tStatus               Reset(const tPresentParams& params) override;
    tStatus               Present() override;
    const tPresentParams& GetPresentParams() const override { return m_params; }
    tSurfaceDesc          GetBackBufferDesc() const override;
    uint32_t              GetAvailableTextureMem() const override { return 256u << 20; }
    void                  SetCursorPosition(int, int) override {}

    tStatus   BeginScene() override;
    tStatus   EndScene() override;
    tStatus   Clear(uint32_t clearFlags, uint32_t color, float z, uint32_t stencil) override;
    tStatus   SetViewport(const tViewport& viewport) override;
    tViewport GetViewport() const override { return m_viewport; }

    tStatus          SetRenderState(eRenderState state, uint32_t value) override;
    uint32_t         GetRenderState(eRenderState state) const override;
    tStatus          SetTextureStageState(uint32_t stage, eTextureStageState state, uint32_t value) override;
    uint32_t         GetTextureStageState(uint32_t stage, eTextureStageState state) const override;
    tStatus          SetTexture(uint32_t stage, CRenderTexture* texture) override;
    CRenderTexture*  GetTexture(uint32_t stage) const override;
    tStatus          SetTransform(eTransform which, const CMatrix& matrix) override;
    const CMatrix&   GetTransform(eTransform which) const override;
    tStatus          SetMaterial(const tMaterial& material) override;
    const tMaterial& GetMaterial() const override { return m_material; }
    tStatus          SetLight(uint32_t index, const tLight& light) override;
    tStatus          GetLight(uint32_t index, tLight& light) const override;
    tStatus          LightEnable(uint32_t index, bool enable) override;
    bool             IsLightEnabled(uint32_t index) const override;
    tStatus          SetClipPlane(uint32_t index, const float plane[4]) override;
    tStatus          GetClipPlane(uint32_t index, float plane[4]) const override;

    tStatus  SetVertexFormat(uint32_t fvf) override;
    uint32_t GetVertexFormat() const override { return m_fvf; }
    tStatus  SetStreamSource(CVertexBuffer* buffer, uint32_t stride) override;
    tStatus  SetIndices(CIndexBuffer* buffer, uint32_t baseVertex) override;
    tStatus  DrawPrimitive(ePrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    tStatus  DrawIndexedPrimitive(ePrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                  uint32_t startIndex, uint32_t primitiveCount) override;
    tStatus  DrawPrimitiveUP(ePrimitiveType type, uint32_t primitiveCount, const void* vertices,
                             uint32_t stride) override;
    tStatus  DrawIndexedPrimitiveUP(ePrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                    uint32_t primitiveCount, const uint16_t* indices, const void* vertices,
                                    uint32_t stride) override;

    tStatus CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, ePixelFormat format,
                          ePool pool, std::unique_ptr<CRenderTexture>& texture) override;
    tStatus CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, ePool pool,
                               std::unique_ptr<CVertexBuffer>& buffer) override;
    tStatus CreateIndexBuffer(uint32_t length, uint32_t usage, ePool pool,
                              std::unique_ptr<CIndexBuffer>& buffer) override;
    tStatus CreateRenderTarget(uint32_t width, uint32_t height, ePixelFormat format,
                               std::unique_ptr<CRenderSurface>& surface) override;
    CRenderSurface* GetBackBuffer() override { return m_backBuffer.get(); }
    CRenderSurface* GetRenderTarget() override { return m_renderTarget; }
    tStatus         SetRenderTarget(CRenderSurface* target, bool useDepth) override;
    tStatus         CopyRects(CRenderSurface* source, CRenderSurface* destination) override;
    tStatus         ReadRenderTarget(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) override;

    tStatus BeginStateBlock() override;
    tStatus EndStateBlock(uint32_t& token) override;
    tStatus ApplyStateBlock(uint32_t token) override;
    tStatus CaptureStateBlock(uint32_t token) override;
    tStatus DeleteStateBlock(uint32_t token) override;

    int  GetViolationCount() const override { return m_iViolations; }
    void ResetViolationCount() override { m_iViolations = 0; }
    void EnableCallLog(bool enable) override { m_bCallLog = enable; }
    const std::vector<tRenderCall>& GetCallLog() const override { return m_calls; }
    void ClearCallLog() override { m_calls.clear(); }

    // ---- for the resources ----
    // Logs "<device>: <message>", counts a violation, returns STATUS_INVALIDCALL.
    tStatus Violation(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void    OnTextureDestroyed(CCommonTexture* texture);
    void    OnSurfaceDestroyed(CCommonSurface* surface);
    void    OnBufferDestroyed(const void* buffer, ePool pool);
    void    OnTextureUnlocked(CCommonTexture& texture, uint32_t level) { DoUploadTextureLevel(texture, level); }
    // Whether the texture's levels may live in the backend alone: a lock
    // then reads the level back (ReadTextureLevel). The null device keeps
    // every copy; the GL device keeps those of dynamic textures and of
    // formats it cannot give back bit for bit.
    virtual bool ReleasesTextureCopy(const CCommonTexture&) const { return false; }
    // Fills `bytes` (sized to the level) with the level's pixels from the
    // backend; false when it cannot.
    virtual bool ReadTextureLevel(CCommonTexture&, uint32_t, std::vector<uint8_t>&) { return false; }
    void    OnBufferLockDiscard(uint8_t* bytes, size_t size) { DoDiscardBuffer(bytes, size); }

protected:
    // ---- backend hooks ----
    virtual tStatus DoTestCooperativeLevel() { return STATUS_OK; }
    // Called after the common checks; the back buffer is then rebuilt.
    virtual tStatus DoReset(const tPresentParams& params) = 0;
    virtual tStatus DoPresent() = 0;
    virtual void    DoClear(uint32_t clearFlags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual void    DoDraw(const tDrawCall& draw) = 0;
    // A failure (out of memory) refuses the resource.
    virtual tStatus DoCreateResource() { return STATUS_OK; }
    virtual tStatus DoCreateTexture(CCommonTexture&) { return STATUS_OK; }
    virtual void    DoDestroyTexture(CCommonTexture&) {}
    virtual void    DoUploadTextureLevel(CCommonTexture&, uint32_t) {}
    virtual tStatus DoCreateSurface(CCommonSurface&) { return STATUS_OK; }
    virtual void    DoDestroySurface(CCommonSurface&) {}
    virtual void    DoSetRenderTarget(CCommonSurface& target, bool useDepth) = 0;
    virtual void    DoCopyRects(CCommonSurface& source, CCommonSurface& destination) = 0;
    virtual tStatus DoReadRenderTarget(CCommonSurface& target, std::vector<uint32_t>& pixels) = 0;
    virtual void    DoDiscardBuffer(uint8_t*, size_t) {}

    // Makes the back-buffer surface for the current parameters; call from
    // the backend's constructor and after a reset.
    void    BuildBackBuffer();
    void    ResetStatesToDefaults();
    void    Record(const tRenderCall& call);
    bool    IsRecording() const { return m_recording != nullptr; }
    CCommonSurface* CurrentTarget() const { return m_renderTarget; }

    const char*    m_sName;
    tDeviceCaps    m_caps;
    tPresentParams m_params;
    std::shared_ptr<tDeviceLink> m_link;

    // The current state, read by the backends.
    uint32_t        m_renderStates[RS_COUNT];
    uint32_t        m_stageStates[kMaxTextureStages][TSS_COUNT];
    CCommonTexture* m_textures[kMaxTextureStages] = {};
    CMatrix         m_transforms[TS_COUNT];
    tMaterial       m_material;
    tLight          m_lights[kMaxLights];
    bool            m_lightEnabled[kMaxLights] = {};
    float           m_clipPlanes[kMaxClipPlanes][4] = {};
    tViewport       m_viewport;
    uint32_t        m_fvf = 0;
    uint32_t        m_dirty = DIRTY_ALL;
    uint32_t        m_stageDirty = 0xFF;     // bit per stage

    std::unique_ptr<CCommonSurface> m_backBuffer;
    CCommonSurface*                 m_renderTarget = nullptr;
    bool                            m_bTargetDepth = true;

private:
    struct tStateOp
    {
        tRenderCall::eKind kind;
        uint32_t           index = 0, sub = 0, value = 0;
        CCommonTexture*    texture = nullptr;
        float              plane[4] = {};
        size_t             payload = 0;    // index into the block's matrices or lights
    };
    struct tStateBlock
    {
        std::vector<tStateOp>  ops;
        std::vector<CMatrix>   matrices;
        std::vector<tLight>    lights;
        tMaterial              material;
    };
    tStateOp& RecordOp(tRenderCall::eKind kind, uint32_t index, uint32_t sub);
    void      ApplyOp(const tStateBlock& block, const tStateOp& op);
    void      CaptureOp(tStateBlock& block, tStateOp& op) const;
    tStatus   ValidateDraw(const char* what, ePrimitiveType type, uint32_t primitiveCount, tDrawCall& draw);
    tStatus   CheckIndices(const char* what, const uint16_t* indices, uint32_t count, uint32_t minIndex,
                           uint32_t numVertices, uint32_t available);
    int       LiveDefaultPoolResources() const { return m_iLiveDefaultPool; }
    // The steps both buffer kinds take once their arguments are checked;
    // the buffer is made from the link, `args` and the pool.
    template <class TMade, class TBuffer, class... TArgs>
    tStatus   MakeBuffer(ePool pool, std::unique_ptr<TBuffer>& buffer, TArgs... args);

    bool                       m_bInScene = false;
    int                        m_iViolations = 0;
    bool                       m_bCallLog = false;
    std::vector<tRenderCall>   m_calls;
    CCommonVertexBuffer*       m_stream = nullptr;
    uint32_t                   m_streamStride = 0;
    CCommonIndexBuffer*        m_indices = nullptr;
    uint32_t                   m_baseVertex = 0;
    std::unique_ptr<tStateBlock> m_recording;
    std::map<uint32_t, std::unique_ptr<tStateBlock>> m_blocks;
    uint32_t                   m_nextToken = 1;
    int                        m_iLiveDefaultPool = 0;
    bool                       m_bWarnedFog = false;

    friend class CCommonTexture;
    friend class CCommonSurface;
    friend class CCommonVertexBuffer;
    friend class CCommonIndexBuffer;
};
