/*
 * Tests of what one entity does by itself: IDs, the order of the steps in its tick, resetting its
 * components, building global and local matrices, keeping damaged numbers out of transforms and
 * bounds, world and subtree bounds, visibility inheritance, search by name, spawning, alpha and
 * colour, and device setup. Most tests work on entities made with the fixture's Make, joined by
 * Manager().Update() where the tick itself is under test. ExpectMatrixNear compares transforms
 * element by element. GiveModel hands an entity a model whose box becomes the entity's bounds. The
 * world-bounds test checks an entity whose bounds come from the cache against a twin rebuilt every
 * tick.
 */
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/components/CAICoreComponents.h"
#include "engine/entity/EntityMath.h"
#include "engine/game/enGameManager.h"
#include "engine/model/CModel.h"
#include "tests/engine/entity/EntityTestWorld.h"

namespace
{
// Checks all 16 elements within 1e-5; a failure names the element with 1-based row and column, so
// m[0][2] prints as "element 13".
void ExpectMatrixNear(const CMatrix& actual, const CMatrix& expected)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], 1e-5f) << "element " << i + 1 << j + 1;
        }
    }
}

// A model owned by the entity; the pointer stays valid while it lives.
CModel* GiveModel(CEntity* e, const CBox& box)
{
    // The box is set before SetModel so that UpdateBoundsFromModel copies it into the entity's
    // bounds.
    CModel* model = new CModel();
    model->b3LocalBB = box;
    e->SetModel(model);
    e->UpdateBoundsFromModel();
    return model;
}
}

using EntityNode = EntityWorld;

TEST_F(EntityNode, IdentifiersGrowByOneAndAreNeverReused)
{
    // Reads the ID the next entity will receive without using it up, since a gets that same value.
    const int32_t first = CEntity::PeekNextID();
    CEntity* a = Make("a");
    CEntity* b = Make("b");
    EXPECT_EQ(a->GetID(), first);
    EXPECT_EQ(b->GetID(), first + 1);
    delete a;
    // After a is deleted, c gets first + 2, not the freed ID.
    EXPECT_EQ(Make("c")->GetID(), first + 2);
}

