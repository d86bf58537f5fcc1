#include <gtest/gtest.h>

#include <filesystem>

#include "engine/files/Paths.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CModel.h"
#include "engine/model/enModelManager.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "tests/engine/model/ModelTestWorld.h"

// The demo world's models as the build puts them into the program folder,
// copied into the test's own: the X-model cache writes its metrics there.
class DemoModels : public ModelTestWorld
{
protected:
    void SetUp() override
    {
        ModelTestWorld::SetUp();
        std::error_code error;
        std::filesystem::copy(std::string(OSTREL_TEST_PROGRAM_DIR) + "/Models", m_folder.Path() + "/Models",
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
        CPlatformDisk::ForgetListings();
    }
    std::unique_ptr<CModel> Make(const std::string& file, const std::string& templateName)
    {
        return std::unique_ptr<CModel>(
            gaModelManager::Instance().CreateModelByFilename(GetModuleDirectory() + file, templateName));
    }
};

TEST_F(DemoModels, TemplatesGiveXFilesTheirLook)
{
    for (const char* name : {"Solid", "Sprite", "Glow", "Cutout"}) {
        EXPECT_NE(gaModelManager::Instance().FindTemplate(name), nullptr) << name;
    }
    const std::unique_ptr<CModel> glow = Make("Models\\Crate.x", "Glow");
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(glow->GetXFile(), nullptr);
    glow->RecordStateBlock(*m_device);
    const std::vector<std::string> block = LastBlockCalls();
    const std::vector<std::string> tail = {
        // Add, lit by the dynamic lights.
        TSS(0, TSS_COLOROP, TOP_MODULATE), TSS(0, TSS_COLORARG1, TA_TEXTURE),
        TSS(0, TSS_COLORARG2, TA_TFACTOR | TA_ALPHAREPLICATE), TSS(1, TSS_COLOROP, TOP_MULTIPLYADD),
        TSS(1, TSS_COLORARG0, TA_CURRENT), TSS(1, TSS_COLORARG1, TA_CURRENT), TSS(1, TSS_COLORARG2, TA_DIFFUSE),
        RS(RS_SRCBLEND, BLEND_ONE), RS(RS_DESTBLEND, BLEND_ONE), RS(RS_ALPHATESTENABLE, 1),
        RS(RS_ALPHAFUNC, CMP_GREATER), RS(RS_ALPHAREF, 0), RS(RS_COLORWRITEENABLE, 0xF),
        // The shader's brightening, recorded last.
        TSS(0, TSS_COLOROP, TOP_MULTIPLYADD), TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_TFACTOR),
        TSS(0, TSS_COLORARG0, TA_TEXTURE)};
    ASSERT_GE(block.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(block.end() - static_cast<long>(tail.size()), block.end()), tail);
    EXPECT_EQ(block[0], RS(RS_ZENABLE, 1));

    const std::unique_ptr<CModel> sprite = Make("Models\\Crate.x", "Sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->b2D && sprite->bHasLocalTransform);
    EXPECT_FALSE(sprite->bZBufferEnable);
    EXPECT_EQ(sprite->eTextureAddressMode, TADDRESS_CLAMP);
}

TEST_F(DemoModels, Descriptions)
{
    const std::unique_ptr<CModel> crate = Make("Models\\Crate.xml", "");
    ASSERT_NE(crate, nullptr);
    EXPECT_FLOAT_EQ(crate->b3LocalBB.vMax.x, 1.0f);   // a unit quad scaled by 2
    CD3DMesh* const mesh = crate->GetXFile()->GetFirstChild()->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(mesh->Materials()[0].diffuse.g, 0.6f);

    // The intro video's screen: a flat textured quad whose colour is the
    // video's and whose alpha is the model's own (so it can be faded).
    const std::unique_ptr<CModel> cover = Make("Models\\Cover.xml", "");
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(cover->GetXFile(), nullptr);
    EXPECT_EQ(cover->GetCustomMesh(), nullptr);
    EXPECT_TRUE(cover->b2D && cover->bUseAlpha);
    EXPECT_EQ(cover->eAlphaFunc, ALPHA_TFACTOR);
    EXPECT_EQ(cover->eCullMode, CULL_NONE);
    EXPECT_EQ(cover->GetDrawTextureFactor(), 0xFFFFFFFFu);
}
