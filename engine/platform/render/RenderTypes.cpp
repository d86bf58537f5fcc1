/*
 * Computes the size and layout facts the render device needs. It finds the byte offsets of vertex
 * components from format bits, and the row and level sizes of texture levels, including
 * block-compressed ones. It also gives the channel bits of colour and depth formats, readable
 * state names for log lines, and the vertices a batch of primitives covers. VertexSizeOfFormat is
 * built on DescribeVertexFormat, and LevelSize is built on LevelPitch.
 */
#include "engine/platform/render/RenderTypes.h"

bool DescribeVertexFormat(uint32_t fvf, tVertexLayout& layout)
{
    // Reset first, so a refused format leaves every component at -1 and the stride at 0.
    layout = tVertexLayout{};
    uint32_t offset = 0;
    switch (fvf & FVF_POSITION_MASK) {
    case FVF_XYZ:    layout.iPosition = 0; offset = 12; break;
    case FVF_XYZRHW: layout.iPosition = 0; offset = 16; layout.bTransformed = true; break;
    default:         return false;   // no position, or blend weights we do not draw
    }
    const uint32_t known = FVF_POSITION_MASK | FVF_NORMAL | FVF_PSIZE | FVF_DIFFUSE | FVF_SPECULAR | FVF_TEXCOUNT_MASK;
    // Refused rather than skipped, because ignoring an unknown component would shift the offsets
    // of everything after it.
    if ((fvf & ~known) != 0) {
        return false;
    }
    // Offsets follow the fixed order in the header. For example, FVF_XYZ|FVF_DIFFUSE|FVF_TEX1
    // gives position 0, diffuse 12, texture set 0 at 16, and stride 24.
    if (fvf & FVF_NORMAL)   { layout.iNormal = static_cast<int>(offset);    offset += 12; }
    if (fvf & FVF_PSIZE)    { layout.iPointSize = static_cast<int>(offset); offset += 4; }
    if (fvf & FVF_DIFFUSE)  { layout.iDiffuse = static_cast<int>(offset);   offset += 4; }
    if (fvf & FVF_SPECULAR) { layout.iSpecular = static_cast<int>(offset);  offset += 4; }
    const uint32_t texCount = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    // tVertexLayout holds only two texture-coordinate offsets, so a higher count is refused.
    if (texCount > 2) {
        return false;
    }
    for (uint32_t i = 0; i < texCount; ++i) {
        layout.iTexCoord[i] = static_cast<int>(offset);
        offset += 8;
    }
    layout.iTexCount = static_cast<int>(texCount);
    layout.iStride   = offset;
    return true;
}

uint32_t VertexSizeOfFormat(uint32_t fvf)
{
    tVertexLayout layout;
    // 0 marks a format DescribeVertexFormat refuses, since no drawable format has a zero stride.
    return DescribeVertexFormat(fvf, layout) ? layout.iStride : 0;
}

bool IsTextureFormatSupported(ePixelFormat format)
{
    switch (format) {
    case PIXELFORMAT_A8R8G8B8: case PIXELFORMAT_X8R8G8B8: case PIXELFORMAT_R5G6B5:
    case PIXELFORMAT_A1R5G5B5: case PIXELFORMAT_X1R5G5B5: case PIXELFORMAT_A4R4G4B4:
    case PIXELFORMAT_A8: case PIXELFORMAT_L8:
    case PIXELFORMAT_DXT1: case PIXELFORMAT_DXT3: case PIXELFORMAT_DXT5:
        return true;
    default:
        return false;
    }
}

uint32_t LevelPitch(ePixelFormat format, uint32_t width)
{
    if (IsCompressedFormat(format)) {
        // Compressed rows are rows of 4x4 blocks, and the width is rounded up to whole blocks. For
        // example, DXT1 at width 10 gives 3 blocks of 8 bytes, a pitch of 24; DXT3 and DXT5 use 16
        // bytes per block.
        const uint32_t blocks = (width + 3) / 4;
        return blocks * (format == PIXELFORMAT_DXT1 ? 8 : 16);
    }
    return width * BytesPerPixel(format);
}

