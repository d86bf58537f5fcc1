/*
 * Tests for gaModelManager: how it gathers model templates from loose XML descriptions and from a
 * group archive, builds a CModel from a file name plus a template name, falls back to defaults
 * with a logged warning for empty or unknown template names, and creates custom meshes by class
 * name. The fixture builds on ModelTestWorld's folder, log and description writers. Models come
 * back as raw pointers and are wrapped at once, so each test owns and frees what it made.
 */
#include <gtest/gtest.h>

#include "engine/files/CGroupFile.h"
#include "engine/files/FileIO.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/model/enModelManager.h"
#include "engine/xml/enXml.h"
#include "tests/engine/model/ModelTestWorld.h"

namespace {

class ModelManager : public ModelTestWorld
{
protected:
    std::unique_ptr<CModel> Make(const std::string& file, const std::string& templateName)
    {
        // Takes ownership of the returned pointer; a failed creation gives an empty unique_ptr,
        // which the missing-file checks compare with nullptr.
        return std::unique_ptr<CModel>(gaModelManager::Instance().CreateModelByFilename(file, templateName));
    }
    // The bytes of a description as the group file would hold them.
    std::string DescriptionBytes(const tKeys& keys, const char* name)
    {
        // The pre-incremented m_iFile gives every call its own scratch name, and the read below
        // reuses that number without incrementing, so it opens the .lbm beside the .xml just
        // written.
        const std::string file = WriteDescription("Scratch\\Doc" + std::to_string(++m_iFile) + ".xml", keys, name);
        (void)file;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ReadWholeFile(m_folder.Path() + "/Scratch/Doc" + std::to_string(m_iFile) + ".lbm", bytes));
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(ModelManager, TemplatesByNameFirstListedWins)
{
    WriteQuad();
    // Archive members Grouped (named Glass) and Late (named Leaf), so Leaf exists both in the
    // group and as the loose A.xml below.
    OpenArchive({{"Models\\Templates\\Grouped.lbm", DescriptionBytes({{"bUseAlpha", "true"}}, "Glass")},
                 {"Models\\Templates\\Late.lbm", DescriptionBytes({{"sCullMode", "NONE"}}, "Leaf")}});
    WriteDescription("Models\\Templates\\A.xml", {{"sCullMode", "CCW"}}, "Leaf");
    WriteDescription("Models\\Templates\\Sub\\Nameless.xml", {{"bDeferrable", "true"}});
    // The fourth argument puts a root other than the model one in the file, so this template fails
    // to load.
    WriteDescription("Models\\Templates\\Broken.xml", {{"bUseAlpha", "true"}}, "Broken", "NotAModel");

    gaModelManager& manager = gaModelManager::Instance();
    // Five: Grouped, Late, A, Nameless and Broken; the duplicate Leaf and the failed Broken are
    // both counted.
    EXPECT_EQ(manager.GetTemplateCount(), 5u);
    // A loose file comes before a group member of the same name.
    const std::unique_ptr<CModel> leaf = Make("Models\\Quad.x", "Leaf");
    ASSERT_NE(leaf, nullptr);
    // CCW from the loose A.xml, not NONE from the archive's Late.lbm.
    EXPECT_EQ(leaf->eCullMode, CULL_CCW);
    EXPECT_NE(leaf->GetXFile(), nullptr);
    EXPECT_FALSE(leaf->bZBufferEnable);   // the game's default
    EXPECT_FLOAT_EQ(leaf->b3LocalBB.vMin.x, -1.0f);

    // The upper-case extension still finds the same quad file.
    const std::unique_ptr<CModel> glass = Make("Models\\Quad.X", "Glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_TRUE(glass->bUseAlpha);

    // A template without "Name" sits under the empty name; a failed one
    // under the name it had when it failed (none: the root was refused).
    ASSERT_NE(manager.FindTemplate(""), nullptr);
    EXPECT_EQ(manager.FindTemplate("Broken"), nullptr);
    // The empty template name takes the "w/o template" path, not that template.
    const std::unique_ptr<CModel> plain = Make("Models\\Quad.x", "");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->bDeferrable);
    EXPECT_TRUE(m_log.Contains("Warning: enModelManager::CreateModelByFilename: Trying to create model using x-file "
                               "directly and w/o template. Using default settings. (\"Models\\Quad.x\")"));
}

TEST_F(ModelManager, UnknownTemplatesAndMissingFiles)
{
    WriteQuad();
    // An unknown template still yields a model, with default settings such as the point filter
    // checked next.
    const std::unique_ptr<CModel> model = Make("Models\\Quad.x", "Nobody");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->eMinMagFilter, TEXF_POINT);
    EXPECT_TRUE(m_log.Contains("Warning: enModelManager::CreateModelByFilename: Trying to create model using unknown "
                               "template. Using default settings. (File: \"Models\\Quad.x\", Template: \"Nobody\")"));
    // A missing file fails whether it is named as an .x file or as an .xml description.
    EXPECT_EQ(Make("Models\\Absent.x", "Nobody"), nullptr);
    EXPECT_EQ(Make("Models\\Absent.xml", ""), nullptr);
}

TEST_F(ModelManager, DescriptionsThroughTheManagerStartWithoutDepthTest)
{
    WriteQuad();
    const std::string file = WriteDescription("Models\\Rock.xml", {{"FileName", "Quad.x"}}, "Rock");
    // The template name is passed, but the description file alone sets this model up.
    const std::unique_ptr<CModel> managed = Make(file, "ignored");
    ASSERT_NE(managed, nullptr);
    EXPECT_FALSE(managed->bZBufferEnable);
    CModel direct;
    // Loading the same description directly, without the manager, leaves the depth test on.
    ASSERT_TRUE(direct.Create(file, false));
    EXPECT_TRUE(direct.bZBufferEnable);
}

TEST_F(ModelManager, CustomMeshesByClassName)
{
    // Class name lookup is case sensitive: a missing or empty name gives the plain mesh, and only
    // the exact spelling of the two-UV class gives that type.
    const struct
    {
        const char* className;
        bool        made;
        bool        twoSets;
    } cases[] = {
        {nullptr, true, false},
        {"", true, false},
        {"CCustomD3DMesh", true, false},
        {"CCustomD3DMesh2UVs", true, true},
        {"ccustomd3dmesh2uvs", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className ? c.className : "(missing)");
        // Clears the log so the unregistered-class message is checked against this case alone.
        m_log.Clear();
        tKeys keys = {{"bUseCustomMesh", "true"}};
        if (c.className) {
            keys.emplace_back("sCustomMeshClass", c.className);
        }
        const std::string file = WriteDescription("Models\\Mesh" + std::to_string(++m_iFile) + ".xml", keys, "M");
        const std::unique_ptr<CModel> model = Make(file, "");
        ASSERT_NE(model, nullptr);   // a missing mesh does not fail the model
        EXPECT_EQ(model->GetCustomMesh() != nullptr, c.made);
        // dynamic_cast tells the two-UV mesh apart from the plain CCustomD3DMesh.
        EXPECT_EQ(dynamic_cast<CCustomD3DMesh2UVs*>(model->GetCustomMesh()) != nullptr, c.twoSets);
        EXPECT_EQ(m_log.Contains("Failed to create custom 3D mesh by ClassID: \"ccustomd3dmesh2uvs\" -- unregistered "
                                 "ClassID."),
                  !c.made);
    }
}

}  // namespace
