// Runs the render device interface on the OpenGL compatibility profile: CRenderDeviceCommon holds
// the requested render states, stage states, transforms, lights, material and textures, and this
// class turns them into GL calls when a draw is made. All drawing goes into framebuffer objects,
// and Present blits the back buffer to the window with a vertical flip. A shadow copy of GL state
// lets each flush step issue a call only on change, so any code that changes GL state behind it
// has to mark the matching entries unknown. Lit draws run a small vertex program; fragments use
// the texture combiners.
#define GL_GLEXT_PROTOTYPES 1
#include "engine/platform/render/CGlRenderDevice.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/log/CDebugLog.h"
#include "engine/platform/render/CPlatformWindow.h"
#include "engine/platform/render/CRenderDeviceCommon.h"

#ifndef GL_MODULATE_ADD_ATI
// Supplied only when the GL headers lack it; the value is passed to GL only when Initialise found
// the combine3 extension.
#define GL_MODULATE_ADD_ATI 0x8744
#endif

// How the original device's conventions reach OpenGL (docs/platform-render.md
// has the whole list):
// - Everything is drawn into framebuffer objects with y flipped in the
//   projection, so row 0 of every GL image is the top row, as the engine and
//   its textures expect; Present flips once more on the way to the window.
// - Pixel centres lie on whole coordinates in the original device and on
//   halves in GL: the projection moves everything by half a pixel.
// - Clip-space depth runs 0..w there and -w..w here: the projection maps it.
// - Clip planes are given in world space: they are loaded with the view
//   matrix alone as the model-view matrix.
// - Lit vertices go through a small vertex program that adds the light
//   range the fixed pipeline lacks; fragments stay on the texture combiners.

namespace {

// internal is the storage format GL keeps; format and type describe the bytes given on upload and
// read back. Compressed formats carry 0 in both and go through the compressed upload and read
// calls instead.
struct tGlFormat
{
    GLint  internal;
    GLenum format;
    GLenum type;
    bool   compressed;
};

// False for formats with no GL form; callers treat that as an invalid call, except the back
// buffer, which falls back to X8R8G8B8. BGRA with the reversed 8_8_8_8 type puts blue in the low
// byte and alpha in the high byte of each 32-bit value, so a pixel stored as 0xAARRGGBB is read
// correctly on any byte order. X formats get storage without alpha, so alpha reads back as 1.
bool GlFormatOf(ePixelFormat format, tGlFormat& out)
{
    switch (format) {
    case PIXELFORMAT_A8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false}; return true;
    case PIXELFORMAT_X8R8G8B8: out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false}; return true;
    case PIXELFORMAT_R5G6B5:   out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false}; return true;
    case PIXELFORMAT_A1R5G5B5: out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false}; return true;
    case PIXELFORMAT_X1R5G5B5: out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false}; return true;
    case PIXELFORMAT_A4R4G4B4: out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false}; return true;
    case PIXELFORMAT_A8:       out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, false}; return true;
    case PIXELFORMAT_L8:       out = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, false}; return true;
    case PIXELFORMAT_DXT1:     out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true}; return true;
    case PIXELFORMAT_DXT3:     out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true}; return true;
    case PIXELFORMAT_DXT5:     out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true}; return true;
    default: return false;
    }
}

