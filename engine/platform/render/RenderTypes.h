#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/CMaterial.h"
#include "engine/base/MathTypes.h"
#include "engine/base/PixelFormat.h"
#include "engine/base/Status.h"

// Plain types of the render device: states, their values, records and result
// codes. The values of the value enums (cull, filter, address, blend,
// compare, texture operations and arguments, vertex-format bits, lock and
// usage flags) are the numbers that model descriptions and the rest of the
// engine carry, so they must not change. The state names themselves are our
// own dense indices.

// Result codes beyond engine/base/Status.h. The device and the application
// compare against these and log them in hexadecimal.
constexpr tStatus STATUS_DEVICELOST        = static_cast<tStatus>(0x88760868u);
constexpr tStatus STATUS_DEVICENOTRESET    = static_cast<tStatus>(0x88760869u);
constexpr tStatus STATUS_NOTAVAILABLE      = static_cast<tStatus>(0x8876086Au);
constexpr tStatus STATUS_INVALIDCALL       = static_cast<tStatus>(0x8876086Cu);
constexpr tStatus STATUS_OUTOFVIDEOMEMORY  = static_cast<tStatus>(0x8876017Cu);

constexpr int kMaxTextureStages = 4;     // stages 0-2 are used; one spare
constexpr int kMaxLights        = 8;
constexpr int kMaxClipPlanes    = 6;
constexpr uint32_t kMaxTextureSize = 2048;

enum eRenderState : uint32_t
{
    RS_ZENABLE,                 // bool
    RS_ZWRITEENABLE,            // bool
    RS_ZFUNC,                   // eCompare
    RS_ALPHABLENDENABLE,        // bool
    RS_SRCBLEND,                // eBlend
    RS_DESTBLEND,               // eBlend
    RS_BLENDOP,                 // eBlendOp
    RS_ALPHATESTENABLE,         // bool
    RS_ALPHAFUNC,               // eCompare
    RS_ALPHAREF,                // 0..255
    RS_CULLMODE,                // eCull
    RS_LIGHTING,                // bool
    RS_AMBIENT,                 // ARGB word, the global ambient light
    RS_SPECULARENABLE,          // bool
    RS_NORMALIZENORMALS,        // bool
    RS_COLORVERTEX,             // bool: vertex colours feed the material sources
    RS_DIFFUSEMATERIALSOURCE,   // eMaterialSource
    RS_SPECULARMATERIALSOURCE,  // eMaterialSource
    RS_AMBIENTMATERIALSOURCE,   // eMaterialSource
    RS_EMISSIVEMATERIALSOURCE,  // eMaterialSource
    RS_TEXTUREFACTOR,           // ARGB word
    RS_COLORWRITEENABLE,        // bits 0-3: red, green, blue, alpha
    RS_CLIPPLANEENABLE,         // bit i enables user clip plane i
    RS_CLIPPING,                // bool; clipping to the view volume is always on
    RS_POINTSIZE,               // float bits
    RS_FILLMODE,                // eFill
    RS_SHADEMODE,               // eShade
    RS_FOGENABLE,               // must stay off: no fog is drawn
    RS_STENCILENABLE,           // must stay off: no stencil is used
    RS_VERTEXBLEND,             // must stay 0 (disabled)
    RS_INDEXEDVERTEXBLENDENABLE,// must stay off
    RS_DITHERENABLE,            // accepted, no effect
    RS_COUNT
};

enum eTextureStageState : uint32_t
{
    TSS_COLOROP,                // eTextureOp
    TSS_COLORARG0,              // eTextureArg (MULTIPLYADD's addend)
    TSS_COLORARG1,
    TSS_COLORARG2,
    TSS_ALPHAOP,
    TSS_ALPHAARG0,
    TSS_ALPHAARG1,
    TSS_ALPHAARG2,
    TSS_TEXCOORDINDEX,          // which texture-coordinate set feeds the stage
    TSS_TEXTURETRANSFORMFLAGS,  // eTextureTransformFlags
    TSS_MINFILTER,              // eTextureFilter
    TSS_MAGFILTER,
    TSS_MIPFILTER,
    TSS_ADDRESSU,               // eTextureAddress
    TSS_ADDRESSV,
    TSS_MAXANISOTROPY,          // 1 and up
    TSS_COUNT
};

