/*
 * Holds the rule-checking core shared by render device backends: resources, the call log, cached
 * fixed-function state, draw validation and state blocks. Every resource holds the device's shared
 * tDeviceLink. The device nulls that link's pointer when it dies, so resources that outlive it
 * fail their calls, and resource destructors call back into a live device to unbind themselves and
 * count down the default pool. Each public device call is first appended to the call log, then
 * checked, and then either stored in the state block being recorded or written into the cached
 * state with dirty bits set. Backend work is handed to the Do* hooks. Texture levels keep a CPU
 * copy only while ReleasesTextureCopy and the lock pattern call for one.
 */
#include "engine/platform/render/CRenderDeviceCommon.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/base/StringUtil.h"
#include "engine/log/CDebugLog.h"

// ---------------------------------------------------------------- resources

CCommonSurface::CCommonSurface(std::shared_ptr<tDeviceLink> link, eKind kind, const tSurfaceDesc& desc,
                               CCommonTexture* owner, uint32_t level)
    : m_link(std::move(link)), m_kind(kind), m_desc(desc), m_owner(owner), m_iLevel(level)
{
}

// The surface tells a live device it is going, so the device can stop drawing into it and count a
// default-pool surface down.
CCommonSurface::~CCommonSurface()
{
    if (m_link->device) {
        m_link->device->OnSurfaceDestroyed(this);
    }
}

CCommonTexture::CCommonTexture(std::shared_ptr<tDeviceLink> link, uint32_t width, uint32_t height, uint32_t levels,
                               uint32_t usage, ePixelFormat format, ePool pool)
    : m_link(std::move(link)), m_format(format), m_usage(usage), m_pool(pool)
{
    // Each level halves both sides, clamped at 1. An 8x2 texture with 4 levels gets 8x2, 4x1, 2x1
    // and 1x1. Render-target levels get no CPU bytes because they are never locked.
    uint32_t w = width, h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        tLevel level;
        level.desc.format = format;
        level.desc.usage  = usage;
        level.desc.pool   = pool;
        level.desc.width  = w;
        level.desc.height = h;
        if (!IsRenderTarget()) {
            level.bytes.assign(LevelSize(format, w, h), 0);
        }
        m_levels.push_back(std::move(level));
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    // Each level surface carries the owning texture and its level index, which SetRenderTarget
    // checks.
    for (uint32_t i = 0; i < levels; ++i) {
        m_levels[i].surface = std::make_unique<CCommonSurface>(m_link, CCommonSurface::TEXTURE_LEVEL,
                                                               m_levels[i].desc, this, i);
    }
}

CCommonTexture::~CCommonTexture()
{
    // Level surfaces go first: the device unbinds them while the texture
    // still exists.
    for (tLevel& level : m_levels) {
        level.surface.reset();
    }
    // After the level surfaces are gone, the device drops the texture from its stages and state
    // blocks and counts down a default-pool texture.
    if (m_link->device) {
        m_link->device->OnTextureDestroyed(this);
    }
}

tStatus CCommonTexture::GetLevelDesc(uint32_t level, tSurfaceDesc& desc) const
{
    if (level >= m_levels.size()) {
        return STATUS_INVALIDCALL;
    }
    desc = m_levels[level].desc;
    return STATUS_OK;
}

// The lock hands out the level's CPU copy. If that copy was released, it is rebuilt first: as
// zeros for a level never unlocked for writing, or read back from the backend otherwise.
tStatus CCommonTexture::LockRect(uint32_t level, tLockedRect& locked, uint32_t lockFlags)
{
    CRenderDeviceCommon* device = m_link->device;
    if (!device) {
        return STATUS_INVALIDCALL;
    }
    if (level >= m_levels.size()) {
        return device->Violation("LockRect: level %u of a texture of %zu levels", level, m_levels.size());
    }
    if (IsRenderTarget()) {
        return device->Violation("LockRect: a render-target texture cannot be locked");
    }
    tLevel& l = m_levels[level];
    if (l.bLocked) {
        return device->Violation("LockRect: level %u is already locked", level);
    }
    if (l.bytes.empty()) {
        // The backend holds the only copy: a level never written is still
        // the zeros it was made with; otherwise it is read back.
        try {
            l.bytes.assign(LevelSize(m_format, l.desc.width, l.desc.height), 0);
        } catch (const std::bad_alloc&) {
            return STATUS_OUTOFMEMORY;
        }
        // A failed read-back gives up the zeroed buffer again, so a later lock retries the read.
        if (l.bWritten && !device->ReadTextureLevel(*this, level, l.bytes)) {
            ReleaseCopy(l);
            return STATUS_FAIL;
        }
    }
    // The lock count saturates at 2, which is all UnlockRect needs to tell a first lock from a
    // repeated one.
    l.iLocks    = static_cast<uint8_t>(std::min(2, l.iLocks + 1));
    l.bLocked   = true;
    // Remembered for UnlockRect, which skips the upload for a read-only lock.
    l.bReadOnly = (lockFlags & LOCK_READONLY) != 0;
    locked.pitch = static_cast<int>(LevelPitch(m_format, l.desc.width));
    locked.bits  = l.bytes.data();
    return STATUS_OK;
}

tStatus CCommonTexture::UnlockRect(uint32_t level)
{
    CRenderDeviceCommon* device = m_link->device;
    if (!device) {
        return STATUS_INVALIDCALL;
    }
    if (level >= m_levels.size() || !m_levels[level].bLocked) {
        // Checked before indexing, so an out-of-range level and an unlocked one both count as one
        // violation.
        return device->Violation("UnlockRect: level %u is not locked", level);
    }
    tLevel& l = m_levels[level];
    l.bLocked = false;
    // A writing unlock uploads the level to the backend and marks it written. From then on a
    // released copy must be read back rather than rebuilt as zeros.
    if (!l.bReadOnly) {
        device->OnTextureUnlocked(*this, level);
        l.bWritten = true;
    }
    // A texture is mostly filled once, as it is loaded. One locked again is
    // worked on or read (a font's glyph page, a video frame, a hit mask
    // read by every hit test): it keeps its copy rather than reading the
    // level back from the backend at each lock.
    if (l.iLocks < 2) {
        ReleaseCopy(l);
    }
    return STATUS_OK;
}

// The copy is dropped only when the level is not locked and the backend agrees. Swapping with an
// empty vector frees the memory, where clear would keep the capacity.
void CCommonTexture::ReleaseCopy(tLevel& level)
{
    CRenderDeviceCommon* device = m_link->device;
    if (device && !level.bLocked && device->ReleasesTextureCopy(*this)) {
        std::vector<uint8_t>().swap(level.bytes);
    }
}

// CreateTexture calls this after the backend has made the texture, so freshly made levels do not
// keep their zeroed copies.
void CCommonTexture::ReleaseCopies()
{
    for (tLevel& level : m_levels) {
        ReleaseCopy(level);
    }
}

CRenderSurface* CCommonTexture::GetSurfaceLevel(uint32_t level)
{
    return level < m_levels.size() ? m_levels[level].surface.get() : nullptr;
}