// Every value not listed, including out-of-range ones, becomes GL_ALWAYS.
GLenum GlCompare(uint32_t value)
{
    switch (value) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Factors not listed become GL_ONE.
GLenum GlBlend(uint32_t value)
{
    switch (value) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// Plain addition and any value not listed give GL_FUNC_ADD.
GLenum GlBlendOp(uint32_t value)
{
    switch (value) {
    case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BLENDOP_MIN: return GL_MIN;
    case BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Triangle lists and any type not listed are drawn as separate triangles.
GLenum GlPrimitive(ePrimitiveType type)
{
    switch (type) {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Wrap and any value not listed repeat the texture.
GLint GlAddress(uint32_t value)
{
    switch (value) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// The light program: the fixed pipeline's per-vertex lighting with the
// original device's rules (range cut-off, its spot cone, alpha from the
// diffuse material, vertex colours as material sources).
const char* const kLitVertexProgram = R"(#version 120
uniform int   uLightOn[8];
uniform float uRange[8];
uniform vec4  uSpot[8];      // cos(theta/2), cos(phi/2), falloff, type
uniform int   uNormalize;
uniform int   uSpecular;
uniform int   uDiffuseFromColor;
uniform int   uAmbientFromColor;
uniform int   uEmissiveFromColor;
void main()
{
    vec4 ec = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = gl_ProjectionMatrix * ec;
    gl_ClipVertex = ec;
    vec3 n = gl_NormalMatrix * gl_Normal;
    if (uNormalize != 0 && dot(n, n) > 0.0) n = normalize(n);
    vec4 matD = uDiffuseFromColor != 0 ? gl_Color : gl_FrontMaterial.diffuse;
    vec4 matA = uAmbientFromColor != 0 ? gl_Color : gl_FrontMaterial.ambient;
    vec4 matE = uEmissiveFromColor != 0 ? gl_Color : gl_FrontMaterial.emission;
    vec3 col = matE.rgb + matA.rgb * gl_LightModel.ambient.rgb;
    vec3 spec = vec3(0.0);
    vec3 toEye = dot(ec.xyz, ec.xyz) > 0.0 ? -normalize(ec.xyz) : vec3(0.0, 0.0, 1.0);
    for (int i = 0; i < 8; ++i) {
        if (uLightOn[i] == 0) continue;
        vec3 L;
        float att = 1.0;
        if (uSpot[i].w == 3.0) {
            L = normalize(gl_LightSource[i].position.xyz);
        } else {
            vec3 d = gl_LightSource[i].position.xyz - ec.xyz;
            float dist = length(d);
            if (dist > uRange[i]) continue;
            L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);
            float k = gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * dist
                    + gl_LightSource[i].quadraticAttenuation * dist * dist;
            att = k > 0.0 ? 1.0 / k : 1.0;
            if (uSpot[i].w == 2.0) {
                float rho = dot(-L, normalize(gl_LightSource[i].spotDirection));
                if (rho <= uSpot[i].y) continue;
                if (rho < uSpot[i].x) att *= pow((rho - uSpot[i].y) / (uSpot[i].x - uSpot[i].y), uSpot[i].z);
            }
        }
        float nl = max(dot(n, L), 0.0);
        col += att * (matA.rgb * gl_LightSource[i].ambient.rgb + nl * matD.rgb * gl_LightSource[i].diffuse.rgb);
        if (uSpecular != 0 && nl > 0.0) {
            vec3 h = normalize(L + toEye);
            spec += att * pow(max(dot(n, h), 0.0), gl_FrontMaterial.shininess)
                  * gl_FrontMaterial.specular.rgb * gl_LightSource[i].specular.rgb;
        }
    }
    gl_FrontColor = vec4(clamp(col, 0.0, 1.0), matD.a);
    gl_BackColor = gl_FrontColor;
    gl_FrontSecondaryColor = vec4(clamp(spec, 0.0, 1.0), 0.0);
    gl_BackSecondaryColor = gl_FrontSecondaryColor;
    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_TextureMatrix[1] * gl_MultiTexCoord1;
    gl_TexCoord[2] = gl_TextureMatrix[2] * gl_MultiTexCoord2;
    gl_TexCoord[3] = gl_TextureMatrix[3] * gl_MultiTexCoord3;
}
)";

// Walks the indexed extension list one name at a time and compares whole names, so a name that is
// only the start of a longer one does not match.
bool HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (ext && std::strcmp(ext, name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Only Initialise, DoReset and the destructor make the window's context current themselves; the
// other overrides issue GL calls on the context already current.
class CGlRenderDevice final : public CRenderDeviceCommon
{
public:
    CGlRenderDevice(CPlatformWindow& window, const tPresentParams& params, const tDeviceCaps& caps);
    ~CGlRenderDevice() override;
    // Must succeed before the device is used; CreateGlRenderDevice drops the device when it fails.
    tStatus Initialise();

    // The counters run from construction and are never reset here. iStateCalls is an estimate:
    // several paths add a fixed amount rather than one per GL call.
    tGlDeviceStats Stats() const
    {
        tGlDeviceStats stats;
        stats.iStateCalls  = m_iStateCalls;
        stats.iDrawCalls   = m_iDrawCalls;
        stats.bMultiplyAdd = m_bCombine3;
        return stats;
    }

private:
    tStatus DoReset(const tPresentParams& params) override;
    tStatus DoPresent() override;
    void    DoClear(uint32_t clearFlags, uint32_t color, float z, uint32_t stencil) override;
    void    DoDraw(const tDrawCall& draw) override;
    tStatus DoCreateTexture(CCommonTexture& texture) override;
    void    DoDestroyTexture(CCommonTexture& texture) override;
    void    DoUploadTextureLevel(CCommonTexture& texture, uint32_t level) override;
    bool    ReleasesTextureCopy(const CCommonTexture& texture) const override;
    bool    ReadTextureLevel(CCommonTexture& texture, uint32_t level, std::vector<uint8_t>& bytes) override;
    tStatus DoCreateSurface(CCommonSurface& surface) override;
    void    DoDestroySurface(CCommonSurface& surface) override;
    void    DoSetRenderTarget(CCommonSurface& target, bool useDepth) override;
    void    DoCopyRects(CCommonSurface& source, CCommonSurface& destination) override;
    tStatus DoReadRenderTarget(CCommonSurface& target, std::vector<uint32_t>& pixels) override;

    // A zero width or height means "take the window's client size"; see the definition for the
    // numbers.
    tPresentParams Resolve(tPresentParams params) const;
    bool     ApplyWindowMode(const tPresentParams& params);
    bool     CreateBackBufferObjects();
    void     DestroyBackBufferObjects();
    GLuint   FramebufferOf(CCommonSurface& surface);
    void     BindFramebuffer(GLuint framebuffer);
    void     InvalidateGlCache();

    // GL state behind a cache: a call reaches GL only when the value changes.
    void Enable(GLenum cap, int slot, bool on);
    void ActiveTexture(uint32_t unit);
    void ClientActiveTexture(uint32_t unit);
    void UseProgram(GLuint program);
    // slot picks this unit's entry in m_texEnv and m_texEnvSet; the layout is given there.
    void TexEnv(uint32_t unit, int slot, GLenum name, GLint value);

    void FlushRenderStates();
    void FlushTransforms(bool transformed, bool lit);
    void FlushClipPlanes();
    void FlushLights();
    void FlushStages();
    void FlushSampler(CCommonTexture& texture, uint32_t stage);
    void SetupCombiner(uint32_t unit, bool alpha, uint32_t op, uint32_t arg0, uint32_t arg1, uint32_t arg2);
    void BindArrays(const tDrawCall& draw);
    // flag lives for the device's life, so each message is logged at most once per device.
    void WarnOnce(bool& flag, const char* text);

    // Held by reference: the window has to outlive the device, since the destructor still asks it
    // for the context.
    CPlatformWindow& m_window;
    // The back buffer's framebuffer, colour texture and depth renderbuffer; 0 while not made.
    GLuint   m_backFramebuffer = 0, m_backColor = 0, m_backDepth = 0;
    GLuint   m_whiteTexture = 0;
    // 0 until Initialise compiles it. The uniform locations below stay -1 until then, and GL
    // ignores uniform calls made at location -1.
    GLuint   m_litProgram = 0;
    GLint    m_uLightOn = -1, m_uRange = -1, m_uSpot = -1, m_uNormalize = -1, m_uSpecular = -1;
    GLint    m_uDiffuseFromColor = -1, m_uAmbientFromColor = -1, m_uEmissiveFromColor = -1;
    // Set when the combine3 extension is present; it decides how MULTIPLYADD is built and is
    // reported as bMultiplyAdd in Stats.
    bool     m_bCombine3 = false;
    bool     m_bS3tc = false;
    bool     m_bAnisotropy = false;
    // One flag per WarnOnce message.
    bool     m_bWarnedMultiplyAdd = false, m_bWarnedSpecularArg = false, m_bWarnedS3tc = false;
    uint64_t m_iStateCalls = 0;
    uint64_t m_iDrawCalls = 0;

    // The cache. -1 (or all bits) means "unknown": the next set goes to GL.
    enum eCap { CAP_DEPTH, CAP_BLEND, CAP_ALPHA_TEST, CAP_CULL, CAP_SCISSOR, CAP_COLOR_SUM, CAP_COUNT };
    // Indexed by eCap: -1 unknown, 0 off, 1 on.
    int      m_capCache[CAP_COUNT];
    int      m_clipEnabled[kMaxClipPlanes];
    // Per stage whether GL_TEXTURE_2D is enabled on that unit; BindArrays also reads it to decide
    // whether texture coordinates are bound for the stage.
    int      m_textureEnabled[kMaxTextureStages];
    // Name bound on each unit, ~0u when unknown. Calls that bind a texture outside FlushStages
    // reset every entry, since they do not track which unit was active.
    GLuint   m_boundTexture[kMaxTextureStages];
    // Per unit: slots 0 to 7 hold the colour combiner (mode, scale, three sources, three
    // operands), 12 to 19 the alpha combiner in the same order, and 23 the environment mode.
    int      m_texEnv[kMaxTextureStages][24];
    // 0 marks a slot unknown, so the next TexEnv reaches GL even when the stale value in m_texEnv
    // happens to match.
    int      m_texEnvSet[kMaxTextureStages][24];
    // 64 bits wide so that ~0 can never equal a 32-bit texture factor.
    uint64_t m_envColor[kMaxTextureStages];   // texture factor given to each unit; ~0: unknown
    // The server-side and client-side active units are separate GL states and are tracked apart.
    uint32_t m_activeUnit = ~0u, m_clientUnit = ~0u;
    GLuint   m_program = ~0u;
    // ~0u when unknown; calls that bind framebuffers directly set it by hand or to unknown.
    GLuint   m_framebuffer = ~0u;
    // Copy of the render states last given to GL; only valid while m_glRenderStatesKnown is true.
    uint32_t m_glRenderStates[RS_COUNT];
    bool     m_glRenderStatesKnown = false;
    // Kind of vertices in the last transform flush: 1 pre-transformed, 0 model space, -1 none yet.
    int      m_lastTransformed = -1;
    // Size of the surface last made the render target.
    uint32_t m_targetWidth = 0, m_targetHeight = 0;
};

// Resolve reads the window, so it runs here after m_window is bound. No GL call is made before
// Initialise; the cache starts unknown so every first set reaches GL.
CGlRenderDevice::CGlRenderDevice(CPlatformWindow& window, const tPresentParams& params, const tDeviceCaps& caps)
    : CRenderDeviceCommon("CGlRenderDevice", caps, params), m_window(window)
{
    m_params = Resolve(params);
    InvalidateGlCache();
}

// GL objects are deleted only when the context can be made current; otherwise they are left to the
// context. The back-buffer surface object is dropped before its GL objects go.
CGlRenderDevice::~CGlRenderDevice()
{
    if (m_window.MakeContextCurrent()) {
        m_backBuffer.reset();
        DestroyBackBufferObjects();
        if (m_whiteTexture) {
            glDeleteTextures(1, &m_whiteTexture);
        }
        if (m_litProgram) {
            glDeleteProgram(m_litProgram);
        }
    }
}

// Either size being zero replaces both with the window's client size: 0x600 on a 1024x768 window
// gives 1024x768, and a window that reports 0x0 gives 1x1 through the max.
tPresentParams CGlRenderDevice::Resolve(tPresentParams params) const
{
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0) {
        params.backBufferWidth  = std::max(1u, m_window.GetClientWidth());
        params.backBufferHeight = std::max(1u, m_window.GetClientHeight());
    }
    return params;
}

void CGlRenderDevice::WarnOnce(bool& flag, const char* text)
{
    if (!flag) {
        flag = true;
        CDebugLog::Instance().LogLevel(1, "CGlRenderDevice: %s", text);
    }
}

// Returns 0 after logging GL's message, cut to 1023 characters, when compiling or linking fails.
// The shader object is deleted straight after linking; GL keeps it alive while it is still
// attached to the program.
static GLuint CompileLitProgram()
{
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(shader, 1, &kLitVertexProgram, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetShaderInfoLog(shader, sizeof(text) - 1, nullptr, text);
        CDebugLog::Instance().LogLevel(0, "CGlRenderDevice: the light program does not compile: %s", text);
        glDeleteShader(shader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        glGetProgramInfoLog(program, sizeof(text) - 1, nullptr, text);
        CDebugLog::Instance().LogLevel(0, "CGlRenderDevice: the light program does not link: %s", text);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Full-screen parameters take the display to their mode, as the original
// device does on creation and reset; windowed ones leave full screen.
bool CGlRenderDevice::ApplyWindowMode(const tPresentParams& params)
{
    // A window presents at once; full screen waits for the refresh unless
    // asked not to.
    m_window.SetVerticalSync(!params.bWindowed && params.presentationInterval != PRESENT_INTERVAL_IMMEDIATE);
    // Full screen takes the back buffer's size, refresh rate and format as the display mode; false
    // when the display cannot switch.
    if (!params.bWindowed) {
        const tDisplayMode mode{params.backBufferWidth, params.backBufferHeight, params.fullScreenRefreshRate,
                                params.backBufferFormat};
        return m_window.SetFullScreen(mode);
    }
    // Windowed parameters leave full screen at the back buffer's size; an already windowed window
    // keeps its size.
    if (m_window.IsFullScreen()) {
        return m_window.SetWindowed(params.backBufferWidth, params.backBufferHeight);
    }
    return true;
}

// Steps run in order and each failure returns before the later ones; objects made by the earlier
// steps are left for the destructor.
tStatus CGlRenderDevice::Initialise()
{
    if (!m_window.MakeContextCurrent()) {
        CDebugLog::Instance().LogLevel(0, "CGlRenderDevice: the window has no GL context");
        return STATUS_NOTAVAILABLE;
    }
    if (!ApplyWindowMode(m_params)) {
        return STATUS_NOTAVAILABLE;
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version  = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    CDebugLog::Instance().LogLevel(1, "CGlRenderDevice: %s, OpenGL %s", renderer ? renderer : "?",
                                   version ? version : "?");
    // On a context older than 3.0 the version queries are not understood and major stays 0, which
    // this check rejects too.
    if (major < 3 || (major == 3 && minor < 2)) {
        CDebugLog::Instance().LogLevel(0, "CGlRenderDevice: OpenGL 3.2 compatibility is needed, %d.%d found",
                                       major, minor);
        return STATUS_NOTAVAILABLE;
    }
    m_bCombine3   = HasExtension("GL_ATI_texture_env_combine3");
    m_bS3tc       = HasExtension("GL_EXT_texture_compression_s3tc");
    // Anisotropic filtering is core from 4.6, so the version alone is enough there.
    m_bAnisotropy = HasExtension("GL_EXT_texture_filter_anisotropic") || major > 4 || (major == 4 && minor >= 6);
    // Removing the cap bit tells callers MULTIPLYADD is not fully supported; SetupCombiner then
    // drops its addend.
    if (!m_bCombine3) {
        m_caps.textureOpCaps &= ~TEXOPCAPS_MULTIPLYADD;
        CDebugLog::Instance().LogLevel(1, "CGlRenderDevice: no combiner for MULTIPLYADD; it is approximated");
    }
    GLint maxUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &maxUnits);
    GLint maxClip = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &maxClip);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The engine's fixed counts of texture stages and clip planes and its largest texture size
    // have to fit this GL's limits, or the device is refused.
    if (maxUnits < kMaxTextureStages || maxClip < kMaxClipPlanes || maxSize < static_cast<GLint>(kMaxTextureSize)) {
        CDebugLog::Instance().LogLevel(0, "CGlRenderDevice: too few texture units (%d), clip planes (%d) or too "
                                       "small textures (%d)", maxUnits, maxClip, maxSize);
        return STATUS_NOTAVAILABLE;
    }
    m_litProgram = CompileLitProgram();
    if (!m_litProgram) {
        return STATUS_NOTAVAILABLE;
    }
    // A uniform the compiler drops gives -1 here, and uniform calls at -1 are ignored by GL.
    m_uLightOn           = glGetUniformLocation(m_litProgram, "uLightOn");
    m_uRange             = glGetUniformLocation(m_litProgram, "uRange");
    m_uSpot              = glGetUniformLocation(m_litProgram, "uSpot");
    m_uNormalize         = glGetUniformLocation(m_litProgram, "uNormalize");
    m_uSpecular          = glGetUniformLocation(m_litProgram, "uSpecular");
    m_uDiffuseFromColor  = glGetUniformLocation(m_litProgram, "uDiffuseFromColor");
    m_uAmbientFromColor  = glGetUniformLocation(m_litProgram, "uAmbientFromColor");
    m_uEmissiveFromColor = glGetUniformLocation(m_litProgram, "uEmissiveFromColor");

    // A stage with an operation but no texture samples white, as on the
    // original device.
    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    const uint32_t white = 0xFFFFFFFFu;
    // All bits set makes every channel 255 whatever the byte order, so the texture is opaque
    // white.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    // Alignment 1 lets rows of any width go up and down without padding, such as a 3-pixel R5G6B5
    // row of 6 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);   // flat shading takes the first vertex's colour
    glFrontFace(GL_CCW);
    // Both settings affect only fixed-function lighting; the light program works out its own eye
    // vector and secondary colour.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    // The position array is on for the device's life; BindArrays only switches the normal, colour
    // and coordinate arrays.
    glEnableClientState(GL_VERTEX_ARRAY);

    // A back buffer that cannot be completed is reported as out of video memory.
    if (!CreateBackBufferObjects()) {
        return STATUS_OUTOFVIDEOMEMORY;
    }
    // Has to come after the GL objects exist, because setting the back buffer as target binds
    // m_backFramebuffer.
    BuildBackBuffer();
    DoSetRenderTarget(*m_backBuffer, true);
    return STATUS_OK;
}

// The colour attachment is a texture so that Present can blit from it; depth is always 24-bit.
// Formats with no GL form and compressed ones fall back to X8R8G8B8.
bool CGlRenderDevice::CreateBackBufferObjects()
{
    tGlFormat format;
    if (!GlFormatOf(m_params.backBufferFormat, format) || format.compressed) {
        GlFormatOf(PIXELFORMAT_X8R8G8B8, format);
    }
    glGenTextures(1, &m_backColor);
    glBindTexture(GL_TEXTURE_2D, m_backColor);
    glTexImage2D(GL_TEXTURE_2D, 0, format.internal, static_cast<GLsizei>(m_params.backBufferWidth),
                 static_cast<GLsizei>(m_params.backBufferHeight), 0, format.format, format.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenRenderbuffers(1, &m_backDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_backDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(m_params.backBufferWidth),
                          static_cast<GLsizei>(m_params.backBufferHeight));
    glGenFramebuffers(1, &m_backFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_backColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The framebuffer was bound directly above, so the cache is updated by hand.
    m_framebuffer = m_backFramebuffer;
    m_iStateCalls += 4;
    // On failure the objects stay allocated; DoReset and the destructor delete them.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        CDebugLog::Instance().LogLevel(0, "CGlRenderDevice: the back buffer %ux%u cannot be made (0x%x)",
                                       m_params.backBufferWidth, m_params.backBufferHeight, status);
        return false;
    }
    return true;
}

// Names are zeroed so a second call does nothing, and the bound framebuffer becomes unknown
// because it may have been the deleted one.
void CGlRenderDevice::DestroyBackBufferObjects()
{
    if (m_backFramebuffer) {
        glDeleteFramebuffers(1, &m_backFramebuffer);
    }
    if (m_backColor) {
        glDeleteTextures(1, &m_backColor);
    }
    if (m_backDepth) {
        glDeleteRenderbuffers(1, &m_backDepth);
    }
    m_backFramebuffer = m_backColor = m_backDepth = 0;
    m_framebuffer = ~0u;
}

// Marks every cached GL state unknown so each cached call reaches GL once more. m_texEnv values
// stay as they were, because clearing m_texEnvSet alone makes them ignored.
void CGlRenderDevice::InvalidateGlCache()
{
    std::fill(std::begin(m_capCache), std::end(m_capCache), -1);
    std::fill(std::begin(m_clipEnabled), std::end(m_clipEnabled), -1);
    std::fill(std::begin(m_textureEnabled), std::end(m_textureEnabled), -1);
    std::fill(std::begin(m_boundTexture), std::end(m_boundTexture), ~0u);
    std::memset(m_texEnvSet, 0, sizeof(m_texEnvSet));
    std::fill(std::begin(m_envColor), std::end(m_envColor), ~0ull);
    m_activeUnit = m_clientUnit = ~0u;
    m_program = ~0u;
    m_glRenderStatesKnown = false;
    m_lastTransformed = -1;
}

// slot is an eCap index; an unknown cache entry of -1 never equals 0 or 1, so the first call
// always reaches GL.
void CGlRenderDevice::Enable(GLenum cap, int slot, bool on)
{
    if (m_capCache[slot] != static_cast<int>(on)) {
        m_capCache[slot] = on;
        on ? glEnable(cap) : glDisable(cap);
        ++m_iStateCalls;
    }
}

void CGlRenderDevice::ActiveTexture(uint32_t unit)
{
    if (m_activeUnit != unit) {
        m_activeUnit = unit;
        glActiveTexture(GL_TEXTURE0 + unit);
        ++m_iStateCalls;
    }
}

// Client-side unit for the vertex array pointers; these switches are not counted in m_iStateCalls.
void CGlRenderDevice::ClientActiveTexture(uint32_t unit)
{
    if (m_clientUnit != unit) {
        m_clientUnit = unit;
        glClientActiveTexture(GL_TEXTURE0 + unit);
    }
}

void CGlRenderDevice::UseProgram(GLuint program)
{
    if (m_program != program) {
        m_program = program;
        glUseProgram(program);
        ++m_iStateCalls;
    }
}

// glTexEnvi acts on the active unit, so the unit is selected first, and only when the value has to
// be sent.
void CGlRenderDevice::TexEnv(uint32_t unit, int slot, GLenum name, GLint value)
{
    if (!m_texEnvSet[unit][slot] || m_texEnv[unit][slot] != value) {
        m_texEnvSet[unit][slot] = 1;
        m_texEnv[unit][slot]    = value;
        ActiveTexture(unit);
        glTexEnvi(GL_TEXTURE_ENV, name, value);
        ++m_iStateCalls;
    }
}

void CGlRenderDevice::BindFramebuffer(GLuint framebuffer)
{
    if (m_framebuffer != framebuffer) {
        m_framebuffer = framebuffer;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        ++m_iStateCalls;
    }
}

// ---------------------------------------------------------------- device life

tStatus CGlRenderDevice::DoReset(const tPresentParams& params)
{
    // Fails as a lost device when the context cannot be made current.
    if (!m_window.MakeContextCurrent()) {
        return STATUS_DEVICELOST;
    }
    const tPresentParams old = m_params;
    // The display mode is switched first; when that fails the old parameters and back buffer are
    // kept as they were.
    if (!ApplyWindowMode(Resolve(params))) {
        return STATUS_NOTAVAILABLE;
    }
    m_params = Resolve(params);
    // The surface object goes before its GL objects, and the whole cache is made unknown because
    // the framebuffer and bindings it describes are gone.
    m_backBuffer.reset();
    DestroyBackBufferObjects();
    InvalidateGlCache();
    // On failure the previous size and format are restored and their objects made again, yet the
    // call still reports out of video memory.
    if (!CreateBackBufferObjects()) {
        DestroyBackBufferObjects();
        m_params = old;
        CreateBackBufferObjects();
        return STATUS_OUTOFVIDEOMEMORY;
    }
    return STATUS_OK;
}

// Blits the back buffer to the window, swaps, then binds the current render target again, since
// the blit moved the framebuffer bindings.
tStatus CGlRenderDevice::DoPresent()
{
    const GLint width  = static_cast<GLint>(m_params.backBufferWidth);
    const GLint height = static_cast<GLint>(m_params.backBufferHeight);
    const GLint winW   = static_cast<GLint>(m_window.GetClientWidth());
    const GLint winH   = static_cast<GLint>(m_window.GetClientHeight());
    // The scissor test also clips blits, so it is turned off first.
    Enable(GL_SCISSOR_TEST, CAP_SCISSOR, false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Our rows run top-down in GL memory; the window's run bottom-up.
    glBlitFramebuffer(0, 0, width, height, 0, winH, winW, 0, GL_COLOR_BUFFER_BIT,
                      (width == winW && height == winH) ? GL_NEAREST : GL_LINEAR);
    // The blit bound read and draw framebuffers directly, so the cache is made unknown before the
    // target is bound again.
    m_framebuffer = ~0u;
    m_window.SwapBuffers();
    DoSetRenderTarget(*CurrentTarget(), m_bTargetDepth);
    // Only out of memory counts as a lost device; this call also clears one pending error flag of
    // any other kind.
    const GLenum error = glGetError();
    if (error == GL_OUT_OF_MEMORY) {
        return STATUS_DEVICELOST;
    }
    return STATUS_OK;
}

// ---------------------------------------------------------------- targets

GLuint CGlRenderDevice::FramebufferOf(CCommonSurface& surface)
{
    if (surface.GetKind() == CCommonSurface::BACK_BUFFER) {
        return m_backFramebuffer;
    }
    if (surface.m_backendFramebuffer == 0) {
        const GLuint texture = surface.GetKind() == CCommonSurface::TEXTURE_LEVEL
                                   ? surface.GetOwner()->m_backendName
                                   : surface.m_backendTexture;
        glGenFramebuffers(1, &surface.m_backendFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, surface.m_backendFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                               static_cast<GLint>(surface.GetLevel()));
        // glBindFramebuffer above bypassed BindFramebuffer, so the cache is set by hand.
        m_framebuffer = surface.m_backendFramebuffer;
        ++m_iStateCalls;
    }
    return surface.m_backendFramebuffer;
}

// The depth flag is not used here; depth testing and clearing consult m_bTargetDepth instead.
void CGlRenderDevice::DoSetRenderTarget(CCommonSurface& target, bool)
{
    BindFramebuffer(FramebufferOf(target));
    m_targetWidth  = target.GetDesc().width;
    m_targetHeight = target.GetDesc().height;
}

// Standalone surfaces are single-level textures with storage only, ready to be attached by
// FramebufferOf; compressed or unmapped formats are an invalid call.
tStatus CGlRenderDevice::DoCreateSurface(CCommonSurface& surface)
{
    tGlFormat format;
    if (!GlFormatOf(surface.GetDesc().format, format) || format.compressed) {
        return STATUS_INVALIDCALL;
    }
    glGenTextures(1, &surface.m_backendTexture);
    glBindTexture(GL_TEXTURE_2D, surface.m_backendTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, format.internal, static_cast<GLsizei>(surface.GetDesc().width),
                 static_cast<GLsizei>(surface.GetDesc().height), 0, format.format, format.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // glBindTexture changed the active unit's binding without the cache knowing which unit that
    // was, so every entry becomes unknown.
    std::fill(std::begin(m_boundTexture), std::end(m_boundTexture), ~0u);
    // Only out of memory is reported; other GL errors are cleared and ignored.
    return glGetError() == GL_OUT_OF_MEMORY ? STATUS_OUTOFVIDEOMEMORY : STATUS_OK;
}

void CGlRenderDevice::DoDestroySurface(CCommonSurface& surface)
{
    if (surface.m_backendFramebuffer) {
        // GL falls back to framebuffer 0 when the bound framebuffer is deleted, so the cache entry
        // cannot stay.
        if (m_framebuffer == surface.m_backendFramebuffer) {
            m_framebuffer = ~0u;
        }
        glDeleteFramebuffers(1, &surface.m_backendFramebuffer);
        surface.m_backendFramebuffer = 0;
    }
    if (surface.m_backendTexture) {
        glDeleteTextures(1, &surface.m_backendTexture);
        surface.m_backendTexture = 0;
    }
}

// Copies the top-left region both surfaces cover, without scaling: 256x256 into 128x512 copies
// 128x256. The read and draw bindings are changed directly, so the current target is bound again
// at the end.
void CGlRenderDevice::DoCopyRects(CCommonSurface& source, CCommonSurface& destination)
{
    const GLint width  = static_cast<GLint>(std::min(source.GetDesc().width, destination.GetDesc().width));
    const GLint height = static_cast<GLint>(std::min(source.GetDesc().height, destination.GetDesc().height));
    const GLuint from  = FramebufferOf(source);
    const GLuint to    = FramebufferOf(destination);
    Enable(GL_SCISSOR_TEST, CAP_SCISSOR, false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_framebuffer = ~0u;
    BindFramebuffer(FramebufferOf(*CurrentTarget()));
}

// pixels must already hold width times height values; each comes back as 0xAARRGGBB, rows in GL
// memory order, which the flipped projection makes top row first.
tStatus CGlRenderDevice::DoReadRenderTarget(CCommonSurface& target, std::vector<uint32_t>& pixels)
{
    BindFramebuffer(FramebufferOf(target));
    glReadPixels(0, 0, static_cast<GLsizei>(target.GetDesc().width), static_cast<GLsizei>(target.GetDesc().height),
                 GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    return glGetError() == GL_NO_ERROR ? STATUS_OK : STATUS_FAIL;
}

void CGlRenderDevice::DoClear(uint32_t clearFlags, uint32_t color, float z, uint32_t stencil)
{
    // Clear covers the viewport and ignores the colour-write mask.
    Enable(GL_SCISSOR_TEST, CAP_SCISSOR, true);
    // glScissor itself is not cached; it is sent on every clear.
    glScissor(static_cast<GLint>(m_viewport.x), static_cast<GLint>(m_viewport.y),
              static_cast<GLsizei>(m_viewport.width), static_cast<GLsizei>(m_viewport.height));
    GLbitfield bits = 0;
    if (clearFlags & CLEAR_TARGET) {
        // The colour mask is forced on so masked channels are cleared too.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is ARGB: 0x80FF0000 clears to red 1, green 0, blue 0 and alpha 128/255, about
        // 0.5.
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     ((color >> 24) & 0xFF) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    // Depth is cleared only when the target has depth; the depth mask is forced on for the same
    // reason as the colour mask.
    if ((clearFlags & CLEAR_ZBUFFER) && m_bTargetDepth) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & CLEAR_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil));
    }
    // Nothing is cleared when no bits are set, for example a depth-only clear on a target without
    // depth.
    if (bits) {
        glClear(bits);
    }
    m_iStateCalls += 4;
    m_glRenderStatesKnown = false;   // masks changed behind the cache
}

// ---------------------------------------------------------------- textures

tStatus CGlRenderDevice::DoCreateTexture(CCommonTexture& texture)
{
    // Formats with no GL form are an invalid call.
    tGlFormat format;
    if (!GlFormatOf(texture.GetFormat(), format)) {
        return STATUS_INVALIDCALL;
    }
    // The texture object is still made, but compressed levels are given no image below, so the
    // stages still have a name to bind.
    if (format.compressed && !m_bS3tc) {
        WarnOnce(m_bWarnedS3tc, "compressed textures are not supported here; they stay black");
    }
    glGenTextures(1, &texture.m_backendName);
    glBindTexture(GL_TEXTURE_2D, texture.m_backendName);
    // Binding above changed an unknown unit's binding, so every cached binding becomes unknown.
    std::fill(std::begin(m_boundTexture), std::end(m_boundTexture), ~0u);
    // The highest level is set from the texture's own level count, so a chain shorter than full is
    // still complete: 3 levels give a highest level of 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture.GetLevelCount() - 1));
    for (uint32_t i = 0; i < texture.GetLevelCount(); ++i) {
        const CCommonTexture::tLevel& level = texture.Level(i);
        const GLsizei w = static_cast<GLsizei>(level.desc.width), h = static_cast<GLsizei>(level.desc.height);
        if (format.compressed) {
            if (m_bS3tc) {
                glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLenum>(format.internal), w,
                                       h, 0, static_cast<GLsizei>(level.bytes.size()), level.bytes.data());
            }
        } else {
            // An uncompressed level with no bytes only reserves storage; its contents are left
            // undefined until uploaded.
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), format.internal, w, h, 0, format.format, format.type,
                         level.bytes.empty() ? nullptr : level.bytes.data());
        }
    }
    // Only out of memory is reported; other GL errors are cleared and ignored.
    return glGetError() == GL_OUT_OF_MEMORY ? STATUS_OUTOFVIDEOMEMORY : STATUS_OK;
}

void CGlRenderDevice::DoDestroyTexture(CCommonTexture& texture)
{
    // Cached bindings of this name are cleared first, so a later texture that gets the same name
    // from GL is bound again rather than skipped.
    if (texture.m_backendName) {
        for (GLuint& bound : m_boundTexture) {
            if (bound == texture.m_backendName) {
                bound = ~0u;
            }
        }
        glDeleteTextures(1, &texture.m_backendName);
        texture.m_backendName = 0;
    }
}

// Sends one level again from the texture's CPU copy. Uncompressed levels write into the storage
// made at creation; compressed ones are specified again whole. Unmapped formats, and compressed
// ones without S3TC support, are skipped silently.
void CGlRenderDevice::DoUploadTextureLevel(CCommonTexture& texture, uint32_t level)
{
    tGlFormat format;
    if (!GlFormatOf(texture.GetFormat(), format) || (format.compressed && !m_bS3tc)) {
        return;
    }
    const CCommonTexture::tLevel& l = texture.Level(level);
    glBindTexture(GL_TEXTURE_2D, texture.m_backendName);
    std::fill(std::begin(m_boundTexture), std::end(m_boundTexture), ~0u);
    const GLsizei w = static_cast<GLsizei>(l.desc.width), h = static_cast<GLsizei>(l.desc.height);
    if (format.compressed) {
        glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLenum>(format.internal), w, h,
                               0, static_cast<GLsizei>(l.bytes.size()), l.bytes.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, w, h, format.format, format.type,
                        l.bytes.data());
    }
}

// GL holds every texture in ordinary memory on a software renderer and in
// the card's on real hardware; a second copy of each level on our side is
// what a managed pool would keep, and costs as much again. Dynamic textures
// are rewritten all the time and keep theirs; so do the formats whose
// unused bits GL does not give back as they were written, and compressed
// ones that never reached GL.
bool CGlRenderDevice::ReleasesTextureCopy(const CCommonTexture& texture) const
{
    // Render targets, dynamic textures and textures GL never received keep their copy.
    if (texture.IsRenderTarget() || (texture.GetUsage() & USAGE_DYNAMIC) != 0 || texture.m_backendName == 0) {
        return false;
    }
    // X8R8G8B8 and X1R5G5B5 fall to the default and keep their copy, per the comment above.
    switch (texture.GetFormat()) {
    case PIXELFORMAT_A8R8G8B8:
    case PIXELFORMAT_R5G6B5:
    case PIXELFORMAT_A1R5G5B5:
    case PIXELFORMAT_A4R4G4B4:
    case PIXELFORMAT_A8:
    case PIXELFORMAT_L8: return true;
    case PIXELFORMAT_DXT1:
    case PIXELFORMAT_DXT3:
    // Compressed data is held by GL only when S3TC is supported.
    case PIXELFORMAT_DXT5: return m_bS3tc;
    default: return false;
    }
}

// bytes must already be sized for the level. For compressed levels the size must match GL's own
// exactly, or nothing is read and false is returned. Any GL error is logged and also gives false.
bool CGlRenderDevice::ReadTextureLevel(CCommonTexture& texture, uint32_t level, std::vector<uint8_t>& bytes)
{
    tGlFormat format;
    if (!GlFormatOf(texture.GetFormat(), format)) {
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, texture.m_backendName);
    std::fill(std::begin(m_boundTexture), std::end(m_boundTexture), ~0u);
    if (format.compressed) {
        GLint size = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(level), GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        if (size != static_cast<GLint>(bytes.size())) {
            return false;
        }
        glGetCompressedTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), bytes.data());
    } else {
        glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), format.format, format.type, bytes.data());
    }
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        CDebugLog::Instance().LogLevel(1, "CGlRenderDevice: level %u of a texture cannot be read back (0x%x)", level,
                                       error);
        return false;
    }
    return true;
}

void CGlRenderDevice::FlushSampler(CCommonTexture& texture, uint32_t stage)
{
    const uint32_t* ts  = m_stageStates[stage];
    // Packs the sampler states into one key, 4 bits each from bit 0: min, mag and mip filter, U
    // and V address, then the anisotropy capped at 16 from bit 20. The key lives in the texture
    // because GL keeps these parameters per texture object, so a texture sampled by two stages
    // with different states gets them sent again on each switch.
    const uint64_t  key = static_cast<uint64_t>(ts[TSS_MINFILTER]) | static_cast<uint64_t>(ts[TSS_MAGFILTER]) << 4 |
                         static_cast<uint64_t>(ts[TSS_MIPFILTER]) << 8 | static_cast<uint64_t>(ts[TSS_ADDRESSU]) << 12 |
                         static_cast<uint64_t>(ts[TSS_ADDRESSV]) << 16 |
                         static_cast<uint64_t>(std::min(ts[TSS_MAXANISOTROPY], 16u)) << 20;
    if (texture.m_backendParams == key) {
        return;
    }
    texture.m_backendParams = key;
    const bool minLinear = ts[TSS_MINFILTER] >= TEXF_LINEAR;
    const bool mipped    = texture.GetLevelCount() > 1;
    GLint      minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    // Mip filtering applies only to textures with more than one level: with min LINEAR and mip
    // LINEAR a 5-level texture gets GL_LINEAR_MIPMAP_LINEAR, a 1-level one GL_LINEAR. A mip filter
    // below POINT leaves mipmaps unused.
    if (mipped && ts[TSS_MIPFILTER] == TEXF_POINT) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (mipped && ts[TSS_MIPFILTER] >= TEXF_LINEAR) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    // The texture must be bound on the active unit; FlushStages selects the unit before calling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ts[TSS_MAGFILTER] >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlAddress(ts[TSS_ADDRESSU]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlAddress(ts[TSS_ADDRESSV]));
    if (m_bAnisotropy) {
        const bool aniso = ts[TSS_MINFILTER] == TEXF_ANISOTROPIC || ts[TSS_MAGFILTER] == TEXF_ANISOTROPIC;
        // Anisotropy is 1 unless a filter asks for it, then clamped to 1..16: 0 becomes 1 and 32
        // becomes 16.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        aniso ? static_cast<float>(std::max(1u, std::min(ts[TSS_MAXANISOTROPY], 16u))) : 1.0f);
    }
    m_iStateCalls += 5;
}

// ---------------------------------------------------------------- states

void CGlRenderDevice::FlushRenderStates()
{
    // Compares against the copy last given to GL; when that copy is unknown every group is sent
    // again.
    const uint32_t* rs = m_renderStates;
    uint32_t*       gs = m_glRenderStates;
    const bool known   = m_glRenderStatesKnown;
    // Copies every listed state into the GL copy while comparing, so a true result must always be
    // followed by the GL call; it counts one state call per group sent.
    auto changed = [&](std::initializer_list<eRenderState> states) {
        bool any = !known;
        for (const eRenderState s : states) {
            any = any || gs[s] != rs[s];
            gs[s] = rs[s];
        }
        if (any) {
            ++m_iStateCalls;
        }
        return any;
    };
    // Depth testing needs a depth target as well as the state.
    Enable(GL_DEPTH_TEST, CAP_DEPTH, rs[RS_ZENABLE] != 0 && m_bTargetDepth);
    if (changed({RS_ZWRITEENABLE})) {
        glDepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    }
    if (changed({RS_ZFUNC})) {
        glDepthFunc(GlCompare(rs[RS_ZFUNC]));
    }
    Enable(GL_BLEND, CAP_BLEND, rs[RS_ALPHABLENDENABLE] != 0);
    // Source and destination factors are set by one call, so they are checked together.
    if (changed({RS_SRCBLEND, RS_DESTBLEND})) {
        glBlendFunc(GlBlend(rs[RS_SRCBLEND]), GlBlend(rs[RS_DESTBLEND]));
    }
    if (changed({RS_BLENDOP})) {
        glBlendEquation(GlBlendOp(rs[RS_BLENDOP]));
    }
    Enable(GL_ALPHA_TEST, CAP_ALPHA_TEST, rs[RS_ALPHATESTENABLE] != 0);
    if (changed({RS_ALPHAFUNC, RS_ALPHAREF})) {
        // Only the low byte of the reference is used: 0x80 becomes 128/255, about 0.5.
        glAlphaFunc(GlCompare(rs[RS_ALPHAFUNC]), static_cast<float>(rs[RS_ALPHAREF] & 0xFF) / 255.0f);
    }
    // Rows are flipped on the way to GL, so the original's clockwise (its
    // front) arrives counter-clockwise: CULL_CCW removes GL's back faces.
    Enable(GL_CULL_FACE, CAP_CULL, rs[RS_CULLMODE] != CULL_NONE);
    if (changed({RS_CULLMODE}) && rs[RS_CULLMODE] != CULL_NONE) {
        glCullFace(rs[RS_CULLMODE] == CULL_CW ? GL_FRONT : GL_BACK);
    }
    if (changed({RS_COLORWRITEENABLE})) {
        const uint32_t m = rs[RS_COLORWRITEENABLE];
        // Bits 1, 2, 4 and 8 are red, green, blue and alpha: 0x7 writes colour but leaves alpha
        // alone.
        glColorMask((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    }
    if (changed({RS_FILLMODE})) {
        glPolygonMode(GL_FRONT_AND_BACK, rs[RS_FILLMODE] == FILL_POINT       ? GL_POINT
                                         : rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);
    }
    if (changed({RS_SHADEMODE})) {
        glShadeModel(rs[RS_SHADEMODE] == SHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    }
    if (changed({RS_POINTSIZE})) {
        // The point size is a float kept as raw bits in a 32-bit state, clamped to
        // 1..maxPointSize.
        glPointSize(std::max(1.0f, std::min(BitsToFloat(rs[RS_POINTSIZE]), m_caps.maxPointSize)));
    }
    if (changed({RS_AMBIENT})) {
        const uint32_t c = rs[RS_AMBIENT];
        // The ambient state is ARGB; GL takes it as RGBA floats.
        const float ambient[4] = {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                                  ((c >> 24) & 0xFF) / 255.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    }
    m_glRenderStatesKnown = true;
}

// Order matters: clip planes and lights load the view matrix alone into model-view and mark the
// world-view dirty, so the world-view step runs after them to put the real matrix back.
void CGlRenderDevice::FlushTransforms(bool transformed, bool lit)
{
    // A change between model-space and pre-transformed vertices forces both matrices to be sent
    // again.
    if (transformed != (m_lastTransformed == 1)) {
        m_dirty |= DIRTY_WORLDVIEW | DIRTY_PROJECTION;
        m_lastTransformed = transformed ? 1 : 0;
    }
    if (m_dirty & DIRTY_PROJECTION) {
        // clip' = clip * F: half a pixel right and down, y flipped for our
        // top-row-first images, depth from 0..w to -w..w.
        const float w = static_cast<float>(std::max(1u, m_viewport.width));
        const float h = static_cast<float>(std::max(1u, m_viewport.height));
        // Row vectors, so clip' = clip * F. x gains w/width, half a pixel because 2/width is one
        // pixel: on a 640-wide viewport that is 1/640. y becomes -y + w/height. z becomes 2z - w,
        // so 0 maps to -w and w maps to w.
        const CMatrix fix(1.0f, 0.0f, 0.0f, 0.0f,
                          0.0f, -1.0f, 0.0f, 0.0f,
                          0.0f, 0.0f, 2.0f, 0.0f,
                          1.0f / w, 1.0f / h, -1.0f, 1.0f);
        CMatrix projection = m_transforms[TS_PROJECTION];
        if (transformed) {
            // Pre-transformed vertices are pixels of the viewport, z in 0..1.
            projection = CMatrix(2.0f / w, 0.0f, 0.0f, 0.0f,
                                 0.0f, -2.0f / h, 0.0f, 0.0f,
                                 0.0f, 0.0f, 1.0f, 0.0f,
                                 -1.0f, 1.0f, 0.0f, 1.0f);
        }
        const CMatrix full = projection * fix;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&full.m[0][0]);
        // The viewport and depth range are sent only together with the projection, which is why
        // the viewport dirty bit is cleared here as well.
        glViewport(static_cast<GLint>(m_viewport.x), static_cast<GLint>(m_viewport.y),
                   static_cast<GLsizei>(m_viewport.width), static_cast<GLsizei>(m_viewport.height));
        glDepthRange(m_viewport.minZ, m_viewport.maxZ);
        m_iStateCalls += 4;
        m_dirty &= ~(DIRTY_PROJECTION | DIRTY_VIEWPORT);
    }
    if (m_dirty & DIRTY_CLIP_PLANES) {
        FlushClipPlanes();
    }
    if (lit && (m_dirty & DIRTY_LIGHTS)) {
        FlushLights();   // unlit draws leave the lights for the next lit one
    }
    if (m_dirty & DIRTY_WORLDVIEW) {
        // Pre-transformed vertices need no model-view; otherwise world is applied before view, in
        // row-vector order.
        const CMatrix modelView = transformed ? IdentityMatrix : m_transforms[TS_WORLD] * m_transforms[TS_VIEW];
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&modelView.m[0][0]);
        m_iStateCalls += 2;
        m_dirty &= ~DIRTY_WORLDVIEW;
    }
    if (m_dirty & DIRTY_TEXTURE_MATRIX) {
        for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
            // The low byte of the flags picks the case: two coordinates are rearranged, disabled
            // gives identity, any other count is loaded as given.
            const uint32_t flags = m_stageStates[s][TSS_TEXTURETRANSFORMFLAGS] & 0xFF;
            const CMatrix& t     = m_transforms[TS_TEXTURE0 + s];
            CMatrix        gl    = IdentityMatrix;
            if (flags == TTFF_COUNT2) {
                // Two coordinates are (u, v, 1) to the original device, so its
                // translation sits in the third row; GL's (s, t, 0, 1) wants
                // it in the fourth.
                gl = CMatrix(t.m[0][0], t.m[0][1], 0.0f, 0.0f,
                             t.m[1][0], t.m[1][1], 0.0f, 0.0f,
                             0.0f, 0.0f, 1.0f, 0.0f,
                             t.m[2][0], t.m[2][1], 0.0f, 1.0f);
            } else if (flags != TTFF_DISABLE) {
                gl = t;
            }
            // Every stage's matrix is sent again whenever any is dirty.
            ActiveTexture(s);
            glMatrixMode(GL_TEXTURE);
            glLoadMatrixf(&gl.m[0][0]);
            m_iStateCalls += 2;
        }
        // The projection step may have left GL_PROJECTION current, so model-view is selected again
        // for later matrix loads.
        glMatrixMode(GL_MODELVIEW);
        m_dirty &= ~DIRTY_TEXTURE_MATRIX;
    }
}

void CGlRenderDevice::FlushClipPlanes()
{
    const uint32_t enabled = m_renderStates[RS_CLIPPLANEENABLE];
    // Planes are in world space: GL takes them through the model-view
    // matrix of the moment, so that must be the view alone.
    bool loaded = false;
    for (uint32_t i = 0; i < kMaxClipPlanes; ++i) {
        // Bit i of the state enables plane i: 0x5 turns on planes 0 and 2. The equations of every
        // enabled plane are sent again on each flush.
        const bool on = (enabled >> i) & 1;
        if (on) {
            // The view matrix is loaded at most once per flush, and the world-view is marked dirty
            // so FlushTransforms puts it back.
            if (!loaded) {
                glMatrixMode(GL_MODELVIEW);
                glLoadMatrixf(&m_transforms[TS_VIEW].m[0][0]);
                loaded = true;
                m_dirty |= DIRTY_WORLDVIEW;
            }
            // glClipPlane takes doubles, so the float plane is widened first.
            const double plane[4] = {m_clipPlanes[i][0], m_clipPlanes[i][1], m_clipPlanes[i][2], m_clipPlanes[i][3]};
            glClipPlane(GL_CLIP_PLANE0 + i, plane);
            ++m_iStateCalls;
        }
        if (m_clipEnabled[i] != static_cast<int>(on)) {
            m_clipEnabled[i] = on;
            on ? glEnable(GL_CLIP_PLANE0 + i) : glDisable(GL_CLIP_PLANE0 + i);
            ++m_iStateCalls;
        }
    }
    m_dirty &= ~DIRTY_CLIP_PLANES;
}

// GL turns light positions and directions into eye space with the model-view in place when they
// are given, so the view matrix alone is loaded first; the light program then works in that same
// eye space.
void CGlRenderDevice::FlushLights()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&m_transforms[TS_VIEW].m[0][0]);
    m_dirty |= DIRTY_WORLDVIEW;
    GLint   on[kMaxLights];
    GLfloat range[kMaxLights];
    GLfloat spot[kMaxLights][4];
    for (int i = 0; i < kMaxLights; ++i) {
        const tLight& l  = m_lights[i];
        on[i]            = m_lightEnabled[i] ? 1 : 0;
        range[i]         = l.range;
        // The program's spot test uses half-angle cosines, theta inner and phi outer: a phi of
        // pi/2 gives cos(pi/4), about 0.707, and points whose cosine is at or below that are
        // unlit.
        spot[i][0]       = std::cos(l.theta * 0.5f);
        spot[i][1]       = std::cos(l.phi * 0.5f);
        spot[i][2]       = l.falloff;
        // The program treats a type of 3 as directional and 2 as spot, so the light type enum has
        // to keep those values.
        spot[i][3]       = static_cast<float>(l.type);
        // Disabled lights still fill the arrays, because the uniforms are sent for all of them.
        if (!on[i]) {
            continue;
        }
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        glLightfv(light, GL_DIFFUSE, &l.diffuse.r);
        glLightfv(light, GL_SPECULAR, &l.specular.r);
        glLightfv(light, GL_AMBIENT, &l.ambient.r);
        if (l.type == LIGHT_DIRECTIONAL) {
            // GL wants the direction towards the light.
            const float position[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
            glLightfv(light, GL_POSITION, position);
        } else {
            const float position[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
            glLightfv(light, GL_POSITION, position);
            const float direction[3] = {l.direction.x, l.direction.y, l.direction.z};
            glLightfv(light, GL_SPOT_DIRECTION, direction);
        }
        glLightf(light, GL_CONSTANT_ATTENUATION, l.attenuation0);
        glLightf(light, GL_LINEAR_ATTENUATION, l.attenuation1);
        glLightf(light, GL_QUADRATIC_ATTENUATION, l.attenuation2);
        m_iStateCalls += 7;
    }
    // Uniform calls act on the current program, so it is made current here.
    UseProgram(m_litProgram);
    glUniform1iv(m_uLightOn, kMaxLights, on);
    glUniform1fv(m_uRange, kMaxLights, range);
    glUniform4fv(m_uSpot, kMaxLights, &spot[0][0]);
    glUniform1i(m_uSpecular, m_renderStates[RS_SPECULARENABLE] ? 1 : 0);
    m_iStateCalls += 4;
    m_dirty &= ~DIRTY_LIGHTS;
    // The material is marked dirty so the next lit draw sends it again with the normalise and
    // specular flags.
    m_dirty |= DIRTY_MATERIAL;
}

void CGlRenderDevice::SetupCombiner(uint32_t unit, bool alpha, uint32_t op, uint32_t arg0, uint32_t arg1,
                                    uint32_t arg2)
{
    // The alpha combiner uses the slots from 12, so both combiners share one cache row per unit.
    const int base = alpha ? 12 : 0;   // slots in the tex-env cache
    auto source = [unit](uint32_t arg) -> GLint {
        switch (arg & TA_SELECTMASK) {
        case TA_DIFFUSE: return GL_PRIMARY_COLOR;
        // On the first unit there is no earlier stage, so the current value is the vertex colour.
        case TA_CURRENT: return unit == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
        case TA_TEXTURE: return GL_TEXTURE;
        case TA_TFACTOR: return GL_CONSTANT;
        // Arguments not listed, including SPECULAR, read the vertex colour.
        default:         return GL_PRIMARY_COLOR;
        }
    };
    auto operand = [alpha](uint32_t arg) -> GLint {
        const bool invert = (arg & TA_COMPLEMENT) != 0;
        // The alpha combiner always reads alpha; the colour combiner reads it only when the
        // argument asks for replication.
        if (alpha || (arg & TA_ALPHAREPLICATE)) {
            return invert ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        }
        return invert ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    };
    if (((arg0 | arg1 | arg2) & TA_SELECTMASK) == TA_SPECULAR) {
        WarnOnce(m_bWarnedSpecularArg, "the SPECULAR stage argument is read as DIFFUSE");
    }
    GLint    mode  = GL_MODULATE;
    GLint    scale = 1;
    // By default arg1 and arg2 go to sources 0 and 1, and the third source is unused.
    uint32_t a[3]  = {arg1, arg2, arg2};
    switch (op) {
    // GL_REPLACE reads only source 0, so the selected argument goes there.
    case TOP_SELECTARG1: mode = GL_REPLACE; a[0] = arg1; break;
    case TOP_SELECTARG2: mode = GL_REPLACE; a[0] = arg2; break;
    case TOP_MODULATE2X: mode = GL_MODULATE; scale = 2; break;
    case TOP_MODULATE4X: mode = GL_MODULATE; scale = 4; break;
    case TOP_ADD:        mode = GL_ADD; break;
    case TOP_ADDSIGNED:  mode = GL_ADD_SIGNED; break;
    case TOP_SUBTRACT:   mode = GL_SUBTRACT; break;
    case TOP_MULTIPLYADD:
        if (m_bCombine3) {
            // The combiner computes s0 * s2 + s1: arg1 * arg2 + arg0.
            mode = GL_MODULATE_ADD_ATI;
            a[0] = arg1;
            a[1] = arg0;
            a[2] = arg2;
        } else {
            // Without the extension the stage stays GL_MODULATE of arg1 and arg2, so only the
            // product is kept.
            WarnOnce(m_bWarnedMultiplyAdd, "MULTIPLYADD drops its addend without a combiner for it");
        }
        break;
    default: break;   // MODULATE
    }
    TexEnv(unit, base + 0, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, mode);
    TexEnv(unit, base + 1, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
    for (int i = 0; i < 3; ++i) {
        // The SOURCE0..2 and OPERAND0..2 enums follow one another, so adding i picks the i-th.
        TexEnv(unit, base + 2 + i, static_cast<GLenum>((alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB) + i), source(a[i]));
        TexEnv(unit, base + 5 + i, static_cast<GLenum>((alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB) + i),
               operand(a[i]));
    }
}

void CGlRenderDevice::FlushStages()
{
    bool           disabled = false;
    const uint32_t factor   = m_renderStates[RS_TEXTUREFACTOR];
    // The texture factor is ARGB; GL's constant colour wants RGBA floats, the same for every
    // stage.
    const float constant[4] = {((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
                               (factor & 0xFF) / 255.0f, ((factor >> 24) & 0xFF) / 255.0f};
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        const uint32_t* ts = m_stageStates[s];
        // A disabled colour stage ends the cascade, as on the original.
        disabled = disabled || ts[TSS_COLOROP] == TOP_DISABLE;
        if (m_textureEnabled[s] != static_cast<int>(!disabled)) {
            m_textureEnabled[s] = !disabled;
            ActiveTexture(s);
            disabled ? glDisable(GL_TEXTURE_2D) : glEnable(GL_TEXTURE_2D);
            ++m_iStateCalls;
        }
        // Only stages whose bit in m_stageDirty is set are sent again; disabled ones are skipped
        // whole.
        if (disabled || !(m_stageDirty & (1u << s))) {
            continue;
        }
        CCommonTexture* texture = m_textures[s];
        const GLuint    name    = texture ? texture->m_backendName : m_whiteTexture;
        if (m_boundTexture[s] != name) {
            m_boundTexture[s] = name;
            ActiveTexture(s);
            glBindTexture(GL_TEXTURE_2D, name);
            ++m_iStateCalls;
        }
        // FlushSampler sets parameters of the texture bound on the active unit, so the unit is
        // selected first even when the binding was already current.
        if (texture) {
            ActiveTexture(s);
            FlushSampler(*texture, s);
        }
        // Slot 23 holds the environment mode, away from both combiners' slots.
        TexEnv(s, 24 - 1, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        if (m_envColor[s] != factor) {
            m_envColor[s] = factor;
            ActiveTexture(s);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
            ++m_iStateCalls;
        }
        SetupCombiner(s, false, ts[TSS_COLOROP], ts[TSS_COLORARG0], ts[TSS_COLORARG1], ts[TSS_COLORARG2]);
        // Alpha DISABLE under a live colour stage passes the alpha through.
        const bool alphaOff = ts[TSS_ALPHAOP] == TOP_DISABLE;
        // With alpha disabled the stage selects the current alpha, so it passes through unchanged.
        SetupCombiner(s, true, alphaOff ? TOP_SELECTARG1 : ts[TSS_ALPHAOP], ts[TSS_ALPHAARG0],
                      alphaOff ? TA_CURRENT : ts[TSS_ALPHAARG1], ts[TSS_ALPHAARG2]);
    }
    // All dirty bits are cleared, including those of stages skipped because they are disabled.
    m_stageDirty = 0;
    m_dirty &= ~(DIRTY_STAGES | DIRTY_TEXTURES);
}

void CGlRenderDevice::BindArrays(const tDrawCall& draw)
{
    const tVertexLayout& l = draw.layout;
    const GLsizei stride   = static_cast<GLsizei>(draw.stride);
    const uint8_t* v       = draw.vertices;
    // XYZRHW vertices keep 1/w in their fourth float; they are drawn flat
    // (w taken as 1), which is all that screen-space quads need.
    glVertexPointer(3, GL_FLOAT, stride, v + l.iPosition);
    if (l.iNormal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, v + l.iNormal);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // Without normals the normal is zero, so lighting gives no diffuse or specular part and
        // only the ambient and emissive terms remain.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (l.iDiffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        // The BGRA size with unsigned bytes reads each colour as one 0xAARRGGBB value, the same
        // order as the textures.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, v + l.iDiffuse);
    } else {
        // Without vertex colours the diffuse is white.
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        ClientActiveTexture(s);
        // The low 16 bits of the stage's coordinate index pick the vertex's coordinate set, so
        // stage 1 with index 0 reuses set 0. Coordinates are always two floats.
        const uint32_t set = m_stageStates[s][TSS_TEXCOORDINDEX] & 0xFFFF;
        if (m_textureEnabled[s] == 1 && set < static_cast<uint32_t>(l.iTexCount)) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, stride, v + l.iTexCoord[set]);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            // Disabled stages and stages naming a set the vertices lack get the fixed coordinate
            // (0, 0).
            glMultiTexCoord2f(GL_TEXTURE0 + s, 0.0f, 0.0f);
        }
    }
    if (l.iPointSize >= 0) {
        float size = 1.0f;
        std::memcpy(&size, v + l.iPointSize, sizeof(size));
        glPointSize(std::max(1.0f, std::min(size, m_caps.maxPointSize)));
        // The point size was set behind the render state cache, so every state is sent again on
        // the next flush.
        m_glRenderStatesKnown = false;
    }
}

// Order matters: render states, stages, then transforms and lighting, then arrays. BindArrays
// reads which textures FlushStages enabled, and the light uniforms need the program made current
// by FlushLights or below.
void CGlRenderDevice::DoDraw(const tDrawCall& draw)
{
    // Pre-transformed vertices are never lit.
    const bool lit = m_renderStates[RS_LIGHTING] != 0 && !draw.layout.bTransformed;
    FlushRenderStates();
    if (m_dirty & (DIRTY_STAGES | DIRTY_TEXTURES)) {
        FlushStages();
    }
    FlushTransforms(draw.layout.bTransformed, lit);
    if (lit) {
        // The program is needed even when the lights are unchanged, since an unlit draw in between
        // may have switched to the fixed pipeline.
        UseProgram(m_litProgram);
        if (m_dirty & DIRTY_MATERIAL) {
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m_material.diffuse.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m_material.ambient.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &m_material.specular.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m_material.emissive.r);
            // Shininess is clamped to 0..128, the range GL accepts.
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::max(0.0f, std::min(m_material.power, 128.0f)));
            glUniform1i(m_uNormalize, m_renderStates[RS_NORMALIZENORMALS] ? 1 : 0);
            glUniform1i(m_uSpecular, m_renderStates[RS_SPECULARENABLE] ? 1 : 0);
            m_iStateCalls += 7;
            m_dirty &= ~DIRTY_MATERIAL;
        }
        // Vertex colours stand in for the material only when the vertices
        // have them.
        const bool colors = m_renderStates[RS_COLORVERTEX] != 0 && draw.layout.iDiffuse >= 0;
        // These three flags are sent on every lit draw, not cached, because they depend on the
        // vertex layout as well as the states.
        glUniform1i(m_uDiffuseFromColor, colors && m_renderStates[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1);
        glUniform1i(m_uAmbientFromColor, colors && m_renderStates[RS_AMBIENTMATERIALSOURCE] == MCS_COLOR1);
        glUniform1i(m_uEmissiveFromColor, colors && m_renderStates[RS_EMISSIVEMATERIALSOURCE] == MCS_COLOR1);
    } else {
        UseProgram(0);
    }
    // The colour sum adds the program's secondary colour, the specular part, only for lit draws
    // with specular on.
    Enable(GL_COLOR_SUM, CAP_COLOR_SUM, lit && m_renderStates[RS_SPECULARENABLE] != 0);
    BindArrays(draw);
    const GLenum mode = GlPrimitive(draw.type);
    if (draw.indices) {
        // Indices are 16-bit, and elementCount is the number of vertices or indices, not of
        // primitives.
        glDrawElements(mode, static_cast<GLsizei>(draw.elementCount), GL_UNSIGNED_SHORT, draw.indices);
    } else {
        glDrawArrays(mode, 0, static_cast<GLsizei>(draw.elementCount));
    }
    ++m_iDrawCalls;
}

// ---------------------------------------------------------------- factories

tStatus CreateGlRenderDevice(CPlatformWindow& window, const tPresentParams& params,
                             std::unique_ptr<CRenderDevice>& device)
{
    // The output is cleared first, so a caller sees a null device on any failure.
    device.reset();
    // The device starts from default caps; Initialise may then remove MULTIPLYADD from them.
    auto made = std::make_unique<CGlRenderDevice>(window, params, tDeviceCaps{});
    const tStatus result = made->Initialise();
    if (StatusFailed(result)) {
        return result;
    }
    device = std::move(made);
    return STATUS_OK;
}

bool GetGlDeviceStats(const CRenderDevice& device, tGlDeviceStats& stats)
{
    // False for a device of another kind, leaving stats unchanged.
    const CGlRenderDevice* gl = dynamic_cast<const CGlRenderDevice*>(&device);
    if (!gl) {
        return false;
    }
    stats = gl->Stats();
    return true;
}