enum eCull : uint32_t        { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum eFill : uint32_t        { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum eShade : uint32_t       { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum eCompare : uint32_t
{
    CMP_NEVER = 1, CMP_LESS, CMP_EQUAL, CMP_LESSEQUAL, CMP_GREATER, CMP_NOTEQUAL, CMP_GREATEREQUAL, CMP_ALWAYS
};
enum eBlend : uint32_t
{
    BLEND_ZERO = 1, BLEND_ONE, BLEND_SRCCOLOR, BLEND_INVSRCCOLOR, BLEND_SRCALPHA, BLEND_INVSRCALPHA,
    BLEND_DESTALPHA, BLEND_INVDESTALPHA, BLEND_DESTCOLOR, BLEND_INVDESTCOLOR, BLEND_SRCALPHASAT
};
enum eBlendOp : uint32_t     { BLENDOP_ADD = 1, BLENDOP_SUBTRACT, BLENDOP_REVSUBTRACT, BLENDOP_MIN, BLENDOP_MAX };
enum eMaterialSource : uint32_t { MCS_MATERIAL = 0, MCS_COLOR1 = 1, MCS_COLOR2 = 2 };

enum eTextureOp : uint32_t
{
    TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4, TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6, TOP_ADD = 7, TOP_ADDSIGNED = 8, TOP_SUBTRACT = 10, TOP_MULTIPLYADD = 25
};
// Argument selectors and their modifier bits.
enum eTextureArg : uint32_t
{
    TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_SPECULAR = 4,
    TA_SELECTMASK = 0x0F, TA_COMPLEMENT = 0x10, TA_ALPHAREPLICATE = 0x20
};
enum eTextureFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2, TEXF_ANISOTROPIC = 3 };
enum eTextureAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3, TADDRESS_BORDER = 4 };
enum eTextureTransformFlags : uint32_t
{
    TTFF_DISABLE = 0, TTFF_COUNT1 = 1, TTFF_COUNT2 = 2, TTFF_COUNT3 = 3, TTFF_COUNT4 = 4, TTFF_PROJECTED = 256
};

enum eTransform : uint32_t
{
    TS_WORLD, TS_VIEW, TS_PROJECTION, TS_TEXTURE0, TS_TEXTURE1, TS_TEXTURE2, TS_TEXTURE3, TS_COUNT
};

enum ePrimitiveType : uint32_t
{
    PT_POINTLIST = 1, PT_LINELIST = 2, PT_LINESTRIP = 3, PT_TRIANGLELIST = 4, PT_TRIANGLESTRIP = 5, PT_TRIANGLEFAN = 6
};

// Flexible vertex format bits. Components lie in this order in a vertex:
// position (3 floats, or 4 with XYZRHW), normal (3), point size (1),
// diffuse (ARGB word), specular (ARGB word), then the texture-coordinate
// sets of 2 floats each.
enum eVertexFormatBits : uint32_t
{
    FVF_XYZ = 0x002, FVF_XYZRHW = 0x004, FVF_POSITION_MASK = 0x00E,
    FVF_NORMAL = 0x010, FVF_PSIZE = 0x020, FVF_DIFFUSE = 0x040, FVF_SPECULAR = 0x080,
    FVF_TEX0 = 0x000, FVF_TEX1 = 0x100, FVF_TEX2 = 0x200, FVF_TEXCOUNT_MASK = 0xF00, FVF_TEXCOUNT_SHIFT = 8
};

// Byte offsets of a vertex format's components; -1 for an absent one.
struct tVertexLayout
{
    uint32_t iStride = 0;
    int      iPosition = -1, iNormal = -1, iPointSize = -1, iDiffuse = -1, iSpecular = -1;
    int      iTexCoord[2] = {-1, -1};
    int      iTexCount = 0;
    bool     bTransformed = false;   // XYZRHW: already in screen pixels
};
// False for formats the device cannot draw (more than two texture sets,
// blend weights, no position).
bool DescribeVertexFormat(uint32_t fvf, tVertexLayout& layout);
// 0 for a format DescribeVertexFormat refuses.
uint32_t VertexSizeOfFormat(uint32_t fvf);

enum eLockFlags : uint32_t
{
    LOCK_READONLY = 0x0010, LOCK_NOSYSLOCK = 0x0800, LOCK_NOOVERWRITE = 0x1000, LOCK_DISCARD = 0x2000
};
enum eUsage : uint32_t
{
    USAGE_RENDERTARGET = 0x001, USAGE_DEPTHSTENCIL = 0x002, USAGE_WRITEONLY = 0x008, USAGE_DYNAMIC = 0x200
};
enum ePool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };

enum eClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

// Depth formats, with the numbers the mode enumeration reports.
enum eDepthFormat : uint32_t
{
    DEPTH_NONE = 0, DEPTH_D16 = 80, DEPTH_D15S1 = 73, DEPTH_D24X8 = 77, DEPTH_D24S8 = 75, DEPTH_D24X4S4 = 79, DEPTH_D32 = 71
};

enum eDeviceType : uint32_t { DEVTYPE_HARDWARE = 1, DEVTYPE_REFERENCE = 2, DEVTYPE_SOFTWARE = 3 };

// How the device was asked to process vertices. Accepted and kept: every
// device here transforms the same way.
enum eCreateFlags : uint32_t
{
    CREATE_PUREDEVICE = 0x10, CREATE_SOFTWARE_VERTEXPROCESSING = 0x20, CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    CREATE_MIXED_VERTEXPROCESSING = 0x80
};

enum eLightType : uint32_t { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };

