/*
 * Checks how entities are saved and reloaded. Save runs SaveState into a fresh element, and
 * SavedElement hand-builds the element a fresh entity of a class would save, with chosen keys. The
 * tests round-trip the sample entity files, map saved IDs to new ones, keep defaults for
 * unreadable values, drop entities whose file lies outside the program folder, parse clip-plane
 * lists, skip a bad sub-entity and stop deep nesting at the creation-depth guard.
 */
#include <memory>

#include "engine/components/CAICoreComponents.h"
#include "engine/entity/COstEntity.h"
#include "engine/files/Paths.h"
#include "tests/engine/entity/EntityTestWorld.h"

namespace
{
// The default passed to the Get...Ret readers, so that a missing key compares as "?" rather than
// as an empty string.
const std::string kUnset = "?";

std::unique_ptr<enXml> Save(const CEntity& entity)
{
    // Starts tagged "Saved"; the round-trip test expects SaveState to leave it tagged "Entity".
    auto element = std::make_unique<enXml>(hashstring("Saved"));
    entity.SaveState(*element, true);
    return element;
}

// The saved form of a fresh entity of the class with these keys.
std::unique_ptr<enXml> SavedElement(const std::string& classID, const std::string& fileName,
                                    const std::vector<std::pair<const char*, const char*>>& values)
{
    auto element = std::make_unique<enXml>(hashstring("Entity"));
    element->SetStringAttribute("sClassID", classID);
    element->SetStringAttribute("Name", "Saved");
    // A fixed saved ID of 900 for every hand-built element.
    element->SetIntAttribute("iID", 900);
    // An empty file name omits the attribute, which marks an entity made in code.
    if (!fileName.empty()) {
        element->SetStringAttribute("FileName", fileName);
    }
    for (const auto& value : values) {
        element->SetStringSubParameter(value.first, value.second);
    }
    // An empty AI list, which the tests below rely on to get no physics AI.
    element->AddChild("AIList");
    return element;
}
}

using SavedState = EntityFilesWorld;

TEST_F(SavedState, SaveThenLoadGivesAnEqualTree)
{
    for (const char* file : {"Village.xml", "Label.xml", "Animals\\Rabbit.xml", "Bare.xml"}) {
        SCOPED_TRACE(file);
        CEntity* original = Manager().CreateEntityFromFile(EntityPath(file));
        ASSERT_NE(original, nullptr);
        Manager().Update();   // global matrices and world bounds as in play
        const std::unique_ptr<enXml> saved = Save(*original);
        EXPECT_EQ(saved->GetTag().str(), "Entity");

        CEntity* restored = Manager().LoadEntity(*saved);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(typeid(*restored), typeid(*original));
        EXPECT_EQ(restored->GetChildCount(), original->GetChildCount());
        // The dumps are compared with iID ignored, because the reloaded entity gets a new ID.
        EXPECT_EQ(DumpXml(*Save(*restored), {"iID"}), DumpXml(*saved, {"iID"}));
    }
}

TEST_F(SavedState, TheGameClassesWriteTheirKeysAndRebuildTheirModels)
{
    CEntity* rabbit = Manager().CreateEntityFromFile(EntityPath("Animals\\Rabbit.xml"));
    ASSERT_NE(rabbit, nullptr);
    // Set away from the file's value so that the check after reloading shows it came from the
    // save.
    dynamic_cast<CAnimalEntity*>(rabbit)->iHitPoints = 3;
    const std::unique_ptr<enXml> saved = Save(*rabbit);
    EXPECT_EQ(saved->GetStringAttributeRet("sClassID", kUnset), std::string("CAnimalEntity"));
    // Written lower case and under "entities\\", although the file was opened as
    // "Animals\\Rabbit.xml".
    EXPECT_EQ(saved->GetStringAttributeRet("FileName", kUnset), std::string("entities\\animals\\rabbit.xml"));

    auto* restored = dynamic_cast<CAnimalEntity*>(Manager().LoadEntity(*saved));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->iHitPoints, 3);
    EXPECT_EQ(restored->iMaxHitPoints, 10);
    EXPECT_TRUE(restored->bDynamicObject);
    EXPECT_NE(Get2DHitMaskModel(restored), nullptr);   // from the entity file, not the save
}