uint32_t LevelSize(ePixelFormat format, uint32_t width, uint32_t height)
{
    // For example, DXT5 at 10x6 has a pitch of 48 and 2 block rows, so 96 bytes.
    const uint32_t rows = IsCompressedFormat(format) ? (height + 3) / 4 : height;
    return LevelPitch(format, width) * rows;
}

uint32_t ColorChannelBits(ePixelFormat format)
{
    switch (format) {
    case PIXELFORMAT_R8G8B8: case PIXELFORMAT_X8R8G8B8: case PIXELFORMAT_A8R8G8B8: return 8;
    case PIXELFORMAT_R5G6B5: case PIXELFORMAT_X1R5G5B5: case PIXELFORMAT_A1R5G5B5: return 5;
    case PIXELFORMAT_A4R4G4B4: return 4;
    default: return 0;
    }
}

uint32_t AlphaChannelBits(ePixelFormat format)
{
    switch (format) {
    case PIXELFORMAT_A8R8G8B8: return 8;
    case PIXELFORMAT_A1R5G5B5: return 1;
    case PIXELFORMAT_A4R4G4B4: return 4;
    default: return 0;
    }
}

uint32_t DepthBits(eDepthFormat format)
{
    switch (format) {
    case DEPTH_D16: return 16;
    case DEPTH_D15S1: return 15;
    case DEPTH_D24X8: case DEPTH_D24S8: case DEPTH_D24X4S4: return 24;
    case DEPTH_D32: return 32;
    default: return 0;
    }
}

uint32_t StencilBits(eDepthFormat format)
{
    switch (format) {
    case DEPTH_D15S1: return 1;
    case DEPTH_D24S8: return 8;
    case DEPTH_D24X4S4: return 4;
    default: return 0;
    }
}

const char* RenderStateName(eRenderState state)
{
    static const char* const names[RS_COUNT] = {
        "ZENABLE", "ZWRITEENABLE", "ZFUNC", "ALPHABLENDENABLE", "SRCBLEND", "DESTBLEND", "BLENDOP",
        "ALPHATESTENABLE", "ALPHAFUNC", "ALPHAREF", "CULLMODE", "LIGHTING", "AMBIENT", "SPECULARENABLE",
        "NORMALIZENORMALS", "COLORVERTEX", "DIFFUSEMATERIALSOURCE", "SPECULARMATERIALSOURCE",
        "AMBIENTMATERIALSOURCE", "EMISSIVEMATERIALSOURCE", "TEXTUREFACTOR", "COLORWRITEENABLE",
        "CLIPPLANEENABLE", "CLIPPING", "POINTSIZE", "FILLMODE", "SHADEMODE", "FOGENABLE", "STENCILENABLE",
        "VERTEXBLEND", "INDEXEDVERTEXBLENDENABLE", "DITHERENABLE"};
    // An out-of-range state gives "?" instead of reading past the table. The names must stay in
    // eRenderState order.
    return state < RS_COUNT ? names[state] : "?";
}

const char* TextureStageStateName(eTextureStageState state)
{
    static const char* const names[TSS_COUNT] = {
        "COLOROP", "COLORARG0", "COLORARG1", "COLORARG2", "ALPHAOP", "ALPHAARG0", "ALPHAARG1", "ALPHAARG2",
        "TEXCOORDINDEX", "TEXTURETRANSFORMFLAGS", "MINFILTER", "MAGFILTER", "MIPFILTER", "ADDRESSU",
        "ADDRESSV", "MAXANISOTROPY"};
    return state < TSS_COUNT ? names[state] : "?";
}

uint32_t VertexCountOfPrimitives(ePrimitiveType type, uint32_t primitiveCount)
{
    // Zero primitives give zero vertices, even for strips and fans, where the formulas below would
    // give 1 or 2.
    if (primitiveCount == 0) {
        return 0;
    }
    switch (type) {
    case PT_POINTLIST:     return primitiveCount;
    case PT_LINELIST:      return primitiveCount * 2;
    // Strips and fans share vertices. For example, 4 triangles in a strip need 6 vertices, not 12.
    case PT_LINESTRIP:     return primitiveCount + 1;
    case PT_TRIANGLELIST:  return primitiveCount * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN:   return primitiveCount + 2;
    // An unknown primitive type gives 0, the same as an empty batch.
    default:               return 0;
    }
}
