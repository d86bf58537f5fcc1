#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Status.h"

class CRenderDevice;
class CRenderTexture;

// "Take it from the file" for sizes, mip levels and filters.
constexpr uint32_t TEXTURE_DEFAULT = 0xFFFFFFFFu;

// Filter words of a texture request, with the numbers data and callers carry.
enum eTextureLoadFilter : uint32_t
{
    TEXLOAD_FILTER_NONE = 1, TEXLOAD_FILTER_POINT = 2, TEXLOAD_FILTER_LINEAR = 3, TEXLOAD_FILTER_TRIANGLE = 4,
    TEXLOAD_FILTER_BOX = 5, TEXLOAD_FILTER_MASK = 0xFF, TEXLOAD_FILTER_DITHER = 0x80000
};

// The nine creation parameters of a texture made from an image file, in the
// order callers give them.
struct tTextureDesc
{
    uint32_t iWidth     = TEXTURE_DEFAULT;   // 0 or TEXTURE_DEFAULT: the file's
    uint32_t iHeight    = TEXTURE_DEFAULT;
    uint32_t iMipLevels = 0;                 // 0 or TEXTURE_DEFAULT: a full chain
    uint32_t iUsage     = 0;
    uint32_t iFormat    = 0;                 // ePixelFormat; 0: the file's
    uint32_t iPool      = 1;                 // ePool; managed
    uint32_t iFilter    = TEXLOAD_FILTER_LINEAR | TEXLOAD_FILTER_DITHER;
    uint32_t iMipFilter = TEXTURE_DEFAULT;
    uint32_t dwColorKey = 0;                 // ARGB; 0: none
};

// Makes a device texture from an image file (a disk path in the engine's
// form) or from the bytes of one (a group-file member; `name` labels log
// lines). The image keeps its own size unless the request names one (then
// it is resampled, point-sampled under FILTER_NONE or POINT, bilinear
// otherwise); a named format other than the file's converts the pixels
// (a compressed format that the file does not have becomes A8R8G8B8, since
// nothing here encodes blocks); missing mip levels are averaged; pixels of
// the colour key become transparent black. A request for the default pool
// gets a managed texture: the pixels have to be written into it.
//
// Results: STATUS_OK with the texture; STATUS_FAIL when the file cannot be
// read or decoded (the image reader logged it); the device's own failure
// (STATUS_OUTOFVIDEOMEMORY, STATUS_OUTOFMEMORY, STATUS_INVALIDCALL) as it
// came, so callers can tell a full memory from a bad file.
tStatus CreateTextureFromFileEx(CRenderDevice& device, const std::string& path, const tTextureDesc& desc,
                                std::unique_ptr<CRenderTexture>& texture);
tStatus CreateTextureFromFileInMemoryEx(CRenderDevice& device, const uint8_t* data, size_t size,
                                        const std::string& name, const tTextureDesc& desc,
                                        std::unique_ptr<CRenderTexture>& texture);
