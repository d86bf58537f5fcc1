/*
 * Tests creating entities from description files and from the entity index, through the
 * EntityFilesWorld fixture and its EntityPath helper. It covers the defaults for a file that has
 * only an AI list, text labels, model placement, hit groups, 2D models, sub-entities by file and
 * by name, and animal hit points. It also covers merging local bounds, bad descriptions, the
 * creation-depth guard against cycles, index duplicates and bad entries, and the integrity
 * checker. Most tests check the log capture m_log as well as the entity. CountEntities adds the
 * active and pending lists, so a failed creation must leave nothing in either.
 */
#include <cmath>

#include "engine/components/CAICoreComponents.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/model/CModel.h"
#include "tests/engine/entity/EntityTestWorld.h"

namespace
{
void ExpectRow(const CMatrix& m, int row, float x, float y, float z)
{
    // Each component is checked within 1e-5, and the row is named in any failure.
    EXPECT_NEAR(m.m[row][0], x, 1e-5f) << "row " << row;
    EXPECT_NEAR(m.m[row][1], y, 1e-5f) << "row " << row;
    EXPECT_NEAR(m.m[row][2], z, 1e-5f) << "row " << row;
}

size_t CountEntities()
{
    // Both lists are counted, so an entity is found whether or not an update has moved it.
    return TestManager().GetActiveEntities().size() + TestManager().GetPendingEntities().size();
}
}

using EntityFiles = EntityFilesWorld;

TEST_F(EntityFiles, AnAIListAloneGivesAGameEntityWithDefaultPhysics)
{
    // The file has only an AI list. It still gives a game entity, with one log line for the
    // missing Model tag and one for the missing physics tag.
    CEntity* bare = Manager().CreateEntityFromFile(EntityPath("Bare.xml"));
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(dynamic_cast<COstEntity*>(bare), nullptr);
    EXPECT_EQ(bare->GetName(), "Bare");
    EXPECT_EQ(bare->GetModel(), nullptr);
    EXPECT_NE(dynamic_cast<CAIDefaultPhysics*>(bare->GetPhysicsAI()), nullptr);
    EXPECT_FALSE(IsDynamicObject(bare));
    EXPECT_EQ(bare->GetMatrix(), IdentityMatrix);
    EXPECT_EQ(m_log.Count("does not contain Model tag."), 1);
    EXPECT_EQ(m_log.Count("does not contain AIPhysics tag. Creating default Physics AI."), 1);
    EXPECT_EQ(bare->GetRenderPriority(), 60);   // a game entity starts 2D
}

