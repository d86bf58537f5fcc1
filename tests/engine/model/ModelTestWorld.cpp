/*
 * Builds the model fixture on top of the resource world. Set-up and tear-down both put the
 * stretched-screen flag back to false. Tear-down also drops the deferred renderer's device objects
 * and destroys both model managers before the resource world goes away. WriteDescription,
 * WriteQuad and Create put files under the engine path for a test to load. LastBlockCalls reads
 * the device's call log, and RS and TSS format expected calls the same way the log does.
 */
#include "tests/engine/model/ModelTestWorld.h"

#include "engine/files/Paths.h"
#include "engine/model/CModel.h"
#include "engine/model/CXModelManager.h"
#include "engine/model/enModelManager.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/render/CDeferralRenderer.h"
#include "engine/xml/enXml.h"
#include "tests/engine/model/XText.h"

void ModelTestWorld::SetUp()
{
    ResourceTestWorld::SetUp();
    SetModelStretchedScreen(false);
}

void ModelTestWorld::TearDown()
{
    // Batches pending on this fixture's device die with it.
    CDeferralRenderer::Instance().InvalidateDeviceObjects();
    enModelManager::DestroyInstance();
    CXModelManager::DestroyInstance();
    SetModelStretchedScreen(false);
    ResourceTestWorld::TearDown();
}

std::string ModelTestWorld::WriteDescription(const std::string& relative, const tKeys& keys, const char* name,
                                             const char* tag)
{
    enXml root{hashstring(tag)};
    if (name) {
        root.SetStringAttribute(hashstring("Name"), name);
    }
    for (const auto& key : keys) {
        root.SetStringSubParameter(hashstring(key.first), key.second);
    }
    const std::string file = EnginePath(relative);
    CreateDirectories(GetPathDirectory(file));
    EXPECT_TRUE(root.Save(file));
    // Forgets the disk's remembered listings after the save, so later lookups see the new file.
    CPlatformDisk::ForgetListings();
    return file;
}

void ModelTestWorld::WriteQuad()
{
    Write("Models\\quad.tga", MakeTga(4, 4, 0xFF808080u));
    Write("Models\\Quad.x", XFile(XFrame("F", XMesh("Quad", 1, 0, 0, {"quad.tga"}))));
}

std::unique_ptr<CModel> ModelTestWorld::Create(const tKeys& keys, bool skipMesh)
{
    // The counter makes the names Model1.xml, Model2.xml and so on, so calls within one test never
    // overwrite each other; "Test" is the sName the defaults case checks.
    const std::string file = WriteDescription("Models\\Model" + std::to_string(++m_iFile) + ".xml", keys, "Test");
    auto model = std::make_unique<CModel>();
    return model->Create(file, skipMesh) ? std::move(model) : nullptr;
}

std::vector<std::string> ModelTestWorld::LastBlockCalls() const
{
    const std::vector<tRenderCall>& calls = m_device->GetCallLog();
    size_t begin = calls.size();
    // Walks from size-1 down to 0 without unsigned wrap. When no BeginStateBlock is found, begin
    // stays at size and the second loop returns an empty list.
    for (size_t i = calls.size(); i-- > 0;) {
        if (calls[i].kind == tRenderCall::BEGIN_STATE_BLOCK) {
            begin = i;
            break;
        }
    }
    std::vector<std::string> block;
    // Stops at END_STATE_BLOCK or at the log's end, so a block that was never closed yields every
    // call after its start.
    for (size_t i = begin + 1; i < calls.size() && calls[i].kind != tRenderCall::END_STATE_BLOCK; ++i) {
        block.push_back(calls[i].Describe());
    }
    return block;
}

std::string RS(eRenderState state, uint32_t value)
{
    // Formats through the same Describe as the log, so expected strings match recorded ones
    // character for character.
    return tRenderCall{tRenderCall::SET_RENDER_STATE, state, value}.Describe();
}

std::string TSS(uint32_t stage, eTextureStageState state, uint32_t value)
{
    return tRenderCall{tRenderCall::SET_STAGE_STATE, stage, state, value}.Describe();
}
