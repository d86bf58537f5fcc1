/*
 * Builds the fixture declared in EffectsTestWorld.h. SetUp runs the base ResourceTestWorld setup,
 * writes five entity documents and an "AllEntities" index into the program folder, and only then
 * starts the entity world, so the manager can find the files. TearDown stops the entity world
 * first, then destroys both model manager singletons, and runs the base teardown last.
 */
#include "tests/engine/components/EffectsTestWorld.h"

#include <algorithm>

#include "engine/entity/CEntity.h"
#include "engine/files/Paths.h"
#include "engine/model/CXModelManager.h"
#include "engine/model/enModelManager.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"
#include "tests/engine/entity/EntityTestWorld.h"

void EffectsTestWorld::SetUp()
{
    ResourceTestWorld::SetUp();
    ASSERT_TRUE(CreateDirectories(EnginePath("Entities")));
    WriteEntity("A.xml", "A", "CAINoPhysics");
    WriteEntity("B.xml", "B", "CAINoPhysics");
    WriteEntity("C.xml", "C", "CAINoPhysics");
    WriteEntity("Phys.xml", "Phys", "CAIDefaultPhysics", "0,0,5");
    WriteEntity("Sub\\Bare.xml", "Bare", "CAINoPhysics");
    // The index lists four entities; "Sub\\Bare.xml" is left out and can only be reached by its
    // file path.
    enXml index("AllEntities");
    for (const char* name : {"A", "B", "C", "Phys"}) {
        enXml* entry = index.AddChild("Entity");
        entry->SetStringAttribute("Name", name);
        entry->SetStringAttribute("FileName", std::string(name) + ".xml");
    }
    ASSERT_TRUE(index.Save(EnginePath("AllEntities.xml")));
    SetUpEntityWorld();
    // The log is cleared so that tests see only what they themselves cause.
    m_log.Clear();
}

void EffectsTestWorld::TearDown()
{
    TearDownEntityWorld();
    enModelManager::DestroyInstance();
    CXModelManager::DestroyInstance();
    ResourceTestWorld::TearDown();
}

void EffectsTestWorld::WriteEntity(const std::string& file, const std::string& name, const char* physics,
                                   const char* position)
{
    enXml root("Entity");
    root.SetStringAttribute("Name", name);
    if (position) {
        root.SetStringSubParameter("p3Position", position);
    }
    root.AddChild("AIList")->AddChild("AIPhysics")->SetStringAttribute("Name", physics);
    const std::string path = EntityFile(file);
    // Creates the folder part of the path, up to the last backslash, so nested names such as
    // "Sub\\Bare.xml" can be saved.
    CreateDirectories(path.substr(0, path.find_last_of('\\')));
    ASSERT_TRUE(root.Save(path));
}

std::string EffectsTestWorld::EntityFile(const std::string& name) const
{
    return EnginePath("Entities\\" + name);
}

CEntity* EffectsTestWorld::New(const std::string& name, CEntity* parent)
{
    CEntity* e = new CEntity();
    e->SetName(name);
    if (parent) {
        parent->AddChild(e);
    }
    return e;
}

std::vector<CEntity*> EffectsTestWorld::Made(const std::vector<std::string>& names) const
{
    std::vector<CEntity*> made;
    // Keeps the pending list's order and drops entities whose names are not in `names`.
    for (CEntity* e : TestManager().GetPendingEntities()) {
        if (std::find(names.begin(), names.end(), e->GetName()) != names.end()) {
            made.push_back(e);
        }
    }
    return made;
}

void ExpectMatrixNear(const CMatrix& actual, const CMatrix& expected, float tolerance)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // A failing element is reported by its row and column digits.
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "element " << r << c;
        }
    }
}