TEST_F(EntityFiles, ATwoLineLabelIsTranslatedLineByLineAndGetsNo2DModels)
{
    CEntity* label = Manager().CreateEntityFromFile(EntityPath("Label.xml"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->IsTextLabel());
    // The two lines are translated separately and joined with a newline.
    EXPECT_EQ(label->GetText(), "First line\nSecond line");
    EXPECT_EQ(label->GetTextColor(), 0xFF102030u);
    EXPECT_NE(label->GetTextFlags(), 0x20u);
    // A label gets 70, which differs from the 60 of a label built in code in the draw-order tests.
    EXPECT_EQ(label->GetRenderPriority(), 70);
    EXPECT_FALSE(label->NeedsWorldBB());
    EXPECT_TRUE(label->IsFastWorldBBCalc());
    EXPECT_EQ(label->GetPhysicsAI(), nullptr);   // CAINoPhysics asks for none
    EXPECT_EQ(Get2DHitMaskModel(label), nullptr);
    EXPECT_FALSE(m_log.Contains("does not contain Model tag"));
}

TEST_F(EntityFiles, AModelPlacementHitGroupsAnd2DModelsAreRead)
{
    CEntity* hut = Manager().CreateEntityFromFile(EntityPath("Hut.xml"));
    ASSERT_NE(hut, nullptr);
    ASSERT_NE(hut->GetModel(), nullptr);
    const CMatrix& m = hut->GetMatrix();
    // The rows give a 90-degree turn about z: x maps to y and y to -x. Row 3 holds the translation
    // (1, 2, 3).
    ExpectRow(m, 0, 0.0f, 1.0f, 0.0f);
    ExpectRow(m, 1, -1.0f, 0.0f, 0.0f);
    ExpectRow(m, 2, 0.0f, 0.0f, 1.0f);
    ExpectRow(m, 3, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(hut->GetHitGroupMask(), 0x10000u);
    EXPECT_EQ(hut->GetHitsWithMask(), 0x10000000u);
    EXPECT_TRUE(hut->IsPausable());
    EXPECT_TRUE(IsDynamicObject(hut));
    EXPECT_NE(Get2DHitMaskModel(hut), nullptr);
    EXPECT_NE(Get2DCollisionModel(hut), nullptr);
    ASSERT_EQ(hut->GetSuffixAIs().size(), 1u);
    EXPECT_NE(dynamic_cast<CAIMatrix*>(hut->GetSuffixAIs()[0]), nullptr);
    // The unknown suffix tag only produces a warning; the entity is still made.
    EXPECT_TRUE(m_log.Contains("Warning: wrong tag named \"Wrong\" found in the suffix AI list of entity"));
}

TEST_F(EntityFiles, SubEntitiesComeByFileAndByNameWithTheirPlacement)
{
    CEntity* village = Manager().CreateEntityFromFile(EntityPath("Village.xml"));
    ASSERT_NE(village, nullptr);
    ASSERT_EQ(village->GetChildCount(), 2);
    CEntity* hut = village->GetFirstChild();
    CEntity* bare = hut->GetNext();
    EXPECT_EQ(hut->GetName(), "Hut");
    EXPECT_EQ(bare->GetName(), "Bare");
    // The placement composes after the hut's own transform and, since the
    // hut has physics, a placement component goes first in its suffix list.
    ExpectRow(hut->GetMatrix(), 3, 11.0f, 2.0f, 3.0f);
    // The placement component comes first; the hut's own CAIMatrix comes second.
    ASSERT_EQ(hut->GetSuffixAIs().size(), 2u);
    const auto* placement = dynamic_cast<CAIMatrix*>(hut->GetSuffixAIs()[0]);
    ASSERT_NE(placement, nullptr);
    ExpectRow(placement->GetMatrix(), 3, 10.0f, 0.0f, 0.0f);
    // Unplaced: no component, its own description's transform.
    EXPECT_EQ(bare->GetSuffixAIs().size(), 0u);
    EXPECT_EQ(bare->GetMatrix(), IdentityMatrix);
    // The unknown name Nobody only logs a line; the two children checked above show it added
    // nothing.
    EXPECT_TRUE(m_log.Contains("Entity Manager Warning: Can't create entity by name: Nobody"));
    EXPECT_EQ(village->GetPhysicsAI(), nullptr);
    EXPECT_FALSE(village->Is2D());   // a game entity starts 2D; its first child's model is not
}

TEST_F(EntityFiles, AnAnimalHasHitPointsAndKeepsItsHitMasksBounds)
{
    CEntity* entity = Manager().CreateEntityFromFile(EntityPath("Animals\\Rabbit.xml"));
    auto* rabbit = dynamic_cast<CAnimalEntity*>(entity);
    ASSERT_NE(rabbit, nullptr);
    EXPECT_EQ(rabbit->iHitPoints, 10);
    EXPECT_EQ(rabbit->iMaxHitPoints, 10);
    EXPECT_TRUE(IsDynamicObject(rabbit));
    EXPECT_NE(Get2DHitMaskModel(rabbit), nullptr);
    EXPECT_EQ(Get2DCollisionModel(rabbit), nullptr);   // empty FileName: no model, no error
    rabbit->TakeDamage(15);
    // Damage is not clamped: 10 - 15 = -5.
    EXPECT_EQ(rabbit->iHitPoints, -5);

    CEntity* other = Manager().CreateEntityFromFile(EntityPath("Animals\\Rabbit.xml"));
    CEntity* killed = Manager().CreateEntityFromFile(EntityPath("Animals\\Rabbit.xml"));
    rabbit->AddChild(other);
    rabbit->AddChild(killed);
    killed->Kill();
    int32_t current = 0, maximum = 0;
    rabbit->GetHitPoints(current, maximum, false);
    // Without walking up, the sum covers the animal and its living children: current -5 + 10 = 5,
    // maximum 10 + 10 = 20. The killed child is left out.
    EXPECT_EQ(current, 5);
    EXPECT_EQ(maximum, 20);
    current = maximum = 0;
    dynamic_cast<CAnimalEntity*>(other)->GetHitPoints(current, maximum, true);
    EXPECT_EQ(maximum, 20);   // walked up to the parent animal

    CAnimalEntity* empty = dynamic_cast<CAnimalEntity*>(Manager().CreateEntityByClassID("CAnimalEntity"));
    ASSERT_NE(empty, nullptr);
    empty->TakeDamage(3);
    // With a maximum of 0, damage leaves the hit points at 0.
    EXPECT_EQ(empty->iHitPoints, 0);   // no maximum, no damage
}

TEST_F(EntityFiles, MergedBoundsOfAHitMaskWithoutAMainModel)
{
    // The stand-in models carry no bounds; check the merge on its own.
    struct CProbe : public COstEntity
    {
        using CEntity::MergeLocalBounds;
    } probe;
    CModel a, b;
    a.b3LocalBB = {{0, 0, 0}, {1, 1, 1}};
    a.localSphere = {{0, 0, 0}, 1.0f, 1.0f};
    b.b3LocalBB = {{2, -1, 0}, {3, 0, 1}};
    b.localSphere = {{4, 0, 0}, 1.0f, 1.0f};
    // The boxes merge to min (0, -1, 0) and max (3, 1, 1). The spheres, centred at x = 0 and x = 4
    // with radius 1, span x -1 to 5, which gives centre 2, radius 3 and a squared radius of 9.
    probe.MergeLocalBounds(a);
    probe.MergeLocalBounds(b);
    EXPECT_EQ(probe.GetLocalBB().vMin, (CVector3{0, -1, 0}));
    EXPECT_EQ(probe.GetLocalBB().vMax, (CVector3{3, 1, 1}));
    EXPECT_FLOAT_EQ(probe.GetLocalSphere().fRadius, 3.0f);
    EXPECT_FLOAT_EQ(probe.GetLocalSphere().p3Origin.x, 2.0f);
    EXPECT_FLOAT_EQ(probe.GetLocalSphere().fRadiusSq, 9.0f);
}

TEST_F(EntityFiles, BadDescriptionsMakeNothingAndSayWhy)
{
    // A null line means only the failure itself is checked, not a log line.
    const struct { const char* file; const char* line; } cases[] = {
        {"Bad\\NoAIList.xml", "does not contain AIList tag."},
        {"Bad\\ModelWithoutFileName.xml", "-- Model tag does not contain FileName attribute."},
        {"Bad\\MissingModel.xml", "Failed to create X-Model:"},
        {"Bad\\UnknownClass.xml", "Failed to create entity by ClassID: \"centity\" -- unregistered ClassID."},
        {"Bad\\NotAnEntity.xml", nullptr},
        {"Missing.xml", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        m_log.Clear();
        EXPECT_EQ(Manager().CreateEntityFromFile(EntityPath(c.file)), nullptr);
        if (c.line) {
            EXPECT_TRUE(m_log.Contains(c.line));
        }
        // A failed description leaves no entity behind, active or pending.
        EXPECT_EQ(CountEntities(), 0u);
    }
    // ClassIDs are case-sensitive. An empty ClassID gives the game entity type, and "CEntity"
    // gives exactly the base type.
    EXPECT_EQ(Manager().CreateEntityByClassID("centity"), nullptr);
    EXPECT_NE(dynamic_cast<COstEntity*>(Manager().CreateEntityByClassID("")), nullptr);
    EXPECT_EQ(typeid(*Manager().CreateEntityByClassID("CEntity")), typeid(CEntity));
}

TEST_F(EntityFiles, SelfReferenceAndIndexCyclesStopAtTheDepthGuard)
{
    for (const char* name : {"Self", "LoopA"}) {
        SCOPED_TRACE(name);
        m_log.Clear();
        // Self recurses through its own file, while LoopA loops through the index by name.
        CEntity* top = std::string(name) == "Self" ? Manager().CreateEntityFromFile(EntityPath("Bad\\Self.xml"))
                                                   : Manager().CreateEntityByName(hashstring_entityname(name));
        ASSERT_NE(top, nullptr);
        int depth = 1;
        // The chain of first children is followed to measure the depth of nesting.
        for (const CEntity* e = top; e->GetFirstChild(); e = e->GetFirstChild()) {
            ++depth;
        }
        // Nesting stops exactly at the guard depth and logs the skip once.
        EXPECT_EQ(depth, enEntityManager::kMaxCreationDepth);
        EXPECT_EQ(m_log.Count("deep (a sub-entity or the entity index leads back to it) -- skipping."), 1);
        Manager().DeleteAllEntities();
    }
}

TEST_F(EntityFiles, TheIndexKeepsTheFirstOfTwoNamesAndSkipsBadEntries)
{
    // The fixture already did this once; running it again rebuilds the manager, so the index is
    // read while m_log captures.
    SetUpEntityWorld();   // a fresh manager reads the index under the capture
    // Eight entries remain after the duplicate and the bad entries are skipped.
    EXPECT_EQ(Manager().GetIndexSize(), 8u);
    EXPECT_TRUE(m_log.Contains("Warning: AllEntities.xml\\AllEntities\\Entity has duplicated \"Name\" attribute: Hut "
                               "-- skipping (using first one)."));
    EXPECT_TRUE(m_log.Contains("Warning: AllEntities.xml\\AllEntities\\Entity has no \"FileName\" attribute."));
    EXPECT_TRUE(m_log.Contains("Warning: AllEntities.xml\\AllEntities\\Entity has no \"Name\" attribute."));
    EXPECT_TRUE(m_log.Contains("Warning: AllEntities.xml\\AllEntities contains wrong tag: \"Thing\"."));

    CEntity* hut = Manager().CreateEntityByName(hashstring_entityname("Hut"));
    ASSERT_NE(hut, nullptr);
    EXPECT_FALSE(hut->IsTextLabel());
    // Index names are case-sensitive: "hut" misses, which gives an empty string and a warning.
    EXPECT_EQ(Manager().GetFileNameByEntityName(hashstring_entityname("hut")), "");
    EXPECT_TRUE(m_log.Contains("Entity Manager Warning: Failed to Get FileName By EntityName: hut."));
    EXPECT_EQ(Manager().GetFileNameByEntityName(hashstring_entityname("Rabbit")), EntityPath("Animals\\Rabbit.xml"));
}

TEST_F(EntityFiles, PlacingByNameWithTheIdentityAddsNoComponent)
{
    // An identity placement adds no placement component.
    CEntity* bare = Manager().CreateEntityByName(hashstring_entityname("Bare"), IdentityMatrix, true);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->GetSuffixAIs().empty());
    EXPECT_EQ(bare->GetMatrix(), IdentityMatrix);
}

TEST_F(EntityFiles, TheIntegrityCheckReportsMissingFilesAndCreatesEveryFile)
{
    // The check fails because Ghost's file is missing, but it goes on to create every file.
    EXPECT_FALSE(Manager().RunProjectIntegrityChecker());
    EXPECT_TRUE(m_log.Contains("Error: AllEntities.xml\\AllEntities\\Entity(Ghost) refers to not-existent file"));
    EXPECT_FALSE(m_log.Contains("Entity(Hut) refers"));
    EXPECT_TRUE(m_log.Contains("===== Creating all entities - finished ====="));
    EXPECT_TRUE(m_log.Contains("Error: entity XML"));   // Bad\NoAIList was tried
    // Every entity the check created is gone again afterwards.
    EXPECT_EQ(CountEntities(), 0u);
}
