/*
 * Writes hit-mask models into a temporary folder and loads them. MaskTga builds a 4x4 image with
 * chosen texels cleared, and MaskX builds a text .x quad that names that image as its texture.
 * MakeMask writes both files under a new numbered name and loads the model from them. The
 * constructor points the program folder at the temporary folder and the render services at the
 * object's null device. The destructor releases the loaded models and cached textures before it
 * clears the device and resets the folders.
 */
#include "tests/engine/entity/HitMaskFiles.h"

#include "engine/base/StringUtil.h"
#include "engine/model/CModel.h"
#include "engine/model/CXModelManager.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "tests/support/TestImages.h"

namespace {

// A 4x4 32-bit TGA, rows top first; `holes` lists the (column, row) texels
// left at 0, the others are opaque white.
std::string MaskTga(const std::vector<std::pair<int, int>>& holes)
{
    // All 16 texels start as 0xFFFFFFFF, which is opaque white.
    std::vector<uint32_t> pixels(16, 0xFFFFFFFFu);
    for (const auto& hole : holes) {
        // The texel index is row * 4 + column, so the hole (1, 2) clears texel 9.
        pixels[static_cast<size_t>(hole.second * 4 + hole.first)] = 0;
    }
    return MakeTgaPixels(4, 4, pixels);
}

// A unit quad in the mesh's x-z plane (local x and y in 0..1), texture
// coordinates shifted by `uvShift`, textured with `texture`.
std::string MaskX(const std::string& texture, float uvShift)
{
    // The v coordinate is flipped, so local y 0 meets the image's top row. With uvShift 0, the
    // corner (0, 0) gives "0;1;". With uvShift 0.5, the corner (1, 0) gives "1.5;1.5;".
    const auto uv = [uvShift](float x, float y) { return FormatString("%g;%g;", x + uvShift, 1.0f - y + uvShift); };
    // The four vertices run from z 0 to z -1, so local y maps to -z. The triangles 0,1,2 and 0,2,3
    // cover the quad, and they share one white material that holds the texture file name.
    return "xof 0303txt 0032\nFrame F {\nFrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
           "Mesh M {\n4;\n0;0;0;,\n1;0;0;,\n1;0;-1;,\n0;0;-1;;\n2;\n3;0,1,2;,\n3;0,2,3;;\n"
           "MeshNormals { 1; 0;1;0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
           "MeshTextureCoords { 4; " + uv(0, 0) + "," + uv(1, 0) + "," + uv(1, 1) + "," + uv(0, 1) + "; }\n"
           "MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + texture +
           "\"; } } }\n}\n}\n";
}
}  // namespace

HitMaskFiles::HitMaskFiles()
{
    // Files are written and read relative to this folder, so it must be set before MakeMask runs.
    CPlatformFolders::SetTestProgramFolder(m_folder.Path());
    CRenderServices::SetDevice(&m_device);
}

HitMaskFiles::~HitMaskFiles()
{
    // Models and textures are released while the null device is still set; only after that is the
    // device cleared.
    CXModelManager::DestroyInstance();
    CTextureCache::Instance().ReleaseAll();
    CRenderServices::SetDevice(nullptr);
    CPlatformFolders::ResetTestFolders();
}

std::unique_ptr<CModel> HitMaskFiles::MakeMask(const std::vector<std::pair<int, int>>& holes, float uvShift)
{
    // Each call gets a fresh name such as mask1, then mask2, so an earlier mask's files are never
    // overwritten.
    const std::string name = "mask" + std::to_string(++m_iMasks);
    m_folder.WriteFile(name + ".tga", MaskTga(holes));
    m_folder.WriteFile(name + ".x", MaskX(name + ".tga", uvShift));
    // Cached listings are dropped, so the files just written are found by the load below.
    CPlatformDisk::ForgetListings();
    auto model = std::make_unique<CModel>();
    model->sName = "mask";
    // A failed load gives null and leaves the partly built model to be destroyed.
    if (!model->CreateFromXFile(name + ".x")) {
        return nullptr;
    }
    return model;
}