struct tLight
{
    eLightType  type = LIGHT_POINT;
    tColorValue diffuse, specular, ambient;
    CVector3    position;
    CVector3    direction;
    float       range = 0.0f;           // beyond it a point or spot light adds nothing
    float       falloff = 0.0f;
    float       attenuation0 = 1.0f, attenuation1 = 0.0f, attenuation2 = 0.0f;
    float       theta = 0.0f, phi = 0.0f;
};

struct tViewport
{
    uint32_t x = 0, y = 0, width = 0, height = 0;   // pixels, y from the top
    float    minZ = 0.0f, maxZ = 1.0f;
};

struct tDisplayMode
{
    uint32_t     width = 0, height = 0, refreshRate = 0;
    ePixelFormat format = PIXELFORMAT_UNKNOWN;
    bool operator==(const tDisplayMode& o) const
    {
        return width == o.width && height == o.height && refreshRate == o.refreshRate && format == o.format;
    }
};

struct tSurfaceDesc
{
    ePixelFormat format = PIXELFORMAT_UNKNOWN;
    uint32_t     usage = 0;
    ePool        pool = POOL_DEFAULT;
    uint32_t     width = 0, height = 0;
};

// What locking a texture level gives: the first byte and the distance
// between rows in bytes (for compressed formats, between rows of 4x4 blocks).
struct tLockedRect
{
    int   pitch = 0;
    void* bits  = nullptr;
};

enum eTextureOpCaps : uint32_t
{
    TEXOPCAPS_DISABLE = 0x1, TEXOPCAPS_SELECTARG1 = 0x2, TEXOPCAPS_SELECTARG2 = 0x4, TEXOPCAPS_MODULATE = 0x8,
    TEXOPCAPS_ADD = 0x40, TEXOPCAPS_MULTIPLYADD = 0x1000000
};

enum ePresentInterval : uint32_t
{
    PRESENT_INTERVAL_DEFAULT = 0, PRESENT_INTERVAL_ONE = 1, PRESENT_INTERVAL_TWO = 2, PRESENT_INTERVAL_THREE = 4,
    PRESENT_INTERVAL_FOUR = 8, PRESENT_INTERVAL_IMMEDIATE = 0x80000000u
};

struct tDeviceCaps
{
    eDeviceType deviceType = DEVTYPE_HARDWARE;
    uint32_t    maxTextureWidth = kMaxTextureSize, maxTextureHeight = kMaxTextureSize;
    uint32_t    maxActiveLights = kMaxLights;
    uint32_t    maxUserClipPlanes = kMaxClipPlanes;
    uint32_t    maxTextureBlendStages = kMaxTextureStages;
    uint32_t    maxSimultaneousTextures = kMaxTextureStages;
    uint32_t    textureOpCaps = TEXOPCAPS_DISABLE | TEXOPCAPS_SELECTARG1 | TEXOPCAPS_SELECTARG2 |
                                TEXOPCAPS_MODULATE | TEXOPCAPS_ADD | TEXOPCAPS_MULTIPLYADD;
    uint32_t    presentationIntervals = PRESENT_INTERVAL_IMMEDIATE | PRESENT_INTERVAL_ONE;
    float       maxPointSize = 64.0f;
    bool        bHardwareTransformAndLight = true;
    bool        bPureDevice = false;
    bool        bNullReference = false;   // renders nothing at all
};

struct tPresentParams
{
    uint32_t         backBufferWidth = 0, backBufferHeight = 0;   // 0: the window's client size
    ePixelFormat     backBufferFormat = PIXELFORMAT_X8R8G8B8;
    bool             bWindowed = true;
    bool             bAutoDepthStencil = true;
    eDepthFormat     depthStencilFormat = DEPTH_D24X8;
    uint32_t         multiSampleType = 0;
    uint32_t         fullScreenRefreshRate = 0;
    ePresentInterval presentationInterval = PRESENT_INTERVAL_DEFAULT;
};

// Pixel formats the device can make textures in.
bool IsTextureFormatSupported(ePixelFormat format);
// Bytes of one row of a level (for compressed formats, one row of blocks).
uint32_t LevelPitch(ePixelFormat format, uint32_t width);
// Bytes of a whole level.
uint32_t LevelSize(ePixelFormat format, uint32_t width, uint32_t height);
// Colour and alpha bits per channel of a display or back-buffer format.
uint32_t ColorChannelBits(ePixelFormat format);
uint32_t AlphaChannelBits(ePixelFormat format);
uint32_t DepthBits(eDepthFormat format);
uint32_t StencilBits(eDepthFormat format);

// Readable names for log lines.
const char* RenderStateName(eRenderState state);
const char* TextureStageStateName(eTextureStageState state);

// Vertices a primitive count covers, and the count a vertex count makes.
uint32_t VertexCountOfPrimitives(ePrimitiveType type, uint32_t primitiveCount);

inline uint32_t FloatBits(float f)
{
    uint32_t u;
    static_assert(sizeof(u) == sizeof(f), "float is 32-bit");
    __builtin_memcpy(&u, &f, sizeof(u));
    return u;
}
inline float BitsToFloat(uint32_t u)
{
    float f;
    __builtin_memcpy(&f, &u, sizeof(f));
    return f;
}