// Shared lock rules of the two buffer kinds.
static tStatus LockBufferRange(CRenderDeviceCommon* device, const char* what, std::vector<uint8_t>& bytes,
                               uint32_t usage, bool& locked, uint32_t offset, uint32_t size, void*& data,
                               uint32_t lockFlags)
{
    // The data pointer is cleared first, so every failure leaves the caller without a stale
    // pointer.
    data = nullptr;
    if (!device) {
        return STATUS_INVALIDCALL;
    }
    const uint64_t length = bytes.size();
    // The sum is taken in 64 bits so offset plus size cannot wrap. On a 256-byte buffer, offset
    // 100 with size 0 ends at 256 and passes; offset 200 with size 100 ends at 300 and fails.
    const uint64_t end    = size == 0 ? length : static_cast<uint64_t>(offset) + size;
    if (offset > length || end > length) {
        return device->Violation("%s::Lock: bytes %u..%llu past the end of %llu", what, offset,
                                 static_cast<unsigned long long>(end), static_cast<unsigned long long>(length));
    }
    // The range is checked before the lock state, so a bad range on a locked buffer reports the
    // range.
    if (locked) {
        return device->Violation("%s::Lock: already locked", what);
    }
    if ((lockFlags & (LOCK_DISCARD | LOCK_NOOVERWRITE)) && !(usage & USAGE_DYNAMIC)) {
        return device->Violation("%s::Lock: DISCARD or NOOVERWRITE on a buffer that is not dynamic", what);
    }
    if ((lockFlags & LOCK_DISCARD) && (lockFlags & LOCK_NOOVERWRITE)) {
        return device->Violation("%s::Lock: DISCARD together with NOOVERWRITE", what);
    }
    if ((lockFlags & LOCK_READONLY) && (usage & USAGE_WRITEONLY)) {
        return device->Violation("%s::Lock: READONLY on a write-only buffer", what);
    }
    // Only DISCARD tells the device; the device decides what to do with the old contents.
    if (lockFlags & LOCK_DISCARD) {
        device->OnBufferLockDiscard(bytes.data(), bytes.size());
    }
    // The returned pointer aims into the buffer's own bytes. The draw calls refuse while the
    // locked flag is set.
    locked = true;
    data   = bytes.data() + offset;
    return STATUS_OK;
}

static tStatus UnlockBuffer(CRenderDeviceCommon* device, const char* what, bool& locked)
{
    if (!device) {
        return STATUS_INVALIDCALL;
    }
    if (!locked) {
        return device->Violation("%s::Unlock: not locked", what);
    }
    locked = false;
    return STATUS_OK;
}

// The CPU bytes are the buffer's storage, zero-filled at creation. The draw calls read them
// directly through Data.
CCommonVertexBuffer::CCommonVertexBuffer(std::shared_ptr<tDeviceLink> link, uint32_t length, uint32_t usage,
                                         uint32_t fvf, ePool pool)
    : m_link(std::move(link)), m_bytes(length, 0), m_usage(usage), m_fvf(fvf), m_pool(pool)
{
}

CCommonVertexBuffer::~CCommonVertexBuffer()
{
    if (m_link->device) {
        // The pool is passed along because only default-pool buffers are counted in the device's
        // live total.
        m_link->device->OnBufferDestroyed(this, m_pool);
    }
}

tStatus CCommonVertexBuffer::Lock(uint32_t offset, uint32_t size, void*& data, uint32_t lockFlags)
{
    return LockBufferRange(m_link->device, "VertexBuffer", m_bytes, m_usage, m_bLocked, offset, size, data, lockFlags);
}

tStatus CCommonVertexBuffer::Unlock()
{
    return UnlockBuffer(m_link->device, "VertexBuffer", m_bLocked);
}

CCommonIndexBuffer::CCommonIndexBuffer(std::shared_ptr<tDeviceLink> link, uint32_t length, uint32_t usage, ePool pool)
    : m_link(std::move(link)), m_bytes(length, 0), m_usage(usage), m_pool(pool)
{
}

CCommonIndexBuffer::~CCommonIndexBuffer()
{
    if (m_link->device) {
        m_link->device->OnBufferDestroyed(this, m_pool);
    }
}

tStatus CCommonIndexBuffer::Lock(uint32_t offset, uint32_t size, void*& data, uint32_t lockFlags)
{
    return LockBufferRange(m_link->device, "IndexBuffer", m_bytes, m_usage, m_bLocked, offset, size, data, lockFlags);
}

tStatus CCommonIndexBuffer::Unlock()
{
    return UnlockBuffer(m_link->device, "IndexBuffer", m_bLocked);
}

// ---------------------------------------------------------------- call log

std::string tRenderCall::Describe() const
{
    // The fields a to e carry per-kind arguments in the order the recording call passed them.
    // CREATE_TEXTURE stores the pool in f[0], and CLEAR stores z there.
    switch (kind) {
    case SET_RENDER_STATE:  return FormatString("SetRenderState %s %u", RenderStateName(eRenderState(a)), b);
    case SET_STAGE_STATE:   return FormatString("SetTextureStageState %u %s %u", a, TextureStageStateName(eTextureStageState(b)), c);
    case SET_TEXTURE:       return FormatString("SetTexture %u %s", a, b ? "texture" : "null");
    case SET_TRANSFORM:     return FormatString("SetTransform %u", a);
    case SET_MATERIAL:      return "SetMaterial";
    case SET_LIGHT:         return FormatString("SetLight %u", a);
    case LIGHT_ENABLE:      return FormatString("LightEnable %u %u", a, b);
    case SET_CLIP_PLANE:    return FormatString("SetClipPlane %u %g %g %g %g", a, f[0], f[1], f[2], f[3]);
    case SET_VERTEX_FORMAT: return FormatString("SetVertexFormat 0x%x", a);
    case SET_STREAM_SOURCE: return FormatString("SetStreamSource %s %u", a ? "buffer" : "null", b);
    case SET_INDICES:       return FormatString("SetIndices %s %u", a ? "buffer" : "null", b);
    case SET_VIEWPORT:      return FormatString("SetViewport %u %u %u %u", a, b, c, d);
    case SET_RENDER_TARGET: return FormatString("SetRenderTarget %s %u", a ? "back buffer" : "surface", b);
    case DRAW_PRIMITIVE:    return FormatString("DrawPrimitive %u %u %u", a, b, c);
    case DRAW_INDEXED_PRIMITIVE: return FormatString("DrawIndexedPrimitive %u %u %u %u %u", a, b, c, d, e);
    case DRAW_PRIMITIVE_UP: return FormatString("DrawPrimitiveUP %u %u %u", a, b, c);
    case DRAW_INDEXED_PRIMITIVE_UP: return FormatString("DrawIndexedPrimitiveUP %u %u %u %u %u", a, b, c, d, e);
    case CLEAR:             return FormatString("Clear %u 0x%08x %g %u", a, b, f[0], c);
    case BEGIN_SCENE:       return "BeginScene";
    case END_SCENE:         return "EndScene";
    case PRESENT:           return "Present";
    case RESET:             return FormatString("Reset %ux%u", a, b);
    case BEGIN_STATE_BLOCK: return "BeginStateBlock";
    case END_STATE_BLOCK:   return FormatString("EndStateBlock %u", a);
    case APPLY_STATE_BLOCK: return FormatString("ApplyStateBlock %u", a);
    case CAPTURE_STATE_BLOCK: return FormatString("CaptureStateBlock %u", a);
    case DELETE_STATE_BLOCK:  return FormatString("DeleteStateBlock %u", a);
    case COPY_RECTS:        return "CopyRects";
    case CREATE_TEXTURE:    return FormatString("CreateTexture %ux%u %u 0x%x %u %u", a, b, c, d, e, static_cast<uint32_t>(f[0]));
    case CREATE_VERTEX_BUFFER: return FormatString("CreateVertexBuffer %u 0x%x 0x%x", a, b, c);
    case CREATE_INDEX_BUFFER:  return FormatString("CreateIndexBuffer %u 0x%x", a, b);
    case CREATE_RENDER_TARGET: return FormatString("CreateRenderTarget %ux%u %u", a, b, c);
    }
    // Reached only for a kind value outside the enumeration.
    return "?";
}

// ---------------------------------------------------------------- device

CRenderDeviceCommon::CRenderDeviceCommon(const char* name, const tDeviceCaps& caps, const tPresentParams& params)
    : m_sName(name), m_caps(caps), m_params(params), m_link(std::make_shared<tDeviceLink>())
{
    // The link is created before any resource, so every resource shares it, and the device clears
    // it again on destruction.
    m_link->device = this;
    ResetStatesToDefaults();
}

CRenderDeviceCommon::~CRenderDeviceCommon()
{
    // Clearing the link first makes the back buffer's own destructor, which runs after this body,
    // skip the callback into a device being torn down.
    m_link->device = nullptr;
    if (m_iLiveDefaultPool > 0) {
        CDebugLog::Instance().LogLevel(1, "%s: released with %d default-pool resources alive", m_sName,
                                       m_iLiveDefaultPool);
    }
}