TEST_F(SavedState, SavedIdentifiersMapToTheNewOnes)
{
    CEntity* village = Manager().CreateEntityFromFile(EntityPath("Village.xml"));
    ASSERT_NE(village, nullptr);
    const int32_t villageID = village->GetID(), hutID = village->GetFirstChild()->GetID();
    const std::unique_ptr<enXml> saved = Save(*village);
    // The originals are deleted so that the reloaded entities get different IDs from the saved
    // ones.
    Manager().DeleteAllEntities();

    // Emptied first, so the saved-to-new ID map holds only this load.
    Manager().ClearLoadedIDMap();
    CEntity* restored = Manager().LoadEntity(*saved);
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored->GetID(), villageID);
    EXPECT_EQ(Manager().GetEntityBySavedID(villageID), restored);
    EXPECT_EQ(Manager().GetEntityBySavedID(hutID), restored->GetFirstChild());
    // A saved ID that was never loaded maps to null.
    EXPECT_EQ(Manager().GetEntityBySavedID(-5), nullptr);

    // Loading the same save again overwrites, with a line.
    CEntity* again = Manager().LoadEntity(*saved);
    EXPECT_TRUE(m_log.Contains("Met entity with non-unique iID specified! Overwriting previous one. (iID=" +
                               std::to_string(villageID) + ")"));
    EXPECT_EQ(Manager().GetEntityBySavedID(villageID), again);

    // An iID of -1 counts as missing: the entity still loads, with a line naming it.
    saved->SetIntAttribute("iID", -1);
    EXPECT_NE(Manager().LoadEntity(*saved), nullptr);
    EXPECT_TRUE(m_log.Contains("enEntityManager::LoadEntity: Met entity without iID specified! (Village)"));
}

TEST_F(SavedState, BadSavedValuesKeepTheirDefaults)
{
    // Each value is bad in its own way. A NaN in the matrix rejects the whole matrix, a word is no
    // radius, three numbers are no box, and the local radius 2 is stored squared as 4.
    const std::unique_ptr<enXml> element =
        SavedElement("CEntity", "Entities\\Bare.xml",
                     {{"m4x4Matrix", "nan,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"},
                      {"fWorldBSphereRadius", "wide"},
                      {"b3WorldBB", "1,2,3"},
                      {"fLocalBSphereRadius", "2"}});
    CEntity* entity = Manager().LoadEntity(*element);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetMatrix(), IdentityMatrix);
    EXPECT_EQ(entity->GetWorldSphere().fRadius, 0.0f);
    EXPECT_EQ(entity->GetLocalSphere().fRadiusSq, 4.0f);
    EXPECT_EQ(entity->GetPhysicsAI(), nullptr);   // no "AIPhysics": none, and no warning
    EXPECT_FALSE(m_log.Contains("AIPhysics"));
}

TEST_F(SavedState, FileNamesOutsideTheProgramFolderAreDropped)
{
    // Leaves the program folder through ".." after the module directory itself.
    const std::string outside = GetModuleDirectory() + "..\\..\\secret.xml";
    // The cases are a relative climb, another drive, a climb out through Entities, and the
    // absolute path above; each is tried for each of the three classes.
    for (const std::string& file : {std::string("..\\..\\etc\\passwd.xml"), std::string("Z:\\etc\\passwd.xml"),
                                    std::string("Entities\\..\\..\\Bare.xml"), outside}) {
        for (const char* classID : {"CEntity", "COstEntity", "CAnimalEntity"}) {
            SCOPED_TRACE(file + " " + classID);
            m_log.Clear();
            EXPECT_EQ(Manager().LoadEntity(*SavedElement(classID, file, {})), nullptr);
            EXPECT_TRUE(m_log.Contains("outside the program folder -- entity dropped."));
        }
    }
    // The same element with a path inside the folder loads.
    EXPECT_NE(Manager().LoadEntity(*SavedElement("COstEntity", "Entities\\Bare.xml", {})), nullptr);
    // No file (made in code): a label loads, anything else has no model source.
    m_log.Clear();
    for (const char* classID : {"CEntity", "COstEntity", "CAnimalEntity"}) {
        SCOPED_TRACE(classID);
        EXPECT_NE(Manager().LoadEntity(*SavedElement(classID, "", {{"bTextLabel", "true"}})), nullptr);
        // Without a file and without the label key, none of the classes has a model source, so the
        // entity does not load.
        EXPECT_EQ(Manager().LoadEntity(*SavedElement(classID, "", {})), nullptr);
    }
    // An empty file name is not treated as outside the folder.
    EXPECT_FALSE(m_log.Contains("entity dropped"));
    // A path inside the folder that names no file fails with a load line instead.
    EXPECT_EQ(Manager().LoadEntity(*SavedElement("COstEntity", "Entities\\Gone.xml", {})), nullptr);
    EXPECT_TRUE(m_log.Contains("Failed to load xml "));
}

