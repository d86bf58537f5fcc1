/*
 * Builds a temporary program folder holding ground textures for the level tests. The constructor
 * points the platform folders at it, raises the log level (saving the old one) and installs a
 * render device, either the one given or a null one. It then writes the terrain description as
 * binary XML, along with the pattern images and the mask atlas. The destructor undoes these steps.
 * The file helpers write, read and remove files by folder-relative path and make the disk forget
 * its cached listings after each change. MoveIntoGroupFile packs files into Data.grp and opens it.
 */
#include "tests/Source/Level/GroundTestWorld.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Source/Level/CFlatObjectsMesh.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CLevelRenderer.h"
#include "Source/Level/CTerrainMesh.h"
#include "engine/broker/CBroker.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/files/CGroupFile.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/CXmlCache.h"
#include "tests/support/TestImages.h"
#include "tools/grp/GroupFileWriter.h"

namespace {

// Fills a width x height image with colour a, switching to b on odd cells. With checker set, 4 x 4
// blocks alternate: x 5, y 0 gives 5/4 + 0 = 1, which is odd, so b. Otherwise vertical bands 8
// pixels wide alternate, so x 8 to 15 are b.
std::string Pattern(uint32_t width, uint32_t height, uint32_t a, uint32_t b, bool checker)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const bool odd = checker ? ((x / 4 + y / 4) % 2) != 0 : (x / 8) % 2 != 0;
            pixels[size_t(y) * width + x] = odd ? b : a;
        }
    }
    return MakeTgaPixels(width, height, pixels);
}

std::string MaskAtlas()
{
    // Opaque white everywhere except the top-left 102 x 51 block, whose alpha rises with x as x *
    // 255 / 101: 0 at x 0, 126 at x 50 and 255 at x 101. The colour stays white throughout.
    std::vector<uint32_t> pixels(512 * 512, 0xFFFFFFFFu);
    for (uint32_t y = 0; y < 51; ++y) {
        for (uint32_t x = 0; x < 102; ++x) {
            pixels[y * 512 + x] = (uint32_t(x * 255 / 101) << 24) | 0x00FFFFFFu;
        }
    }
    return MakeTgaPixels(512, 512, pixels);
}

}  // namespace

GroundTestWorld::GroundTestWorld(const tPresentParams& params, std::unique_ptr<CRenderDevice> device)
{
    // The program folder is pointed at the temporary folder; the log level is saved so that the
    // destructor can restore it.
    CPlatformFolders::SetTestProgramFolder(m_folder.Path());
    m_savedLogLevel = CDebugLog::Instance().GetDebugInfoLevel();
    CDebugLog::Instance().SetDebugInfoLevel(2);
    // A given device is taken over; otherwise a null device is built from params.
    m_device = device ? std::move(device) : std::make_unique<CNullRenderDevice>(params);
    CRenderServices::SetDevice(m_device.get());
    m_device->BeginScene();
    CTerrainMesh::ResetTextureTable();

    // Pattern order sets the numbers: grass is 0, mud 1 and sand 2. Grass carries a case naming
    // ghost.tga for the broker value "ghost" under Test\Ground.
    enXml root("Terrain");
    enXml* grass = root.AddChild("Pattern");
    grass->SetStringAttribute("Image", "grass.tga");
    enXml* byBroker = grass->AddChild("SwitchTextureByBroker");
    byBroker->SetStringSubParameter("sBrokerValue", "Test\\Ground");
    enXml* ghost = byBroker->AddChild("Switch")->AddChild("Case");
    ghost->SetStringValue("ghost");
    ghost->SetStringAttribute("sTexture", "ghost.tga");
    root.AddChild("Note");   // no "Image": takes no pattern number
    root.AddChild("Pattern")->SetStringAttribute("Image", "mud.tga");
    root.AddChild("Pattern")->SetStringAttribute("Image", "sand.tga");
    WriteDocument(root, "LEAssets/Terrain/Terrain.lbm");
    Write("LEAssets/Terrain/grass.tga", Pattern(64, 32, 0xFF20A020u, 0xFF108010u, false));
    Write("LEAssets/Terrain/ghost.tga", MakeTga(64, 32, 0xFFC0C0FFu));
    Write("LEAssets/Terrain/mud.tga", Pattern(32, 32, 0xFF604020u, 0xFF402010u, true));
    Write("LEAssets/Terrain/sand.tga", MakeTga(16, 16, 0xFFE0D080u));
    Write("LEAssets/Terrain/masks.dds", MaskAtlas());
    Write("Levels/placeholder", "");
}

