/*
 * Provides the fixture behind the texture and resource tests: a temporary program folder, a null
 * render device that logs its calls, and helpers that write loose files or a group archive into
 * that folder. SetUp installs the device and resets the global frame, loading and log state.
 * TearDown releases cached textures and closes the archive before detaching the device, restores
 * the log level, and fails the test if the device counted any violation. Write and OpenArchive
 * both make the disk layer forget its listings so that files written during a test are seen.
 */
#include "tests/engine/texture/ResourceTestWorld.h"

#include <cstring>

#include "engine/app/CD3DApplication.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/options/enGlobalOptions.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "tools/grp/GroupFileWriter.h"

void ResourceTestWorld::SetUp()
{
    CPlatformFolders::SetTestProgramFolder(m_folder.Path());
    tPresentParams params;
    params.backBufferWidth  = 64;
    params.backBufferHeight = 64;
    m_device = std::make_unique<CNullRenderDevice>(params);
    // The call log is what CountCalls reads.
    m_device->EnableCallLog(true);
    CRenderServices::SetDevice(m_device.get());
    SetFrame(0);
    SetLoadOnDemand(false);
    CTextureCache::Instance().SetFullMipChains(true);
    // The previous level is kept so TearDown can restore it.
    m_iOldLevel = CDebugLog::Instance().GetDebugInfoLevel();
    CDebugLog::Instance().SetDebugInfoLevel(5);
}

void ResourceTestWorld::TearDown()
{
    // Textures are released while the device is still installed, before it is detached below.
    CTextureCache::Instance().ReleaseAll();
    CGroupFile::Instance().Close();
    CRenderServices::SetDevice(nullptr);
    SetFrame(0);
    SetLoadOnDemand(false);
    CDebugLog::Instance().SetDebugInfoLevel(m_iOldLevel);
    // Any violation the device recorded during the test fails the test here.
    EXPECT_EQ(m_device->GetViolationCount(), 0);
    CPlatformFolders::ResetTestFolders();
}

void ResourceTestWorld::SetFrame(uint32_t frame)
{
    CD3DApplication::FrameCounter = frame;
}

void ResourceTestWorld::SetLoadOnDemand(bool onDemand)
{
    enGlobalOptions::Instance().bTexturesLoadOnDemand = onDemand;
}

// Writes bytes under the test folder and returns the engine's path to them. For example,
// "Tex\\a.dds" is written to disk as Tex/a.dds and comes back as the module directory plus
// Tex\\a.dds.
std::string ResourceTestWorld::Write(const std::string& relative, const std::string& bytes)
{
    std::string diskRelative = relative;
    for (char& c : diskRelative) {
        c = c == '\\' ? '/' : c;
    }
    m_folder.WriteFile(diskRelative, bytes);
    // The disk layer keeps folder listings; a file written within the same
    // second as the last listing would go unseen.
    CPlatformDisk::ForgetListings();
    return EnginePath(relative);
}

void ResourceTestWorld::OpenArchive(const std::vector<std::pair<std::string, std::string>>& members)
{
    tGroupWriterFolder root;
    for (const auto& member : members) {
        tGroupWriterFolder* folder = &root;
        std::string         rest = member.first;
        for (size_t cut = rest.find_first_of("\\/"); cut != std::string::npos; cut = rest.find_first_of("\\/")) {
            const std::string name = rest.substr(0, cut);
            rest.erase(0, cut + 1);
            tGroupWriterFolder* found = nullptr;
            for (tGroupWriterFolder& sub : folder->folders) {
                // The last folder with a matching name is kept; when none matches, a new one is
                // appended.
                found = sub.sName == name ? &sub : found;
            }
            if (!found) {
                folder->folders.push_back(tGroupWriterFolder{name, {}, {}});
                found = &folder->folders.back();
            }
            folder = found;
        }
        folder->files.push_back({rest, std::string(), std::vector<uint8_t>(member.second.begin(), member.second.end())});
    }
    std::string error;
    // A failed write or open stops the helper here with a failed assertion.
    ASSERT_TRUE(WriteGroupFile(root, m_folder.Path() + "/Data.grp", error)) << error;
    CPlatformDisk::ForgetListings();
    ASSERT_TRUE(CGroupFile::Instance().Open("Data.grp"));
}

std::string ResourceTestWorld::EnginePath(const std::string& relative) const
{
    std::string path = GetModuleDirectory() + relative;
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

// Counts the calls of one kind in the device's log since SetUp.
int ResourceTestWorld::CountCalls(tRenderCall::eKind kind) const
{
    int count = 0;
    for (const tRenderCall& call : m_device->GetCallLog()) {
        count += call.kind == kind ? 1 : 0;
    }
    return count;
}

namespace {

// Appends value as four bytes, low byte first.
void Put32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

}  // namespace

// Builds an uncompressed 32-bit DDS file with a single level in which every pixel is argb. It
// holds the four-byte magic, a 124-byte header and 4 bytes per pixel, so a 2 by 2 image takes 4 +
// 124 + 16 = 144 bytes.
std::string MakeDds(uint32_t width, uint32_t height, uint32_t argb)
{
    std::string out = "DDS ";
    Put32(out, 124);
    Put32(out, 0x100F);        // caps, height, width, pitch, pixel format
    Put32(out, height);
    Put32(out, width);
    Put32(out, width * 4);
    Put32(out, 0);
    Put32(out, 0);             // no mip count
    for (int i = 0; i < 11; ++i) {
        Put32(out, 0);
    }
    Put32(out, 32);            // pixel format
    Put32(out, 0x41);          // RGB with alpha
    Put32(out, 0);
    Put32(out, 32);
    // Channel masks for red, green, blue and alpha, matching the byte layout of argb.
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
    Put32(out, 0x1000);        // a texture
    for (int i = 0; i < 4; ++i) {
        Put32(out, 0);
    }
    // Each pixel is written as argb in little-endian order.
    for (uint32_t i = 0; i < width * height; ++i) {
        Put32(out, argb);
    }
    return out;
}