tStatus CRenderDeviceCommon::Violation(const char* format, ...)
{
    // Every violation is counted, logged as one line prefixed with the device name, and returned
    // as STATUS_INVALIDCALL, so callers can write return Violation(...).
    ++m_iViolations;
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    CDebugLog::Instance().LogLevel(1, "%s: invalid call: %s", m_sName, text.c_str());
    return STATUS_INVALIDCALL;
}

void CRenderDeviceCommon::Record(const tRenderCall& call)
{
    // Recording is off by default, so the log costs one test per call until EnableCallLog turns it
    // on.
    if (m_bCallLog) {
        m_calls.push_back(call);
    }
}

// Reset and the constructor both come here. Every state, texture binding, transform, light, clip
// plane and stream returns to its default, and all dirty bits are raised.
void CRenderDeviceCommon::ResetStatesToDefaults()
{
    uint32_t* rs = m_renderStates;
    // Depth testing starts on only when the present parameters ask for an automatic depth buffer.
    rs[RS_ZENABLE] = m_params.bAutoDepthStencil ? 1 : 0;
    rs[RS_ZWRITEENABLE] = 1;
    rs[RS_ZFUNC] = CMP_LESSEQUAL;
    rs[RS_ALPHABLENDENABLE] = 0;
    rs[RS_SRCBLEND] = BLEND_ONE;
    rs[RS_DESTBLEND] = BLEND_ZERO;
    rs[RS_BLENDOP] = BLENDOP_ADD;
    rs[RS_ALPHATESTENABLE] = 0;
    rs[RS_ALPHAFUNC] = CMP_ALWAYS;
    rs[RS_ALPHAREF] = 0;
    rs[RS_CULLMODE] = CULL_CCW;
    rs[RS_LIGHTING] = 1;
    rs[RS_AMBIENT] = 0;
    rs[RS_SPECULARENABLE] = 0;
    rs[RS_NORMALIZENORMALS] = 0;
    rs[RS_COLORVERTEX] = 1;
    rs[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
    rs[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
    rs[RS_AMBIENTMATERIALSOURCE] = MCS_MATERIAL;
    rs[RS_EMISSIVEMATERIALSOURCE] = MCS_MATERIAL;
    rs[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[RS_COLORWRITEENABLE] = 0xF;
    rs[RS_CLIPPLANEENABLE] = 0;
    rs[RS_CLIPPING] = 1;
    // Float-valued states are stored as the bit pattern of the float.
    rs[RS_POINTSIZE] = FloatBits(1.0f);
    rs[RS_FILLMODE] = FILL_SOLID;
    rs[RS_SHADEMODE] = SHADE_GOURAUD;
    rs[RS_FOGENABLE] = 0;
    rs[RS_STENCILENABLE] = 0;
    rs[RS_VERTEXBLEND] = 0;
    rs[RS_INDEXEDVERTEXBLENDENABLE] = 0;
    rs[RS_DITHERENABLE] = 0;
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        uint32_t* ts = m_stageStates[s];
        // Only stage 0 is active by default: it modulates with the texture for colour and takes
        // the texture's alpha. Every later stage starts disabled.
        ts[TSS_COLOROP]   = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        ts[TSS_ALPHAOP]   = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        ts[TSS_COLORARG0] = TA_CURRENT;
        ts[TSS_COLORARG1] = TA_TEXTURE;
        ts[TSS_COLORARG2] = TA_CURRENT;
        ts[TSS_ALPHAARG0] = TA_CURRENT;
        ts[TSS_ALPHAARG1] = TA_TEXTURE;
        ts[TSS_ALPHAARG2] = TA_CURRENT;
        ts[TSS_TEXCOORDINDEX] = s;
        ts[TSS_TEXTURETRANSFORMFLAGS] = TTFF_DISABLE;
        ts[TSS_MINFILTER] = TEXF_POINT;
        ts[TSS_MAGFILTER] = TEXF_POINT;
        ts[TSS_MIPFILTER] = TEXF_NONE;
        ts[TSS_ADDRESSU]  = TADDRESS_WRAP;
        ts[TSS_ADDRESSV]  = TADDRESS_WRAP;
        ts[TSS_MAXANISOTROPY] = 1;
        m_textures[s] = nullptr;
    }
    for (CMatrix& m : m_transforms) {
        m = IdentityMatrix;
    }
    m_material = tMaterial{};
    for (int i = 0; i < kMaxLights; ++i) {
        m_lights[i]           = tLight{};
        m_lights[i].type      = LIGHT_DIRECTIONAL;
        m_lights[i].diffuse   = tColorValue{1.0f, 1.0f, 1.0f, 0.0f};
        m_lights[i].direction = CVector3(0.0f, 0.0f, 1.0f);
        m_lightEnabled[i]     = false;
    }
    std::memset(m_clipPlanes, 0, sizeof(m_clipPlanes));
    m_fvf          = 0;
    m_stream       = nullptr;
    m_streamStride = 0;
    m_indices      = nullptr;
    m_baseVertex   = 0;
    // Every group and every stage bit is marked changed, since the whole state was replaced.
    m_dirty        = DIRTY_ALL;
    m_stageDirty   = 0xFF;
}

void CRenderDeviceCommon::BuildBackBuffer()
{
    tSurfaceDesc desc;
    desc.format = m_params.backBufferFormat;
    desc.usage  = USAGE_RENDERTARGET;
    desc.pool   = POOL_DEFAULT;
    desc.width  = m_params.backBufferWidth;
    desc.height = m_params.backBufferHeight;
    // The current target is cleared before the old back buffer goes, so no pointer to it outlives
    // it. The new back buffer becomes the target with depth, and the viewport covers it whole.
    m_renderTarget = nullptr;
    m_backBuffer.reset();
    m_backBuffer   = std::make_unique<CCommonSurface>(m_link, CCommonSurface::BACK_BUFFER, desc, nullptr, 0);
    m_renderTarget = m_backBuffer.get();
    m_bTargetDepth = true;
    m_viewport     = tViewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
    m_dirty |= DIRTY_VIEWPORT;
}

tSurfaceDesc CRenderDeviceCommon::GetBackBufferDesc() const
{
    return m_backBuffer ? m_backBuffer->GetDesc() : tSurfaceDesc{};
}

tStatus CRenderDeviceCommon::TestCooperativeLevel()
{
    return DoTestCooperativeLevel();
}

tStatus CRenderDeviceCommon::Reset(const tPresentParams& params)
{
    // Recorded before the checks, so refused resets still show in the call log.
    Record(tRenderCall{tRenderCall::RESET, params.backBufferWidth, params.backBufferHeight});
    // Default-pool resources and an open state-block recording both block a reset. Neither the
    // backend nor the states are touched then.
    if (m_iLiveDefaultPool > 0) {
        return Violation("Reset: %d default-pool resources are still alive", m_iLiveDefaultPool);
    }
    if (m_recording) {
        return Violation("Reset: a state block is being recorded");
    }
    const tStatus result = DoReset(params);
    if (StatusFailed(result)) {
        return result;
    }
    m_bInScene = false;   // DoReset took the parameters, with any size resolved
    // Only a successful backend reset clears the scene flag, restores the defaults and rebuilds
    // the back buffer from the new parameters.
    ResetStatesToDefaults();
    BuildBackBuffer();
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::Present()
{
    Record(tRenderCall{tRenderCall::PRESENT});
    // A Present inside a scene is refused without reaching the backend.
    if (m_bInScene) {
        return Violation("Present: inside BeginScene/EndScene");
    }
    return DoPresent();
}

tStatus CRenderDeviceCommon::BeginScene()
{
    Record(tRenderCall{tRenderCall::BEGIN_SCENE});
    if (m_bInScene) {
        return Violation("BeginScene: the scene has already begun");
    }
    m_bInScene = true;
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::EndScene()
{
    Record(tRenderCall{tRenderCall::END_SCENE});
    if (!m_bInScene) {
        return Violation("EndScene: no scene has begun");
    }
    m_bInScene = false;
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::Clear(uint32_t clearFlags, uint32_t color, float z, uint32_t stencil)
{
    tRenderCall call{tRenderCall::CLEAR, clearFlags, color, stencil};
    call.f[0] = z;
    Record(call);
    // Zero flags, or any bit beyond target, z-buffer and stencil, is refused.
    if (clearFlags == 0 || (clearFlags & ~(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL)) != 0) {
        return Violation("Clear: flags 0x%x", clearFlags);
    }
    DoClear(clearFlags, color, z, stencil);
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::SetViewport(const tViewport& viewport)
{
    Record(tRenderCall{tRenderCall::SET_VIEWPORT, viewport.x, viewport.y, viewport.width, viewport.height});
    // The viewport must lie inside the current render target. On a 640x480 target, x 600 with
    // width 64 reaches 664 and fails; width and height 0 also fail.
    const tSurfaceDesc& target = m_renderTarget->GetDesc();
    if (viewport.width == 0 || viewport.height == 0 || viewport.x + viewport.width > target.width ||
        viewport.y + viewport.height > target.height) {
        return Violation("SetViewport: %u,%u %ux%u outside the %ux%u target", viewport.x, viewport.y,
                         viewport.width, viewport.height, target.width, target.height);
    }
    m_viewport = viewport;
    // A new viewport also marks the projection, which the backend presumably derives in part from
    // the viewport.
    m_dirty |= DIRTY_VIEWPORT | DIRTY_PROJECTION;
    return STATUS_OK;
}

// ---------------------------------------------------------------- states

CRenderDeviceCommon::tStateOp& CRenderDeviceCommon::RecordOp(tRenderCall::eKind kind, uint32_t index, uint32_t sub)
{
    // The search is linear over the block's ops. Blocks hold one op per distinct state, so the
    // search stays short.
    for (tStateOp& op : m_recording->ops) {
        if (op.kind == kind && op.index == index && op.sub == sub) {
            // The returned reference is valid only until the next push_back, so callers fill it at
            // once.
            return op;   // a state set twice keeps its first place and its last value
        }
    }
    tStateOp op;
    op.kind  = kind;
    op.index = index;
    op.sub   = sub;
    m_recording->ops.push_back(op);
    return m_recording->ops.back();
}

tStatus CRenderDeviceCommon::SetRenderState(eRenderState state, uint32_t value)
{
    Record(tRenderCall{tRenderCall::SET_RENDER_STATE, state, value});
    if (state >= RS_COUNT) {
        return Violation("SetRenderState: unknown state %u", static_cast<uint32_t>(state));
    }
    // Every bit set at or above the clip-plane count is refused. With 6 planes, 0x3F passes, while
    // 0x40 shifted right by 6 leaves 1 and fails.
    if (state == RS_CLIPPLANEENABLE && (value >> m_caps.maxUserClipPlanes) != 0) {
        return Violation("SetRenderState: CLIPPLANEENABLE 0x%x past the %u clip planes", value,
                         m_caps.maxUserClipPlanes);
    }
    // One flag covers all four states, so only the first of them turned on is logged. The value is
    // still stored.
    if ((state == RS_FOGENABLE || state == RS_STENCILENABLE || state == RS_VERTEXBLEND ||
         state == RS_INDEXEDVERTEXBLENDENABLE) && value != 0 && !m_bWarnedFog) {
        m_bWarnedFog = true;
        CDebugLog::Instance().LogLevel(1, "%s: %s is not supported and stays off", m_sName, RenderStateName(state));
    }
    // While recording, the value goes only into the block and the live state stays unchanged.
    if (m_recording) {
        RecordOp(tRenderCall::SET_RENDER_STATE, state, 0).value = value;
        return STATUS_OK;
    }
    // Setting a state to the value it already has marks nothing dirty.
    if (m_renderStates[state] != value) {
        m_renderStates[state] = value;
        m_dirty |= DIRTY_RENDER_STATES;
        if (state == RS_CLIPPLANEENABLE) {
            m_dirty |= DIRTY_CLIP_PLANES;
        }
        // The lighting and material-source states change how lights and the material combine, so
        // both groups are marked.
        if (state == RS_LIGHTING || state == RS_AMBIENT || state == RS_SPECULARENABLE || state == RS_NORMALIZENORMALS ||
            state == RS_COLORVERTEX || state == RS_DIFFUSEMATERIALSOURCE || state == RS_SPECULARMATERIALSOURCE ||
            state == RS_AMBIENTMATERIALSOURCE || state == RS_EMISSIVEMATERIALSOURCE) {
            m_dirty |= DIRTY_LIGHTS | DIRTY_MATERIAL;
        }
        if (state == RS_TEXTUREFACTOR) {
            // The texture factor can feed any stage, so every stage bit is set.
            m_dirty |= DIRTY_STAGES;
            m_stageDirty = 0xFF;
        }
    }
    return STATUS_OK;
}

uint32_t CRenderDeviceCommon::GetRenderState(eRenderState state) const
{
    return state < RS_COUNT ? m_renderStates[state] : 0;
}

tStatus CRenderDeviceCommon::SetTextureStageState(uint32_t stage, eTextureStageState state, uint32_t value)
{
    Record(tRenderCall{tRenderCall::SET_STAGE_STATE, stage, state, value});
    // Stage and state are both range-checked before any array access.
    if (stage >= kMaxTextureStages || state >= TSS_COUNT) {
        return Violation("SetTextureStageState: stage %u state %u", stage, static_cast<uint32_t>(state));
    }
    if (m_recording) {
        RecordOp(tRenderCall::SET_STAGE_STATE, stage, state).value = value;
        return STATUS_OK;
    }
    if (m_stageStates[stage][state] != value) {
        m_stageStates[stage][state] = value;
        m_dirty |= DIRTY_STAGES;
        // Each stage has one bit, so only changed stages need to be sent to the backend again.
        m_stageDirty |= 1u << stage;
        // The texture-coordinate index and the transform flags decide how a texture matrix
        // applies, so they mark it too.
        if (state == TSS_TEXTURETRANSFORMFLAGS || state == TSS_TEXCOORDINDEX) {
            m_dirty |= DIRTY_TEXTURE_MATRIX;
        }
    }
    return STATUS_OK;
}

uint32_t CRenderDeviceCommon::GetTextureStageState(uint32_t stage, eTextureStageState state) const
{
    return stage < kMaxTextureStages && state < TSS_COUNT ? m_stageStates[stage][state] : 0;
}

tStatus CRenderDeviceCommon::SetTexture(uint32_t stage, CRenderTexture* texture)
{
    Record(tRenderCall{tRenderCall::SET_TEXTURE, stage, texture ? 1u : 0u});
    if (stage >= kMaxTextureStages) {
        return Violation("SetTexture: stage %u", stage);
    }
    // Every texture comes from a device of this family; one of another
    // device would be a bug of ours.
    CCommonTexture* common = static_cast<CCommonTexture*>(texture);
    if (m_recording) {
        RecordOp(tRenderCall::SET_TEXTURE, stage, 0).texture = common;
        return STATUS_OK;
    }
    // Rebinding the same texture marks nothing.
    if (m_textures[stage] != common) {
        m_textures[stage] = common;
        m_dirty |= DIRTY_TEXTURES | DIRTY_STAGES;
        m_stageDirty |= 1u << stage;
    }
    return STATUS_OK;
}

CRenderTexture* CRenderDeviceCommon::GetTexture(uint32_t stage) const
{
    return stage < kMaxTextureStages ? m_textures[stage] : nullptr;
}

tStatus CRenderDeviceCommon::SetTransform(eTransform which, const CMatrix& matrix)
{
    tRenderCall call{tRenderCall::SET_TRANSFORM, which};
    call.matrix = matrix;
    Record(call);
    if (which >= TS_COUNT) {
        return Violation("SetTransform: unknown transform %u", static_cast<uint32_t>(which));
    }
    if (m_recording) {
        tStateOp& op = RecordOp(tRenderCall::SET_TRANSFORM, which, 0);
        // The payload is a 1-based index into the block's matrices. 0 means no slot yet; a second
        // set of the same transform overwrites the first one's slot.
        if (op.payload == 0) {
            m_recording->matrices.push_back(matrix);
            op.payload = m_recording->matrices.size();
        } else {
            m_recording->matrices[op.payload - 1] = matrix;
        }
        return STATUS_OK;
    }
    if (m_transforms[which] != matrix) {
        m_transforms[which] = matrix;
        if (which == TS_WORLD) {
            m_dirty |= DIRTY_WORLDVIEW;
        } else if (which == TS_VIEW) {
            // Lights and clip planes are in world space: only the view
            // moves them relative to the eye.
            m_dirty |= DIRTY_WORLDVIEW | DIRTY_LIGHTS | DIRTY_CLIP_PLANES;
        } else if (which == TS_PROJECTION) {
            m_dirty |= DIRTY_PROJECTION;
        } else {
            // Every transform other than world, view and projection is treated as a texture
            // transform.
            m_dirty |= DIRTY_TEXTURE_MATRIX;
        }
    }
    return STATUS_OK;
}

const CMatrix& CRenderDeviceCommon::GetTransform(eTransform which) const
{
    return which < TS_COUNT ? m_transforms[which] : IdentityMatrix;
}

tStatus CRenderDeviceCommon::SetMaterial(const tMaterial& material)
{
    Record(tRenderCall{tRenderCall::SET_MATERIAL});
    if (m_recording) {
        // The op marks only that the material was set. The value lives once in the block, so the
        // last set material wins.
        RecordOp(tRenderCall::SET_MATERIAL, 0, 0);
        m_recording->material = material;
        return STATUS_OK;
    }
    // Compared byte by byte, so a material equal to the current one marks nothing.
    if (std::memcmp(&m_material, &material, sizeof(material)) != 0) {
        m_material = material;
        m_dirty |= DIRTY_MATERIAL;
    }
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::SetLight(uint32_t index, const tLight& light)
{
    Record(tRenderCall{tRenderCall::SET_LIGHT, index});
    if (index >= kMaxLights) {
        return Violation("SetLight: light %u past the %d lights", index, kMaxLights);
    }
    // The type must lie in the enumeration's range, and the range test is written so that a NaN
    // range also fails.
    if (light.type < LIGHT_POINT || light.type > LIGHT_DIRECTIONAL || !(light.range >= 0.0f)) {
        return Violation("SetLight: light %u of type %u with range %g", index, static_cast<uint32_t>(light.type),
                         light.range);
    }
    if (m_recording) {
        tStateOp& op = RecordOp(tRenderCall::SET_LIGHT, index, 0);
        // Lights use the same 1-based payload scheme as transforms, into the block's lights.
        if (op.payload == 0) {
            m_recording->lights.push_back(light);
            op.payload = m_recording->lights.size();
        } else {
            m_recording->lights[op.payload - 1] = light;
        }
        return STATUS_OK;
    }
    if (std::memcmp(&m_lights[index], &light, sizeof(light)) != 0) {
        m_lights[index] = light;
        m_dirty |= DIRTY_LIGHTS;
    }
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::GetLight(uint32_t index, tLight& light) const
{
    if (index >= kMaxLights) {
        return STATUS_INVALIDCALL;
    }
    light = m_lights[index];
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::LightEnable(uint32_t index, bool enable)
{
    Record(tRenderCall{tRenderCall::LIGHT_ENABLE, index, enable ? 1u : 0u});
    if (index >= kMaxLights) {
        return Violation("LightEnable: light %u past the %d lights", index, kMaxLights);
    }
    if (m_recording) {
        RecordOp(tRenderCall::LIGHT_ENABLE, index, 0).value = enable ? 1 : 0;
        return STATUS_OK;
    }
    if (m_lightEnabled[index] != enable) {
        m_lightEnabled[index] = enable;
        m_dirty |= DIRTY_LIGHTS;
    }
    return STATUS_OK;
}

bool CRenderDeviceCommon::IsLightEnabled(uint32_t index) const
{
    return index < kMaxLights && m_lightEnabled[index];
}

tStatus CRenderDeviceCommon::SetClipPlane(uint32_t index, const float plane[4])
{
    tRenderCall call{tRenderCall::SET_CLIP_PLANE, index};
    // The plane is recorded before the index check, so refused calls still log their four values.
    std::memcpy(call.f, plane, sizeof(call.f));
    Record(call);
    if (index >= m_caps.maxUserClipPlanes) {
        return Violation("SetClipPlane: plane %u past the %u clip planes", index, m_caps.maxUserClipPlanes);
    }
    if (m_recording) {
        std::memcpy(RecordOp(tRenderCall::SET_CLIP_PLANE, index, 0).plane, plane, sizeof(float) * 4);
        return STATUS_OK;
    }
    // Only a changed plane marks the clip planes dirty.
    if (std::memcmp(m_clipPlanes[index], plane, sizeof(float) * 4) != 0) {
        std::memcpy(m_clipPlanes[index], plane, sizeof(float) * 4);
        m_dirty |= DIRTY_CLIP_PLANES;
    }
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::GetClipPlane(uint32_t index, float plane[4]) const
{
    if (index >= m_caps.maxUserClipPlanes) {
        return STATUS_INVALIDCALL;
    }
    std::memcpy(plane, m_clipPlanes[index], sizeof(float) * 4);
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::SetVertexFormat(uint32_t fvf)
{
    Record(tRenderCall{tRenderCall::SET_VERTEX_FORMAT, fvf});
    tVertexLayout layout;
    // A format the device cannot describe is refused here, so draws never meet it. Draws still
    // fail if no format was ever set.
    if (!DescribeVertexFormat(fvf, layout)) {
        return Violation("SetVertexFormat: format 0x%x cannot be drawn", fvf);
    }
    if (m_recording) {
        RecordOp(tRenderCall::SET_VERTEX_FORMAT, 0, 0).value = fvf;
        return STATUS_OK;
    }
    m_fvf = fvf;
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::SetStreamSource(CVertexBuffer* buffer, uint32_t stride)
{
    // Stream and index bindings are not part of state blocks and are applied even while a block is
    // being recorded. The stride and locks are checked at draw time.
    Record(tRenderCall{tRenderCall::SET_STREAM_SOURCE, buffer ? 1u : 0u, stride});
    m_stream       = static_cast<CCommonVertexBuffer*>(buffer);
    m_streamStride = stride;
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::SetIndices(CIndexBuffer* buffer, uint32_t baseVertex)
{
    Record(tRenderCall{tRenderCall::SET_INDICES, buffer ? 1u : 0u, baseVertex});
    m_indices    = static_cast<CCommonIndexBuffer*>(buffer);
    m_baseVertex = baseVertex;
    return STATUS_OK;
}

// ---------------------------------------------------------------- drawing

tStatus CRenderDeviceCommon::ValidateDraw(const char* what, ePrimitiveType type, uint32_t primitiveCount,
                                          tDrawCall& draw)
{
    // The checks run in a fixed order: the scene must be open, no recording may be under way, the
    // type must be known, the count must be non-zero, a vertex format must be set, the light count
    // must fit and no texture may be sampled while it is the target.
    if (!m_bInScene) {
        return Violation("%s: outside BeginScene/EndScene", what);
    }
    if (m_recording) {
        return Violation("%s: while a state block is being recorded", what);
    }
    if (VertexCountOfPrimitives(type, 1) == 0) {
        return Violation("%s: unknown primitive type %u", what, static_cast<uint32_t>(type));
    }
    if (primitiveCount == 0) {
        return Violation("%s: no primitives", what);
    }
    if (!DescribeVertexFormat(m_fvf, draw.layout)) {
        return Violation("%s: no vertex format set", what);
    }
    // Enabled lights are counted only against the cap when lighting is on; with lighting off any
    // number may stay enabled.
    int enabled = 0;
    for (bool on : m_lightEnabled) {
        enabled += on ? 1 : 0;
    }
    if (m_renderStates[RS_LIGHTING] && static_cast<uint32_t>(enabled) > m_caps.maxActiveLights) {
        return Violation("%s: %d lights enabled, the device has %u", what, enabled, m_caps.maxActiveLights);
    }
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        // A render-target texture whose level 0 is the current target would be read while written,
        // so the draw is refused.
        if (m_textures[s] && m_textures[s]->IsRenderTarget() && m_textures[s]->GetSurfaceLevel(0) == m_renderTarget) {
            return Violation("%s: stage %u samples the texture being drawn into", what, s);
        }
    }
    draw.type           = type;
    draw.primitiveCount = primitiveCount;
    // The element count is the number of vertices or indices that primitiveCount primitives of
    // this type consume.
    draw.elementCount   = VertexCountOfPrimitives(type, primitiveCount);
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::CheckIndices(const char* what, const uint16_t* indices, uint32_t count, uint32_t minIndex,
                                          uint32_t numVertices, uint32_t available)
{
    // A branch-free pass finds the range (it vectorises); only a draw that
    // breaks it pays for the search that names the first bad index.
    uint32_t lowest = 0xFFFFu;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        lowest = std::min<uint32_t>(lowest, indices[i]);
        highest = std::max<uint32_t>(highest, indices[i]);
    }
    // An empty list passes. Otherwise every index must lie in minIndex..minIndex+numVertices-1 and
    // below available. With minIndex 10 and numVertices 5, index 14 passes and 15 fails. The sum
    // is taken in 64 bits so it cannot wrap.
    if (count == 0 || (lowest >= minIndex && highest < static_cast<uint64_t>(minIndex) + numVertices &&
                       highest < available)) {
        return STATUS_OK;
    }
    // The second pass runs only after a failure and reports the first offending index with its
    // position.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = indices[i];
        if (index < minIndex || index >= static_cast<uint64_t>(minIndex) + numVertices) {
            return Violation("%s: index %u (at %u) outside the range %u..%u", what, index, i, minIndex,
                             minIndex + numVertices - 1);
        }
        if (index >= available) {
            return Violation("%s: index %u (at %u) past the %u vertices", what, index, i, available);
        }
    }
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::DrawPrimitive(ePrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    Record(tRenderCall{tRenderCall::DRAW_PRIMITIVE, type, startVertex, primitiveCount});
    tDrawCall draw;
    tStatus result = ValidateDraw("DrawPrimitive", type, primitiveCount, draw);
    if (StatusFailed(result)) {
        return result;
    }
    // The stream stride may exceed the format's stride, leaving extra bytes per vertex, but may
    // not be smaller.
    if (!m_stream || m_streamStride < draw.layout.iStride) {
        return Violation("DrawPrimitive: no vertex buffer, or stride %u below the format's %u", m_streamStride,
                         draw.layout.iStride);
    }
    if (m_stream->IsLocked()) {
        return Violation("DrawPrimitive: the vertex buffer is locked");
    }
    // In 64 bits: start 10 and 6 elements at stride 32 need 512 bytes of buffer.
    const uint64_t needed = (static_cast<uint64_t>(startVertex) + draw.elementCount) * m_streamStride;
    if (needed > m_stream->GetLength()) {
        return Violation("DrawPrimitive: vertices %u..%u past the %u in the buffer", startVertex,
                         startVertex + draw.elementCount - 1, m_stream->GetLength() / m_streamStride);
    }
    draw.vertices = m_stream->Data() + static_cast<size_t>(startVertex) * m_streamStride;
    draw.stride   = m_streamStride;
    DoDraw(draw);
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::DrawIndexedPrimitive(ePrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                                  uint32_t startIndex, uint32_t primitiveCount)
{
    Record(tRenderCall{tRenderCall::DRAW_INDEXED_PRIMITIVE, type, minIndex, numVertices, startIndex, primitiveCount});
    tDrawCall draw;
    tStatus result = ValidateDraw("DrawIndexedPrimitive", type, primitiveCount, draw);
    if (StatusFailed(result)) {
        return result;
    }
    if (!m_stream || m_streamStride < draw.layout.iStride || !m_indices) {
        return Violation("DrawIndexedPrimitive: no vertex or index buffer, or stride %u below the format's %u",
                         m_streamStride, draw.layout.iStride);
    }
    if (m_stream->IsLocked() || m_indices->IsLocked()) {
        return Violation("DrawIndexedPrimitive: a buffer is locked");
    }
    // The index range is measured in 16-bit indices from startIndex.
    if (static_cast<uint64_t>(startIndex) + draw.elementCount > m_indices->IndexCount()) {
        return Violation("DrawIndexedPrimitive: indices %u..%u past the %u in the buffer", startIndex,
                         startIndex + draw.elementCount - 1, m_indices->IndexCount());
    }
    // Indices are relative to the base vertex, so only the vertices after it are reachable. A
    // 100-vertex stream with base 40 gives 60, so index 59 passes and 60 fails.
    const uint32_t streamVertices = m_stream->GetLength() / m_streamStride;
    const uint32_t available      = streamVertices > m_baseVertex ? streamVertices - m_baseVertex : 0;
    result = CheckIndices("DrawIndexedPrimitive", m_indices->Indices() + startIndex, draw.elementCount, minIndex,
                          numVertices, available);
    if (StatusFailed(result)) {
        return result;
    }
    // The backend gets the vertices starting at the base vertex, with indices counted from there.
    draw.vertices = m_stream->Data() + static_cast<size_t>(m_baseVertex) * m_streamStride;
    draw.stride   = m_streamStride;
    draw.indices  = m_indices->Indices() + startIndex;
    DoDraw(draw);
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::DrawPrimitiveUP(ePrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                             uint32_t stride)
{
    Record(tRenderCall{tRenderCall::DRAW_PRIMITIVE_UP, type, primitiveCount, stride});
    tDrawCall draw;
    tStatus result = ValidateDraw("DrawPrimitiveUP", type, primitiveCount, draw);
    if (StatusFailed(result)) {
        return result;
    }
    // A null pointer is refused. The memory behind the pointer cannot be sized and is trusted to
    // hold the vertices.
    if (!vertices || stride < draw.layout.iStride) {
        return Violation("DrawPrimitiveUP: no vertices, or stride %u below the format's %u", stride,
                         draw.layout.iStride);
    }
    draw.vertices = static_cast<const uint8_t*>(vertices);
    draw.stride   = stride;
    DoDraw(draw);
    // Like the original device, drawing from memory unbinds the stream.
    m_stream = nullptr;
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::DrawIndexedPrimitiveUP(ePrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                                    uint32_t primitiveCount, const uint16_t* indices,
                                                    const void* vertices, uint32_t stride)
{
    Record(tRenderCall{tRenderCall::DRAW_INDEXED_PRIMITIVE_UP, type, minIndex, numVertices, primitiveCount, stride});
    tDrawCall draw;
    tStatus result = ValidateDraw("DrawIndexedPrimitiveUP", type, primitiveCount, draw);
    if (StatusFailed(result)) {
        return result;
    }
    if (!vertices || !indices || stride < draw.layout.iStride) {
        return Violation("DrawIndexedPrimitiveUP: no vertices or indices, or stride %u below the format's %u",
                         stride, draw.layout.iStride);
    }
    result = CheckIndices("DrawIndexedPrimitiveUP", indices, draw.elementCount, minIndex, numVertices,
                          minIndex + numVertices);
    if (StatusFailed(result)) {
        return result;
    }
    draw.vertices = static_cast<const uint8_t*>(vertices);
    draw.stride   = stride;
    draw.indices  = indices;
    DoDraw(draw);
    // Both bindings are dropped, so a later buffered draw must set them again.
    m_stream  = nullptr;
    m_indices = nullptr;
    return STATUS_OK;
}

// ---------------------------------------------------------------- resources

tStatus CRenderDeviceCommon::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                           ePixelFormat format, ePool pool, std::unique_ptr<CRenderTexture>& texture)
{
    tRenderCall call{tRenderCall::CREATE_TEXTURE, width, height, levels, static_cast<uint32_t>(format), usage};
    call.f[0] = static_cast<float>(pool);
    Record(call);
    // The output is cleared first, so every failure returns null.
    texture.reset();
    if (width == 0 || height == 0 || width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight) {
        return Violation("CreateTexture: size %ux%u outside 1..%u", width, height, m_caps.maxTextureWidth);
    }
    if (!IsTextureFormatSupported(format)) {
        return Violation("CreateTexture: format %u is not supported", static_cast<uint32_t>(format));
    }
    const bool renderTarget = (usage & USAGE_RENDERTARGET) != 0;
    // A render-target texture must be in the default pool and uncompressed.
    if (renderTarget && (pool != POOL_DEFAULT || IsCompressedFormat(format))) {
        return Violation("CreateTexture: a render target must be uncompressed and in the default pool");
    }
    uint32_t fullChain = 1;
    // Counts levels down to 1x1. A 256x64 texture halves through 128x32, 64x16 and so on down to
    // 2x1 and then 1x1, giving 9 levels.
    for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        ++fullChain;
    }
    // levels 0, or more levels than the chain has, gives the full chain.
    const uint32_t levelCount = (levels == 0 || levels > fullChain) ? fullChain : levels;
    // The backend may refuse any creation before an object is made.
    tStatus result = DoCreateResource();
    if (StatusFailed(result)) {
        return result;
    }
    std::unique_ptr<CCommonTexture> made;
    try {
        made = std::make_unique<CCommonTexture>(m_link, width, height, levelCount, usage, format, pool);
    } catch (const std::bad_alloc&) {
        return STATUS_OUTOFMEMORY;
    }
    if (pool == POOL_DEFAULT) {
        // The texture and each level surface count until they go; a failure
        // below destroys them, which counts them down again.
        m_iLiveDefaultPool += 1 + static_cast<int>(levelCount);
    }
    result = DoCreateTexture(*made);
    if (StatusFailed(result)) {
        return result;
    }
    // After the backend holds the data, the zeroed CPU copies are dropped where the backend
    // allows.
    made->ReleaseCopies();
    texture = std::move(made);
    return STATUS_OK;
}

// The buffer's constructor receives the link, the given arguments and then the pool. The count is
// raised only once the buffer exists, so a failed allocation leaves it unchanged.
template <class TMade, class TBuffer, class... TArgs>
tStatus CRenderDeviceCommon::MakeBuffer(ePool pool, std::unique_ptr<TBuffer>& buffer, TArgs... args)
{
    const tStatus result = DoCreateResource();
    if (StatusFailed(result)) {
        return result;
    }
    try {
        buffer = std::make_unique<TMade>(m_link, args..., pool);
    } catch (const std::bad_alloc&) {
        return STATUS_OUTOFMEMORY;
    }
    if (pool == POOL_DEFAULT) {
        ++m_iLiveDefaultPool;
    }
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, ePool pool,
                                                std::unique_ptr<CVertexBuffer>& buffer)
{
    Record(tRenderCall{tRenderCall::CREATE_VERTEX_BUFFER, length, usage, fvf});
    buffer.reset();
    if (length == 0) {
        return Violation("CreateVertexBuffer: length 0");
    }
    return MakeBuffer<CCommonVertexBuffer>(pool, buffer, length, usage, fvf);
}

tStatus CRenderDeviceCommon::CreateIndexBuffer(uint32_t length, uint32_t usage, ePool pool,
                                               std::unique_ptr<CIndexBuffer>& buffer)
{
    Record(tRenderCall{tRenderCall::CREATE_INDEX_BUFFER, length, usage});
    buffer.reset();
    // Index buffers hold 16-bit indices, so the length must be even and non-zero.
    if (length == 0 || length % 2 != 0) {
        return Violation("CreateIndexBuffer: length %u is not a whole number of 16-bit indices", length);
    }
    return MakeBuffer<CCommonIndexBuffer>(pool, buffer, length, usage);
}

tStatus CRenderDeviceCommon::CreateRenderTarget(uint32_t width, uint32_t height, ePixelFormat format,
                                                std::unique_ptr<CRenderSurface>& surface)
{
    Record(tRenderCall{tRenderCall::CREATE_RENDER_TARGET, width, height, static_cast<uint32_t>(format)});
    surface.reset();
    // The size follows the texture caps, and formats under two bytes per pixel are refused.
    if (width == 0 || height == 0 || width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight ||
        BytesPerPixel(format) < 2) {
        return Violation("CreateRenderTarget: %ux%u in format %u", width, height, static_cast<uint32_t>(format));
    }
    tStatus result = DoCreateResource();
    if (StatusFailed(result)) {
        return result;
    }
    tSurfaceDesc desc;
    desc.format = format;
    desc.usage  = USAGE_RENDERTARGET;
    desc.pool   = POOL_DEFAULT;
    desc.width  = width;
    desc.height = height;
    auto made = std::make_unique<CCommonSurface>(m_link, CCommonSurface::PLAIN_TARGET, desc, nullptr, 0);
    ++m_iLiveDefaultPool;   // counted down again when a failure destroys it
    result = DoCreateSurface(*made);
    if (StatusFailed(result)) {
        return result;
    }
    surface = std::move(made);
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::SetRenderTarget(CRenderSurface* target, bool useDepth)
{
    CCommonSurface* surface = static_cast<CCommonSurface*>(target);
    // The log shows only whether the target is the back buffer, not which surface it is.
    Record(tRenderCall{tRenderCall::SET_RENDER_TARGET, surface == m_backBuffer.get() ? 1u : 0u, useDepth ? 1u : 0u});
    if (!surface) {
        return Violation("SetRenderTarget: no surface");
    }
    // A texture level qualifies only as level 0 of a render-target texture. A plain target or the
    // back buffer passes as it is.
    if (surface->GetKind() == CCommonSurface::TEXTURE_LEVEL &&
        (!surface->GetOwner()->IsRenderTarget() || surface->GetLevel() != 0)) {
        return Violation("SetRenderTarget: the surface is not level 0 of a render-target texture");
    }
    m_renderTarget = surface;
    // Depth follows the target only for the back buffer. Other targets draw without depth whatever
    // useDepth says.
    m_bTargetDepth = useDepth && surface == m_backBuffer.get();
    m_viewport     = tViewport{0, 0, surface->GetDesc().width, surface->GetDesc().height, 0.0f, 1.0f};
    // Render states are marked too, since depth use may differ on the new target.
    m_dirty |= DIRTY_VIEWPORT | DIRTY_PROJECTION | DIRTY_RENDER_STATES;
    DoSetRenderTarget(*surface, m_bTargetDepth);
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::CopyRects(CRenderSurface* source, CRenderSurface* destination)
{
    Record(tRenderCall{tRenderCall::COPY_RECTS});
    CCommonSurface* from = static_cast<CCommonSurface*>(source);
    CCommonSurface* to   = static_cast<CCommonSurface*>(destination);
    if (!from || !to || from == to) {
        return Violation("CopyRects: needs two different surfaces");
    }
    // The formats must match, except that any two 4-byte-per-pixel formats may be copied into each
    // other.
    if (from->GetDesc().format != to->GetDesc().format &&
        !(BytesPerPixel(from->GetDesc().format) == 4 && BytesPerPixel(to->GetDesc().format) == 4)) {
        return Violation("CopyRects: formats %u and %u differ", static_cast<uint32_t>(from->GetDesc().format),
                         static_cast<uint32_t>(to->GetDesc().format));
    }
    DoCopyRects(*from, *to);
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::ReadRenderTarget(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height)
{
    width  = m_renderTarget->GetDesc().width;
    height = m_renderTarget->GetDesc().height;
    // The vector is sized and zeroed before the backend fills it, so a failed read leaves zeros of
    // the right size.
    pixels.assign(static_cast<size_t>(width) * height, 0);
    return DoReadRenderTarget(*m_renderTarget, pixels);
}

void CRenderDeviceCommon::OnTextureDestroyed(CCommonTexture* texture)
{
    // A texture can be bound to several stages, and each of them is cleared. Every stage bit is
    // raised.
    for (CCommonTexture*& bound : m_textures) {
        if (bound == texture) {
            bound = nullptr;
            m_dirty |= DIRTY_TEXTURES | DIRTY_STAGES;
            m_stageDirty = 0xFF;
        }
    }
    // A block keeps no pointer to a dead texture: it then sets null.
    auto forget = [texture](tStateBlock& block) {
        for (tStateOp& op : block.ops) {
            if (op.kind == tRenderCall::SET_TEXTURE && op.texture == texture) {
                op.texture = nullptr;
            }
        }
    };
    for (auto& entry : m_blocks) {
        forget(*entry.second);
    }
    if (m_recording) {
        forget(*m_recording);
    }
    // Only textures in the default pool were counted when made, so only they are counted down.
    if (texture->GetPool() == POOL_DEFAULT) {
        --m_iLiveDefaultPool;
    }
    DoDestroyTexture(*texture);
}

void CRenderDeviceCommon::OnSurfaceDestroyed(CCommonSurface* surface)
{
    if (m_renderTarget == surface && surface->GetKind() != CCommonSurface::BACK_BUFFER) {
        // Drawing into a surface that is gone would write freed memory; the
        // back buffer takes over, as a device reset would do.
        CDebugLog::Instance().LogLevel(1, "%s: the current render target was destroyed; back to the back buffer",
                                       m_sName);
        m_renderTarget = m_backBuffer.get();
        m_bTargetDepth = true;
        if (m_backBuffer) {
            m_viewport = tViewport{0, 0, m_backBuffer->GetDesc().width, m_backBuffer->GetDesc().height, 0.0f, 1.0f};
            DoSetRenderTarget(*m_backBuffer, true);
        }
        m_dirty |= DIRTY_VIEWPORT | DIRTY_PROJECTION | DIRTY_RENDER_STATES;
    }
    // The back buffer is never counted, so only other default-pool surfaces count down here.
    if (surface->GetKind() != CCommonSurface::BACK_BUFFER && surface->GetDesc().pool == POOL_DEFAULT) {
        --m_iLiveDefaultPool;
    }
    DoDestroySurface(*surface);
}

void CRenderDeviceCommon::OnBufferDestroyed(const void* buffer, ePool pool)
{
    // Pointer comparison serves both buffer kinds. A destroyed buffer stops being the bound stream
    // or index source.
    if (m_stream == buffer) {
        m_stream = nullptr;
    }
    if (m_indices == buffer) {
        m_indices = nullptr;
    }
    if (pool == POOL_DEFAULT) {
        --m_iLiveDefaultPool;
    }
}

// ---------------------------------------------------------------- state blocks

tStatus CRenderDeviceCommon::BeginStateBlock()
{
    Record(tRenderCall{tRenderCall::BEGIN_STATE_BLOCK});
    if (m_recording) {
        return Violation("BeginStateBlock: already recording");
    }
    // A new empty block. Later state calls fill it instead of changing the device.
    m_recording = std::make_unique<tStateBlock>();
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::EndStateBlock(uint32_t& token)
{
    // The token is zeroed first, so a failed call returns 0, which no live block uses.
    token = 0;
    if (!m_recording) {
        Record(tRenderCall{tRenderCall::END_STATE_BLOCK, 0});
        return Violation("EndStateBlock: not recording");
    }
    // The log entry is written after the token is taken, so it names the new block.
    token = m_nextToken++;
    m_blocks[token] = std::move(m_recording);
    Record(tRenderCall{tRenderCall::END_STATE_BLOCK, token});
    return STATUS_OK;
}

// Replays through the public setters, so each op is logged, checked and marks dirty state just
// like a direct call. Kinds with no case are skipped.
void CRenderDeviceCommon::ApplyOp(const tStateBlock& block, const tStateOp& op)
{
    switch (op.kind) {
    case tRenderCall::SET_RENDER_STATE:  SetRenderState(eRenderState(op.index), op.value); break;
    case tRenderCall::SET_STAGE_STATE:   SetTextureStageState(op.index, eTextureStageState(op.sub), op.value); break;
    case tRenderCall::SET_TEXTURE:       SetTexture(op.index, op.texture); break;
    case tRenderCall::SET_TRANSFORM:     SetTransform(eTransform(op.index), block.matrices[op.payload - 1]); break;
    case tRenderCall::SET_MATERIAL:      SetMaterial(block.material); break;
    case tRenderCall::SET_LIGHT:         SetLight(op.index, block.lights[op.payload - 1]); break;
    case tRenderCall::LIGHT_ENABLE:      LightEnable(op.index, op.value != 0); break;
    case tRenderCall::SET_CLIP_PLANE:    SetClipPlane(op.index, op.plane); break;
    case tRenderCall::SET_VERTEX_FORMAT: SetVertexFormat(op.value); break;
    default: break;
    }
}

// Overwrites each op's stored value with the device's current one, in place. The set of recorded
// states does not change.
void CRenderDeviceCommon::CaptureOp(tStateBlock& block, tStateOp& op) const
{
    switch (op.kind) {
    case tRenderCall::SET_RENDER_STATE:  op.value = m_renderStates[op.index]; break;
    case tRenderCall::SET_STAGE_STATE:   op.value = m_stageStates[op.index][op.sub]; break;
    case tRenderCall::SET_TEXTURE:       op.texture = m_textures[op.index]; break;
    case tRenderCall::SET_TRANSFORM:     block.matrices[op.payload - 1] = m_transforms[op.index]; break;
    case tRenderCall::SET_MATERIAL:      block.material = m_material; break;
    case tRenderCall::SET_LIGHT:         block.lights[op.payload - 1] = m_lights[op.index]; break;
    case tRenderCall::LIGHT_ENABLE:      op.value = m_lightEnabled[op.index] ? 1 : 0; break;
    case tRenderCall::SET_CLIP_PLANE:    std::memcpy(op.plane, m_clipPlanes[op.index], sizeof(op.plane)); break;
    case tRenderCall::SET_VERTEX_FORMAT: op.value = m_fvf; break;
    default: break;
    }
}

tStatus CRenderDeviceCommon::ApplyStateBlock(uint32_t token)
{
    Record(tRenderCall{tRenderCall::APPLY_STATE_BLOCK, token});
    const auto found = m_blocks.find(token);
    if (found == m_blocks.end()) {
        return Violation("ApplyStateBlock: %u is not a live state block", token);
    }
    // Applying during a recording is refused, as the replayed calls would be recorded rather than
    // applied.
    if (m_recording) {
        return Violation("ApplyStateBlock: while a state block is being recorded");
    }
    const tStateBlock& block = *found->second;
    for (const tStateOp& op : block.ops) {
        ApplyOp(block, op);
    }
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::CaptureStateBlock(uint32_t token)
{
    Record(tRenderCall{tRenderCall::CAPTURE_STATE_BLOCK, token});
    const auto found = m_blocks.find(token);
    if (found == m_blocks.end()) {
        return Violation("CaptureStateBlock: %u is not a live state block", token);
    }
    tStateBlock& block = *found->second;
    // Capturing is allowed while another block is being recorded, because it reads state and
    // records nothing.
    for (tStateOp& op : block.ops) {
        CaptureOp(block, op);
    }
    return STATUS_OK;
}

tStatus CRenderDeviceCommon::DeleteStateBlock(uint32_t token)
{
    Record(tRenderCall{tRenderCall::DELETE_STATE_BLOCK, token});
    // Deleting a token that is not live counts as a violation, the same as applying or capturing
    // one.
    if (m_blocks.erase(token) == 0) {
        return Violation("DeleteStateBlock: %u is not a live state block", token);
    }
    return STATUS_OK;
}
