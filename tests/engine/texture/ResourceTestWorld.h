#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/render/CNullRenderDevice.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/TestImages.h"

// A program folder of its own (a temporary folder), a null device and a log
// capturing every level, wired into the renderer's services; the frame
// counter starts at 0 and textures load at once. Textures are forgotten
// when the fixture ends.
class ResourceTestWorld : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the program folder; `relative` uses "/" or "\".
    // Returns the file's engine path.
    std::string Write(const std::string& relative, const std::string& bytes);
    // Packs "Data.grp" in the program folder from these members (relative
    // paths with "\" or "/") and opens it; closed when the fixture ends.
    void OpenArchive(const std::vector<std::pair<std::string, std::string>>& members);
    // The engine path of a name below the program folder.
    std::string EnginePath(const std::string& relative) const;
    void SetFrame(uint32_t frame);
    void SetLoadOnDemand(bool onDemand);
    // Calls of one kind the device recorded since its log was last cleared.
    int CountCalls(tRenderCall::eKind kind) const;

    CTempFolder                        m_folder;
    std::unique_ptr<CNullRenderDevice> m_device;
    CLogCapture                        m_log;
    int                                m_iOldLevel = 1;
};

// Small image files: a W x H image of one ARGB colour.
std::string MakeDds(uint32_t width, uint32_t height, uint32_t argb);

