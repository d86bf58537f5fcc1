// A movable entity's footprint in the level's collision cells: visibility,
// moves, the epsilon rule and removal with the entity.
#include <cmath>

#include "Source/InteractiveObjects/CAIDynamicCollision.h"
#include "engine/entity/COstEntity.h"
#include "tests/Source/InteractiveObjects/WorldObjectsTestWorld.h"

namespace {

// A text .x mesh: a square 60 units wide, centred on the entity, made of two triangles.
const char* const kQuad =
    "xof 0302txt 0032\n"
    "Mesh {\n 4;\n -30.0;-30.0;0.0;,\n 30.0;-30.0;0.0;,\n 30.0;30.0;0.0;,\n -30.0;30.0;0.0;;\n"
    " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n}\n";

class DynamicCollisionTest : public WorldObjectsTest
{
protected:
    // A crate with a collision model at the level point; its component
    // ticks with it.
    CEntity* MakeCrate(const CVector2& at, bool withModel = true)
    {
        // Written once and shared by every test in this process; the folder is never deleted.
        static CTempFolder* s_files = [] {
            auto* folder = new CTempFolder();
            folder->WriteFile("Models/CrateQuad.x", kQuad);
            return folder;
        }();
        // The model file is only in this folder, so it must be the program folder while
        // CreateFromXML loads it; the world objects folder is set back right after.
        CPlatformFolders::SetTestProgramFolder(s_files->Path());
        enXml description("Entity");
        description.SetStringAttribute("Name", "Crate");
        enXml* model = description.AddChild("Model");
        model->SetStringAttribute("FileName", "CrateQuad.x");
        // Without the s2DCollisionModel child the crate has no collision model for the component
        // to stamp.
        if (withModel) {
            enXml* collision = description.AddChild("s2DCollisionModel");
            collision->SetStringAttribute("FileName", "CrateQuad.x");
        }
        description.AddChild("AIList");
        auto* crate = new COstEntity();
        const bool described = crate->CreateFromXML(description);
        PrepareWorldObjectsProgram();
        EXPECT_TRUE(described);
        crate->Matrix().m[3][0] = at.x;
        crate->Matrix().m[3][1] = at.y;
        m_component = new CAIDynamicCollision(enXml("AI"));
        crate->AppendSuffixAI(m_component);
        return crate;
    }
    static bool Blocked(const CollisionCell& cell)
    {
        // Only the dynamic bit is tested, so blocks from other sources in the same byte do not
        // count.
        return (Level().GetCollisionByte(cell) & DynamicCollisionBit) != 0;
    }
    CAIDynamicCollision* m_component = nullptr;
};

TEST_F(DynamicCollisionTest, TheBlockFollowsVisibilityAndPlaceAndGoesWithTheEntity)
{
    const CollisionCell cell{480, 480}, other{500, 480};
    CEntity* crate = MakeCrate(CLevel::CollisionCellToWorld(cell));
    ASSERT_NE(Get2DCollisionModel(crate), nullptr);
    // The component registers on its first tick, not when it is appended.
    Frame();
    ASSERT_TRUE(m_component->IsRegistered());
    EXPECT_TRUE(Blocked(cell));

    crate->SetVisible(false);
    Frame();
    EXPECT_FALSE(Blocked(cell)) << "hidden: no block";
    crate->SetVisible(true);
    Frame();
    EXPECT_TRUE(Blocked(cell));

    // Depth alone, or a move below the epsilon, does not restamp.
    const size_t records = Level().GetDynamicCollisions().size();
    // Depth changes alone never restamp the footprint.
    crate->Matrix().m[3][2] = 0.7f;
    const CVector2 before = Level().GetDynamicCollisions().back().p2Position;
    // Moves x by one float step, which is below the epsilon, so neither the stored position nor
    // the record count changes.
    crate->Matrix().m[3][0] = std::nextafter(before.x, 1e9f);
    Frame();
    EXPECT_EQ(Level().GetDynamicCollisions().back().p2Position, before);
    EXPECT_EQ(Level().GetDynamicCollisions().size(), records);

    const CVector2 there = CLevel::CollisionCellToWorld(other);
    crate->Matrix().m[3][0] = there.x;
    crate->Matrix().m[3][1] = there.y;
    Frame();
    EXPECT_FALSE(Blocked(cell));
    EXPECT_TRUE(Blocked(other));

    // Killing the entity clears its cells and removes its record once the next frame deletes it.
    crate->Kill();
    Frame();
    EXPECT_FALSE(Blocked(other));
    EXPECT_EQ(Level().GetDynamicCollisions().size(), records - 1);
}

TEST_F(DynamicCollisionTest, EqualityIsRelativeToTheSinglePrecisionEpsilon)
{
    const struct
    {
        float before, now;
        bool  moved;
    } cases[] = {
        {0.0f, 1e-7f, false},  {0.0f, -1.1920929e-07f, false}, {0.0f, 2e-7f, true},
        {1000.0f, 1000.0001f, false}, {1000.0f, 1000.001f, true}, {-5.0f, 5.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.now);
        EXPECT_EQ(CAIDynamicCollision::HasMoved(c.before, c.now), c.moved);
    }
}

TEST_F(DynamicCollisionTest, AnEntityWithoutACollisionModelIsLoggedOnce)
{
    MakeCrate(CVector2(0.0f, 0.0f), false);
    // Three frames, yet the count below must stay at one, so the missing model is reported only
    // once.
    Frame(3);
    EXPECT_FALSE(m_component->IsRegistered());
    EXPECT_EQ(m_log.Count("CAIDynamicCollision is assigned to the entity which does not have collision mask. (Crate)"), 1);
}

}  // namespace