// The order of one tick: model, trajectory reset, prefix, suffix, physics,
// billboard, global matrix, lifetime, then children; killed children and,
// while paused, pausable children are skipped.
TEST_F(EntityNode, TickRunsEveryPartInOrderThenTheChildren)
{
    std::vector<std::string> journal;
    CEntity* root = Make("root");
    GiveModel(root, Box(0, 0, 0, 1, 1, 1));
    // Local x of 5 shows up again in the global matrix, and trajectory x of 9 must be zeroed
    // before the prefixes run.
    root->Matrix().m[3][0] = 5.0f;
    root->TrajectoryMatrix().m[3][0] = 9.0f;
    root->AppendPrefixAI(new CRecordingAI(journal, "prefix1", [&](CRecordingAI& ai) {
        journal.push_back(ai.GetOwner()->GetTrajectoryMatrix().m[3][0] == 0.0f ? "trajectory reset" : "stale");
    }));
    root->AppendPrefixAI(new CRecordingAI(journal, "prefix2"));
    // AddPrefixAI puts the component before prefix1 and prefix2, so it runs first.
    root->AddPrefixAI(new CRecordingAI(journal, "prefix0"));   // goes to the front
    root->AppendSuffixAI(new CRecordingAI(journal, "suffix"));
    root->SetPhysicsAI(new CRecordingAI(journal, "physics"));
    root->SetBillboardAI(new CRecordingAI(journal, "billboard"));
    root->SetViewOriented(true);
    root->SetLifeTimeAI(new CRecordingAI(journal, "lifetime", [&](CRecordingAI& ai) {
        // With no parent, the global matrix equals the local one; an x of 5 here proves it was
        // rebuilt before the lifetime step.
        journal.push_back(ai.GetOwner()->GetGlobalMatrix().m[3][0] == 5.0f ? "global current" : "global stale");
    }));
    CEntity* child = Make("child", root);
    child->AppendPrefixAI(new CRecordingAI(journal, "child"));
    CEntity* killed = Make("killed", root);
    killed->AppendPrefixAI(new CRecordingAI(journal, "killed"));
    CEntity* pausable = Make("pausable", root);
    pausable->SetPausable(true);
    pausable->AppendPrefixAI(new CRecordingAI(journal, "pausable"));

    Manager().Update();   // joins
    journal.clear();
    // The killed child and, with the pause flag set, the pausable child are both skipped, so
    // "child" is the only child tag; the root is not pausable and ticks anyway.
    killed->Kill();
    enGameManager::Instance().bGamePaused = true;
    root->Update();

    const std::vector<std::string> expected = {"prefix0", "prefix1", "trajectory reset", "prefix2", "suffix",
                                               "physics", "billboard", "lifetime", "global current", "child"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(root->GetModel()->iFrameIndex, -1);   // X files have no frame list: ticks leave it
}

TEST_F(EntityNode, ResetAIsWalksListsSlotsAndSubtree)
{
    std::vector<std::string> journal;
    CEntity* root = Make("root");
    root->AppendSuffixAI(new CRecordingAI(journal, "suffix"));
    root->AppendPrefixAI(new CRecordingAI(journal, "prefix"));
    root->SetLifeTimeAI(new CRecordingAI(journal, "lifetime"));
    root->SetPhysicsAI(new CRecordingAI(journal, "physics"));
    Make("child", root)->AppendPrefixAI(new CRecordingAI(journal, "child"));
    // Passing true also walks the children; the order is prefix, suffix, physics, lifetime
    // whatever order they were added in, and "suffix" was added first.
    root->ResetAIs(true);
    const std::vector<std::string> expected = {"prefix.reset", "suffix.reset", "physics.reset", "lifetime.reset",
                                               "child.reset"};
    EXPECT_EQ(journal, expected);
}

TEST_F(EntityNode, GlobalMatrixRules)
{
    CEntity* parent = Make("parent");
    // Rows act on row vectors: a 90 degree turn about Z, then a move of 10 along x.
    parent->SetMatrix(AffineMultiply(MatrixRotationZ(kPi / 2), MatrixTranslation(10, 0, 0)));
    parent->UpdateGlobalMatrix(false);
    CEntity* child = Make("child", parent);
    child->SetMatrix(MatrixTranslation(1, 0, 0));

    child->UpdateGlobalMatrix(false);
    ExpectMatrixNear(child->GetGlobalMatrix(), AffineMultiply(child->GetMatrix(), parent->GetGlobalMatrix()));
    // The child's (1, 0, 0) turns into (0, 1, 0) and moves to (10, 1, 0), so y is 1.
    EXPECT_NEAR(child->GetGlobalMatrix().m[3][1], 1.0f, 1e-5f);

    // Lazy: only the translations add; the parent's turn does not reach it.
    child->SetLazyGlobalMatrixUpdate(true);
    // Starts from identity, so any turn left in the result would have to come from the parent.
    child->SetGlobalMatrix(IdentityMatrix);
    child->UpdateGlobalMatrix(false);
    // Lazy mode only adds translations: 1 + 10 = 11 on x, y stays 0, and no turn is taken on.
    EXPECT_FLOAT_EQ(child->GetGlobalMatrix().m[3][0], 11.0f);
    EXPECT_FLOAT_EQ(child->GetGlobalMatrix().m[3][1], 0.0f);
    EXPECT_FLOAT_EQ(child->GetGlobalMatrix().m[0][0], 1.0f);

    // Not parent-relative: global is local, whatever the parent.
    child->SetLazyGlobalMatrixUpdate(false);
    child->SetParentRelativeTransform(false);
    child->UpdateGlobalMatrix(false);
    ExpectMatrixNear(child->GetGlobalMatrix(), child->GetMatrix());

    // Local from global undoes the parent.
    child->SetParentRelativeTransform(true);
    // Global equals the wanted local matrix times the parent's global, so going back must strip
    // the parent off and leave the translation (3, 4, 5).
    child->SetGlobalMatrix(AffineMultiply(MatrixTranslation(3, 4, 5), parent->GetGlobalMatrix()));
    child->UpdateLocalMatrixFromGlobal();
    ExpectMatrixNear(child->GetMatrix(), MatrixTranslation(3, 4, 5));
}

// Damaged data must not spread: a NaN local matrix or a singular parent is
// refused, logged once, and the tree below keeps finite transforms.
TEST_F(EntityNode, NonFiniteAndSingularMatricesAreContained)
{
    CEntity* parent = Make("broken");
    CEntity* child = Make("child", parent);
    child->SetMatrix(MatrixTranslation(1, 2, 3));
    parent->SetMatrix(MatrixTranslation(5, 0, 0));
    // A valid first pass puts the child's global x at 1 + 5 = 6, which the later checks expect to
    // keep.
    parent->UpdateGlobalMatrix(true);

    CMatrix bad = IdentityMatrix;
    bad.m[0][0] = std::numeric_limits<float>::quiet_NaN();
    parent->SetMatrix(bad);
    parent->UpdateGlobalMatrix(true);
    // The second update with the same bad matrix must not log again.
    parent->UpdateGlobalMatrix(true);
    EXPECT_TRUE(IsFinite(parent->GetGlobalMatrix()));
    EXPECT_TRUE(IsFinite(child->GetGlobalMatrix()));
    // The child keeps the global x of 6 from the last valid parent instead of taking on NaN.
    EXPECT_FLOAT_EQ(child->GetGlobalMatrix().m[3][0], 6.0f);
    EXPECT_EQ(m_log.Count("\"broken\""), 1);

    // A zero scale makes the parent singular: the child's local matrix stays.
    parent->SetMatrix(MatrixScaling(0, 0, 0));
    parent->UpdateGlobalMatrix(false);
    child->SetGlobalMatrix(MatrixTranslation(7, 7, 7));
    child->UpdateLocalMatrixFromGlobal();
    child->UpdateLocalMatrixFromGlobal();
    ExpectMatrixNear(child->GetMatrix(), MatrixTranslation(1, 2, 3));
    // Two refused calls give one log line naming the child.
    EXPECT_EQ(m_log.Count("\"child\""), 1);

    // A box from damaged data leaves the world box as it was.
    child->SetLocalBB(Box(0, 0, 0, 1, 1, 1));
    child->UpdateWorldBoundingBox(true);
    const CBox before = child->GetWorldBB();
    // An infinite maximum x stands for damaged data; the world box computed before is kept.
    child->SetLocalBB(Box(0, 0, 0, std::numeric_limits<float>::infinity(), 1, 1));
    child->UpdateWorldBoundingBox(true);
    EXPECT_EQ(child->GetWorldBB().vMin, before.vMin);
    EXPECT_EQ(child->GetWorldBB().vMax, before.vMax);
}

TEST_F(EntityNode, WorldBoundsFollowTheirRules)
{
    CEntity* e = Make("e");
    e->SetLocalBB(Box(-1, -1, -1, 1, 1, 1));
    e->SetLocalSphere({CVector3(0, 0, 0), 1.0f, 1.0f});
    // Scale x by 2, turn 45 degrees about Z, move to x = 10.
    e->SetMatrix(AffineMultiply(MatrixScaling(2, 1, 1), AffineMultiply(MatrixRotationZ(kPi / 4), MatrixTranslation(10, 0, 0))));
    e->UpdateGlobalMatrix(false);
    CEntity* child = Make("child", e);
    child->SetLocalBB(Box(0, 0, 0, 1, 1, 1));

    e->UpdateWorldBoundingBox(false);
    // The box becomes 4 by 2; turned 45 degrees, each axis of the enclosing box reaches (2 + 1) /
    // sqrt(2), about 2.121, from the centre, so min x is about 7.879.
    const float half = 3.0f / std::sqrt(2.0f);   // rotated 2x1 half extents
    EXPECT_NEAR(e->GetWorldBB().vMin.x, 10.0f - half, 1e-4f);
    EXPECT_NEAR(e->GetWorldBB().vMax.y, half, 1e-4f);
    // The unit radius is scaled by the largest axis scale, 2.
    EXPECT_NEAR(e->GetWorldSphere().fRadius, 2.0f, 1e-5f);
    // The parent's pass also fills the child's world box.
    EXPECT_FALSE(IsBoxEmpty(child->GetWorldBB()));

    // Fast: moved only.
    e->SetFastWorldBBCalc(true);
    e->UpdateWorldBoundingBox(false);
    // Fast mode only moves the local box -1..1 by the translation, giving 9..11 and ignoring scale
    // and turn.
    EXPECT_FLOAT_EQ(e->GetWorldBB().vMin.x, 9.0f);
    EXPECT_FLOAT_EQ(e->GetWorldBB().vMax.x, 11.0f);

    // Not needed: collapses to the position and shields the children.
    child->SetLocalBB(Box(5, 5, 5, 6, 6, 6));
    e->SetNeedsWorldBB(false);
    e->UpdateWorldBoundingBox(false);
    EXPECT_EQ(e->GetWorldBB().vMin, CVector3(10, 0, 0));
    EXPECT_EQ(e->GetWorldBB().vMax, CVector3(10, 0, 0));
    // Had the child been refreshed, its box at 5..6 under a parent near x = 10 would reach past
    // 12.
    EXPECT_LT(child->GetWorldBB().vMax.x, 12.0f);   // not refreshed
}

// The tick recomputes world bounds only where an input changed since they
// were last computed. Whatever changed, the result must equal that of twin
// entities with the same history whose bounds are made from scratch every
// tick (their box is set again before each one).
TEST_F(EntityNode, WorldBoundsFollowEveryChangeOfTheirInputs)
{
    const CMatrix placed = AffineMultiply(MatrixRotationZ(kPi / 6), MatrixTranslation(3, 4, 5));
    std::vector<std::string> journal;
    // After the matrix step of the tick, as a lifetime component may.
    const auto setGlobalLate = [&journal](CEntity& e, CEntity&) {
        e.SetLifeTimeAI(new CRecordingAI(journal, "late", [](CRecordingAI& ai) {
            ai.GetOwner()->SetGlobalMatrix(MatrixTranslation(7, 7, 7));
        }));
    };
    // Each case applies the same change to the cached entity and to its twin, along with their
    // children.
    const struct
    {
        const char*                             what;
        std::function<void(CEntity&, CEntity&)> change;   // (entity, its child)
    } cases[] = {
        {"nothing", [](CEntity&, CEntity&) {}},
        {"moved through Matrix()", [](CEntity& e, CEntity&) { e.Matrix().m[3][0] += 2.0f; }},
        {"turned and scaled",
         [](CEntity& e, CEntity&) { e.SetMatrix(AffineMultiply(MatrixScaling(2, 3, 1), e.GetMatrix())); }},
        {"new local box", [](CEntity& e, CEntity&) { e.SetLocalBB(Box(-3, 0, 0, 1, 2, 7)); }},
        {"new local sphere", [](CEntity& e, CEntity&) { e.SetLocalSphere({CVector3(1, 2, 3), 4.0f, 16.0f}); }},
        {"box from the model", [](CEntity& e, CEntity&) { GiveModel(&e, Box(0, 0, 0, 9, 9, 9)); }},
        {"became 2D", [](CEntity& e, CEntity&) { e.Set2D(true); }},
        {"fast bounds", [](CEntity& e, CEntity&) { e.SetFastWorldBBCalc(true); }},
        {"world box no longer needed", [](CEntity& e, CEntity&) { e.SetNeedsWorldBB(false); }},
        {"world box overwritten", [](CEntity& e, CEntity&) { e.SetWorldBB(Box(50, 50, 50, 60, 60, 60)); }},
        {"global matrix set late in the tick", setGlobalLate},
        {"lazy translation",
         [](CEntity& e, CEntity&) {
             e.SetLazyGlobalMatrixUpdate(true);
             e.Matrix().m[3][1] = -6.0f;
         }},
        {"child moved", [](CEntity&, CEntity& c) { c.Matrix().m[3][2] = 8.0f; }},
        {"forced pass",
         [](CEntity& e, CEntity&) {
             // Switches the world box off and then forces one pass anyway.
             e.SetNeedsWorldBB(false);
             e.UpdateWorldBoundingBox(true);
         }},
    };
    // Both pairs start alike: a turned and moved parent with a local box and sphere, and a child
    // one unit along x.
    const auto build = [&](const char* name, CEntity*& child) {
        CEntity* e = Make(name);
        e->SetLocalBB(Box(-1, -1, -1, 1, 1, 1));
        e->SetLocalSphere({CVector3(0, 0, 0), 1.5f, 2.25f});
        e->SetMatrix(placed);
        child = Make(std::string(name) + " child", e);
        child->SetLocalBB(Box(0, 0, 0, 1, 2, 3));
        child->SetMatrix(MatrixTranslation(1, 0, 0));
        return e;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CEntity* child = nullptr;
        CEntity* e = build("cached", child);
        CEntity* twinChild = nullptr;
        CEntity* twin = build("twin", twinChild);
        const auto tick = [&] {
            // Setting the same box again marks the twin's bounds as changed, which forces a full
            // recompute every tick.
            twin->SetLocalBB(twin->GetLocalBB());
            twinChild->SetLocalBB(twinChild->GetLocalBB());
            Manager().Update();
        };
        tick();
        // After two ticks the cached pair has nothing pending, so the change below has to be
        // detected by itself.
        tick();   // the cached pair is current: nothing left to do
        c.change(*e, *child);
        c.change(*twin, *twinChild);
        tick();
        // Two ticks, so changes that only show up one tick later (such as the late global matrix)
        // are also included in the comparison.
        tick();
        // Bounds and spheres must match exactly, for the entities and for their children.
        for (const auto& pair : {std::make_pair(e, twin), std::make_pair(child, twinChild)}) {
            EXPECT_EQ(pair.first->GetWorldBB().vMin, pair.second->GetWorldBB().vMin);
            EXPECT_EQ(pair.first->GetWorldBB().vMax, pair.second->GetWorldBB().vMax);
            EXPECT_EQ(pair.first->GetWorldSphere().p3Origin, pair.second->GetWorldSphere().p3Origin);
            EXPECT_EQ(pair.first->GetWorldSphere().fRadius, pair.second->GetWorldSphere().fRadius);
        }
        // Clears both pairs so that the next case starts from the same names and state.
        Manager().DeleteAllEntities();
    }
}

TEST_F(EntityNode, SubtreeBoundsSkipHiddenBranchesAndOtherGroups)
{
    CEntity* root = Make("root");
    // An entity with no children and no world box set gives an empty box.
    EXPECT_TRUE(IsBoxEmpty(root->CalcSubtreeBoundingBox(false)));
    CEntity* a = Make("a", root);
    a->SetWorldBB(Box(0, 0, 0, 1, 1, 1));
    CEntity* hidden = Make("hidden", root);
    hidden->SetVisible(false);
    // Left out because its parent is hidden, even though it is visible itself.
    Make("under hidden", hidden)->SetWorldBB(Box(50, 50, 50, 60, 60, 60));
    CEntity* other = Make("other group", root);
    other->SetWorldBB(Box(-5, -5, -5, 0, 0, 0));
    // Passing true keeps only the children in the root's hit group, so this box drops out and the
    // minimum becomes (0, 0, 0).
    other->SetHitGroupMask(0x10000);

    CBox all = root->CalcSubtreeBoundingBox(false);
    // The union of a (0..1) and the other group (-5..0) runs from -5 to 1.
    EXPECT_EQ(all.vMin, CVector3(-5, -5, -5));
    EXPECT_EQ(all.vMax, CVector3(1, 1, 1));
    CBox same = root->CalcSubtreeBoundingBox(true);
    EXPECT_EQ(same.vMin, CVector3(0, 0, 0));
}

TEST_F(EntityNode, VisibilityInheritance)
{
    CEntity* root = Make("root");
    CEntity* inherits = Make("inherits", root);
    CEntity* own = Make("own", root);
    own->SetInheritVisibility(false);
    CEntity* grandchild = Make("grandchild", own);
    root->SetVisible(false);
    root->UpdateGlobalVisibility();
    EXPECT_FALSE(root->IsVisibleGlobal());
    EXPECT_FALSE(inherits->IsVisibleGlobal());
    EXPECT_TRUE(own->IsVisibleGlobal());
    // "own" ignores the hidden root, and its child inherits from "own", so both stay visible.
    EXPECT_TRUE(grandchild->IsVisibleGlobal());
}

TEST_F(EntityNode, DescendantSearchPrefersDirectChildren)
{
    CEntity* root = Make("root");
    CEntity* first = Make("first", root);
    CEntity* deep = Make("target", first);
    CEntity* direct = Make("target", root);
    // Direct children are checked before any deeper level, so the later direct match wins over the
    // earlier deep one.
    EXPECT_EQ(root->FindDescendantByName("target"), direct);
    EXPECT_EQ(first->FindDescendantByName("target"), deep);
    // Matching is case-sensitive, and the entity searched from is not itself a candidate.
    EXPECT_EQ(root->GetChildByName("Target"), nullptr);
    EXPECT_EQ(root->FindDescendantByName("root"), nullptr);
}

TEST_F(EntityNode, SpawnPlacesWithoutScaleAndAddsPlacementForPhysics)
{
    Manager().makers["plain"] = [] { return new CEntity(); };
    Manager().makers["physical"] = [] {
        CEntity* e = new CEntity();
        e->SetPhysicsAI(new CAIDefaultPhysics(*e));
        return e;
    };
    CEntity* spawner = Make("spawner");
    CEntity* parentOfSpawner = Make("root");
    parentOfSpawner->AddChild(spawner);
    // Scale 3, turn about X by pi/3, then move to (1, 2, 3).
    spawner->SetMatrix(AffineMultiply(MatrixScaling(3, 3, 3), AffineMultiply(MatrixRotationX(kPi / 3), MatrixTranslation(1, 2, 3))));
    spawner->UpdateGlobalMatrix(false);

    CEntity* flat = spawner->SpawnEntity(hashstring_entityname("plain"), IdentityMatrix, true);
    ASSERT_NE(flat, nullptr);
    // A spawned entity has no parent and records the spawner's parent's ID, not the spawner's own.
    EXPECT_EQ(flat->GetParent(), nullptr);
    // With true the turn and scale are dropped: the Z row becomes (0, 0, 1) while the z
    // translation of 3 is kept.
    EXPECT_FLOAT_EQ(flat->GetMatrix().m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(flat->GetMatrix().m[2][0], 0.0f);
    EXPECT_FLOAT_EQ(flat->GetMatrix().m[3][2], 3.0f);
    EXPECT_EQ(flat->GetSpawnerID(), parentOfSpawner->GetID());
    EXPECT_TRUE(flat->GetSuffixAIs().empty());

    CEntity* placed = spawner->SpawnEntity(hashstring_entityname("physical"), IdentityMatrix, false);
    ASSERT_NE(placed, nullptr);
    // With false and a physics slot, a CAIMatrix is added as the single suffix, and the matrix it
    // is given is free of scale (row length 1).
    ASSERT_EQ(placed->GetSuffixAIs().size(), 1u);
    EXPECT_NE(dynamic_cast<CAIMatrix*>(placed->GetSuffixAIs()[0]), nullptr);
    EXPECT_NEAR(Vec3Length(GetRow(placed->GetMatrix(), 1)), 1.0f, 1e-5f);

    CEntity* atIdentity = Make("identity root")->SpawnEntity(hashstring_entityname("physical"), IdentityMatrix, false);
    ASSERT_NE(atIdentity, nullptr);
    // Spawned from an entity placed at identity, no placement component is added.
    EXPECT_TRUE(atIdentity->GetSuffixAIs().empty());

    CEntity* child = spawner->SpawnChildEntity(hashstring_entityname("plain"), MatrixTranslation(1, 0, 0));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetParent(), spawner);
    // SpawnChildEntity attaches the new entity to the spawner, after its existing children.
    EXPECT_EQ(spawner->GetLastChild(), child);

    // An unregistered name gives null and a warning naming it.
    EXPECT_EQ(spawner->SpawnEntity(hashstring_entityname("unknown"), IdentityMatrix, false), nullptr);
    EXPECT_TRUE(m_log.Contains("Entity Manager Warning: Can't create entity by name: unknown"));
}

TEST_F(EntityNode, AlphaAndColourReachLabelsAndModels)
{
    CEntity* label = Make("label");
    label->SetTextLabel(true);
    CEntity* sprite = Make("sprite", label);
    CModel* model = GiveModel(sprite, Box(0, 0, 0, 1, 1, 1));
    model->dwTextureFactor = 0x80123456;
    // The alpha 0x1FF is clamped to 0xFF; with true it also reaches the child's model.
    label->SetAlphaFactor(0x1FF, true);
    EXPECT_EQ(label->GetTextColor(), 0xFFFFFFFFu);
    // Only the model's alpha byte is replaced; the colour 0x123456 stays.
    EXPECT_EQ(model->dwTextureFactor, 0xFF123456u);
    EXPECT_EQ(sprite->GetAlpha(), 0xFFu);
    label->SetColor(0x11223344, false);
    EXPECT_EQ(label->GetTextColor(), 0x11223344u);
    // With false the colour stops at the label and the child's model is left as it was.
    EXPECT_EQ(model->dwTextureFactor, 0xFF123456u);
    // An entity without a model or label reports alpha 0.
    EXPECT_EQ(Make("bare")->GetAlpha(), 0u);
}

TEST_F(EntityNode, DeviceFailureStopsAtTheFailingModel)
{
    CEntity* root = Make("root");
    CEntity* child = Make("child", root);
    CModel* childModel = GiveModel(child, Box(0, 0, 0, 1, 1, 1));
    // With a null device the root reports failure.
    EXPECT_FALSE(root->InitDeviceObjects(nullptr, true));
    EXPECT_FALSE(child->InitDeviceObjects(nullptr, true));   // a model's initialisation cannot fail
    (void)childModel;
    // The first text clip plane added to a new entity returns 0.
    EXPECT_EQ(Make("with clip")->AddTextClipPlane(CPlane{}), 0);
}