GroundTestWorld::~GroundTestWorld()
{
    // Undone roughly in reverse: textures and the group file are let go while the device is still
    // set, then the device is unset, and the folders are reset last.
    CTerrainMesh::ResetTextureTable();
    CTextureCache::Instance().ReleaseAll();
    CGroupFile::Instance().Close();
    CRenderServices::SetDevice(nullptr);
    CDebugLog::Instance().SetDebugInfoLevel(m_savedLogLevel);
    CPlatformFolders::ResetTestFolders();
}

void GroundTestWorld::ResetGround()
{
    // Each tile's target is found by its name; for example, row 2, column 3 hashes
    // "TerrainRendererCell(2,3)". Every row and column is visited.
    for (int r = 0; r < CLevelRenderer::kRows; ++r) {
        for (int c = 0; c < CLevelRenderer::kColumns; ++c) {
            CRenderTargetsManager::Instance().ReleaseRenderTarget(
                hashstring_rendertarget("TerrainRendererCell(" + std::to_string(r) + "," + std::to_string(c) + ")"));
        }
    }
    CTerrainMesh::Instance().Clear();
    CTerrainMesh::Instance().InvalidateDeviceObjects();
    CFlatObjectsMesh::Instance().Clear();
    CFlatObjectsMesh::Instance().InvalidateDeviceObjects();
    CLevelManager::Instance().SetLevelActive(0);
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3(0.0f, 0.0f, 0.0f));
}

tPresentParams GroundTestWorld::DefaultParams()
{
    tPresentParams params;
    params.backBufferWidth  = 1024;
    params.backBufferHeight = 768;
    return params;
}

void GroundTestWorld::WriteDocument(const enXml& root, const std::string& relative)
{
    std::vector<uint8_t> bytes;
    BinaryXmlWriteDocument(root, bytes);
    Write(relative, std::string(bytes.begin(), bytes.end()));
}

void GroundTestWorld::Write(const std::string& relative, const std::string& bytes)
{
    m_folder.WriteFile(relative, bytes);
    // Cached disk listings are dropped after every change so that later lookups see the new file;
    // Remove and MoveIntoGroupFile do the same.
    CPlatformDisk::ForgetListings();
}

std::string GroundTestWorld::ReadFile(const std::string& relative) const
{
    std::ifstream file(Disk(relative), std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void GroundTestWorld::Remove(const std::string& relative)
{
    // A file that is not there is not an error for std::filesystem::remove.
    std::filesystem::remove(Disk(relative));
    CPlatformDisk::ForgetListings();
}

void GroundTestWorld::MoveIntoGroupFile(const std::vector<std::string>& relatives)
{
    tGroupWriterFolder root;
    for (const std::string& relative : relatives) {
        const std::filesystem::path path(relative);
        tGroupWriterFolder*         folder = &root;
        // Each directory part of the path finds or appends a subfolder by name. So "Levels/T.flat"
        // puts T.flat in a "Levels" folder under the root, and files in the same folder share one
        // entry.
        for (const auto& part : path.parent_path()) {
            auto found = std::find_if(folder->folders.begin(), folder->folders.end(),
                                      [&](const tGroupWriterFolder& f) { return f.sName == part.string(); });
            if (found == folder->folders.end()) {
                folder->folders.emplace_back();
                folder->folders.back().sName = part.string();
                found = std::prev(folder->folders.end());
            }
            folder = &*found;
        }
        const std::string bytes = ReadFile(relative);
        folder->files.push_back({path.filename().string(), std::string(), std::vector<uint8_t>(bytes.begin(), bytes.end())});
        // The loose copy is removed so that a later load can only find the file inside Data.grp.
        std::filesystem::remove(Disk(relative));
    }
    std::string error;
    WriteGroupFile(root, Disk("Data.grp"), error);
    CPlatformDisk::ForgetListings();
    CGroupFile::Instance().Open("Data.grp");
}