TEST_F(SavedState, LabelTextAndClipPlanesRoundTrip)
{
    CEntity* label = Manager().CreateEntityFromFile(EntityPath("Label.xml"));
    ASSERT_NE(label, nullptr);
    label->AddTextClipPlane({0, 1, 0, 5});
    label->AddTextClipPlane({0, -1, 0, 100});
    const std::unique_ptr<enXml> saved = Save(*label);
    // Components are joined by ',' and planes by ';'.
    EXPECT_EQ(saved->GetStringSubParameterRet("ap4TextClipPlanes", kUnset), std::string("0,1,0,5;0,-1,0,100"));
    EXPECT_EQ(saved->GetStringSubParameterRet("sDefaultText", kUnset), std::string("First line\nSecond line"));

    // An empty segment is skipped (2 planes), an unreadable one drops only itself (1), an empty
    // list gives 0, and a NaN plane is refused (0).
    const struct { const char* planes; size_t count; } cases[] = {
        {"0,1,0,5;;0,-1,0,100", 2}, {"0,1,0,5;x;0,-1,0,100", 1}, {"", 0}, {"nan,0,0,1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planes);
        saved->SetStringSubParameter("ap4TextClipPlanes", c.planes);
        CEntity* restored = Manager().LoadEntity(*saved);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->GetTextClipPlanes().size(), c.count);
        EXPECT_EQ(restored->GetText(), "First line\nSecond line");
    }
}

TEST_F(SavedState, ABadSubEntityIsSkippedAndTheRestLoads)
{
    CEntity* village = Manager().CreateEntityFromFile(EntityPath("Village.xml"));
    ASSERT_NE(village, nullptr);
    const std::unique_ptr<enXml> saved = Save(*village);
    enXml* list = saved->FindChild("SubEntityList");
    ASSERT_NE(list, nullptr);
    // Only the first listed sub-entity, "Hut", gets an unregistered class.
    list->GetFirstChild()->SetStringAttribute("sClassID", "CNoSuchEntity");
    CEntity* restored = Manager().LoadEntity(*saved);
    ASSERT_NE(restored, nullptr);
    // The bad sub-entity is skipped while the other child and the parent still load.
    EXPECT_EQ(restored->GetChildCount(), 1);
    EXPECT_TRUE(m_log.Contains("Failed to create entity by ClassID: \"CNoSuchEntity\" -- unregistered ClassID."));
    EXPECT_TRUE(m_log.Contains("Failed to load sub-entity \"Hut\""));
}

TEST_F(SavedState, DeeplyNestedSavesStopAtTheDepthGuard)
{
    const std::unique_ptr<enXml> top = SavedElement("CEntity", "", {{"bTextLabel", "true"}});
    enXml* level = top.get();
    // Builds 40 levels in all: the top element plus 39 nested under SubEntityList/Entity.
    for (int i = 1; i < 40; ++i) {
        enXml* child = level->AddChild("SubEntityList")->AddChild("Entity");
        // Fills the new child with a label's keys, so each level loads without a model file.
        child->CopyFrom(*SavedElement("CEntity", "", {{"bTextLabel", "true"}}));
        level = child;
    }
    CEntity* entity = Manager().LoadEntity(*top);
    ASSERT_NE(entity, nullptr);
    int depth = 1;
    // Counts the levels by following first children down from the top.
    for (const CEntity* e = entity; e->GetFirstChild(); e = e->GetFirstChild()) {
        ++depth;
    }
    // Of 40 levels only the guard's depth is created; one line reports the first level beyond 32,
    // and everything below it goes with that level.
    EXPECT_EQ(depth, enEntityManager::kMaxCreationDepth);
    EXPECT_EQ(m_log.Count("is nested more than 32 deep -- skipping."), 1);
}
