#include <gtest/gtest.h>

#include <memory>

#include "Source/Level/CAIObjTransformRoot.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/overlay/COverlayRenderer.h"

namespace {

// An entity at (x, y) whose box spans `half` around its origin on x and y.
CEntity* MakeEntity(float x, float y, float half, CEntity* entity = nullptr)
{
    if (!entity) {
        entity = new CEntity();
    }
    entity->Matrix().m[3][0] = x;
    entity->Matrix().m[3][1] = y;
    entity->SetLocalBB({CVector3(-half, -half, -1.0f), CVector3(half, half, 1.0f)});
    return entity;
}

CEntity* Layer(CEntity& root, const char* name)
{
    CEntity* layer = new CEntity();
    layer->SetName(name);
    root.AddChild(layer);
    return layer;
}

// A scene root with the three layers, registered with the entity manager,
// and a grid of the test's own attached to it.
class StaticGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBroker::Instance().DeleteChildren();
        root = new CEntity();
        root->SetName("Scene");
        staticLayer    = Layer(*root, "Static");
        dynamicLayer   = Layer(*root, "Dynamic");
        invisibleLayer = Layer(*root, "Dynamic Invisible");
        grid.AttachToScene(root);
    }
    void TearDown() override
    {
        grid.DeleteStaticEntities();
        grid.DetachFromScene();
        entities.DeleteAllEntities();
        CBroker::Instance().DeleteChildren();
    }

    // Registered as a root first, as the loader does.
    CEntity* AddStatic(float x, float y, float half)
    {
        CEntity* e = MakeEntity(x, y, half);
        entities.RemoveEntity(e, true);
        entities.AddEntity(e, nullptr);
        grid.AddStaticEntity(e);
        return e;
    }
    bool Registered(const CEntity* e) const { return entities.IsValidEntity(e); }

    gaEntityManager& entities = gaEntityManager::Instance();
    CStaticGrid      grid;
    CEntity*         root = nullptr;
    CEntity*         staticLayer = nullptr;
    CEntity*         dynamicLayer = nullptr;
    CEntity*         invisibleLayer = nullptr;
};

TEST_F(StaticGridTest, FilesIntoAHiddenCellMadeFromThePositionsSquare)
{
    grid.SetViewportOrigin(CVector3(5000.0f, 5000.0f, 0.0f), false);
    // The centre (0, 710) lies right of the position: the square still
    // comes from the position (-10, 700).
    CEntity* first = MakeEntity(-10.0f, 700.0f, 10.0f);
    first->SetLocalBB({CVector3(0.0f, 0.0f, 0.0f), CVector3(20.0f, 20.0f, 0.0f)});
    grid.AddStaticEntity(first);   // registered by its construction

    ASSERT_EQ(grid.GetCells().size(), 1u);
    const tStaticCell& cell = grid.GetCells()[0];
    EXPECT_FLOAT_EQ(cell.square.left, -682.0f);
    EXPECT_FLOAT_EQ(cell.square.top, 682.0f);
    EXPECT_FLOAT_EQ(cell.square.right, 0.0f);
    EXPECT_FLOAT_EQ(cell.square.bottom, 1364.0f);
    EXPECT_FALSE(cell.visible);
    EXPECT_FALSE(Registered(first));
    EXPECT_EQ(first->GetParent(), nullptr);

    // A centre inside that square joins the cell; one outside makes another.
    AddStatic(-300.0f, 800.0f, 5.0f);
    AddStatic(100.0f, 800.0f, 5.0f);
    ASSERT_EQ(grid.GetCells().size(), 2u);
    EXPECT_EQ(grid.GetCells()[0].entries.size(), 2u);
    EXPECT_FLOAT_EQ(grid.GetCells()[0].contents.left, -305.0f);
    EXPECT_FLOAT_EQ(grid.GetCells()[0].contents.right, 10.0f);
}

TEST_F(StaticGridTest, CullsCellsByTheirContentsAndEntriesByTheWidenedView)
{
    CEntity* nearEdge = AddStatic(605.0f, 5.0f, 5.0f);   // [600, 610]
    CEntity* farLeft  = AddStatic(5.0f, 5.0f, 5.0f);     // [0, 10]: more than 100 left of the view
    ASSERT_EQ(grid.GetCells().size(), 1u);

    // The contents' right edge only touches the view's left edge.
    grid.SetViewportOrigin(CVector3(610.0f, -300.0f, 0.0f), false);
    EXPECT_TRUE(grid.GetCells()[0].visible);
    for (CEntity* e : {nearEdge, farLeft}) {
        EXPECT_TRUE(Registered(e));
        EXPECT_EQ(e->GetParent(), staticLayer);
    }
    EXPECT_TRUE(nearEdge->IsVisible());
    EXPECT_FALSE(farLeft->IsVisible());
    EXPECT_FLOAT_EQ(root->GetMatrix().m[3][0], 0.5f - 610.0f);
    EXPECT_FLOAT_EQ(root->GetMatrix().m[3][1], 0.5f + 300.0f);

    // A step further and the cell is hidden again: out of the tree and the
    // entity manager.
    grid.SetViewportOrigin(CVector3(610.1f, -300.0f, 0.0f), false);
    EXPECT_FALSE(grid.GetCells()[0].visible);
    EXPECT_FALSE(Registered(nearEdge));
    EXPECT_EQ(nearEdge->GetParent(), nullptr);

    // A new entity filed into a visible cell goes straight under "Static".
    grid.SetViewportOrigin(CVector3(0.0f, 0.0f, 0.0f), false);
    CEntity* late = AddStatic(300.0f, 300.0f, 5.0f);
    EXPECT_EQ(late->GetParent(), staticLayer);
    EXPECT_TRUE(Registered(late));
}

TEST_F(StaticGridTest, ResortsTheDynamicLayersOnlyAfterAMoveOfOneHundred)
{
    CEntity* crate = MakeEntity(2000.0f, 100.0f, 10.0f);
    grid.AddToDynamicLayer(crate);
    CEntity* animal = MakeEntity(3000.0f, 100.0f, 10.0f, new CAnimalEntity());
    grid.AddToDynamicLayer(animal);
    CEntity* inverted = new CEntity();
    inverted->Matrix().m[3][0] = 4000.0f;
    inverted->SetFastWorldBBCalc(true);
    inverted->SetLocalBB({CVector3(1.0f, 1.0f, 1.0f), CVector3(-1.0f, -1.0f, -1.0f)});
    grid.AddToDynamicLayer(inverted);

    grid.SetViewportOrigin(CVector3(0.0f, 0.0f, 0.0f), true);
    EXPECT_EQ(crate->GetParent(), invisibleLayer);
    EXPECT_EQ(animal->GetParent(), dynamicLayer);
    EXPECT_EQ(inverted->GetParent(), dynamicLayer);

    // The crate comes on screen; a move of 99.9 on both axes leaves the
    // layers alone, 100 on one re-sorts them.
    crate->Matrix().m[3][0] = 300.0f;
    root->UpdateGlobalMatrix(true);
    root->UpdateWorldBoundingBox(false);
    grid.SetViewportOrigin(CVector3(99.9f, 99.9f, 0.0f), false);
    EXPECT_EQ(crate->GetParent(), invisibleLayer);
    grid.SetViewportOrigin(CVector3(100.0f, 0.0f, 0.0f), false);
    EXPECT_EQ(crate->GetParent(), dynamicLayer);
    EXPECT_EQ(inverted->GetParent(), dynamicLayer);

    // Before a save everything returns under "Dynamic"; a new topic
    // deletes both layers' children.
    crate->Matrix().m[3][0] = 5000.0f;
    grid.SetViewportOrigin(CVector3(100.0f, 0.0f, 0.0f), true);
    EXPECT_EQ(crate->GetParent(), invisibleLayer);
    grid.MoveInvisibleToDynamic();
    EXPECT_EQ(crate->GetParent(), dynamicLayer);
    grid.DeleteDynamicEntities();
    EXPECT_EQ(dynamicLayer->GetFirstChild(), nullptr);
    EXPECT_EQ(invisibleLayer->GetFirstChild(), nullptr);
}

TEST_F(StaticGridTest, ConvertsBetweenScreenAndLevelByTheRootsTranslation)
{
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3(1000.0f, 500.0f, 0.0f));
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3CameraShift", CVector3(3.0f, -2.0f, 0.0f));
    grid.UpdateViewport(false);
    root->UpdateGlobalMatrix(true);
    CVector2 level, screen;
    grid.ScreenToWorld(level, CVector2(10.0f, 20.0f));
    EXPECT_FLOAT_EQ(level.x, 10.0f - 0.5f + 1003.0f);
    EXPECT_FLOAT_EQ(level.y, 20.0f - 0.5f + 498.0f);
    grid.WorldToScreen(screen, level);
    EXPECT_FLOAT_EQ(screen.x, 10.0f);
    EXPECT_FLOAT_EQ(screen.y, 20.0f);

    const CVector3 withShift = GetViewportOrigin(true), without = GetViewportOrigin(false);
    EXPECT_FLOAT_EQ(withShift.x, 1003.0f);
    EXPECT_FLOAT_EQ(without.x, 1000.0f);
}

TEST_F(StaticGridTest, DebugBoxesShowTheVisibleCellsWhileTheOptionIsOn)
{
    AddStatic(100.0f, 100.0f, 10.0f);
    AddStatic(5000.0f, 100.0f, 10.0f);
    grid.SetViewportOrigin(CVector3(0.0f, 0.0f, 0.0f), false);
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    overlay.Clear();
    grid.RenderDebugBoxes();
    EXPECT_TRUE(overlay.Get2D().lines.empty());

    gaGlobalOptions::Instance().bRenderStaticObjBoxes = true;
    grid.RenderDebugBoxes();
    gaGlobalOptions::Instance().bRenderStaticObjBoxes = false;
    // Two rectangles of four sides, yellow then cyan, for the one visible cell.
    ASSERT_EQ(overlay.Get2D().lines.size(), 16u);
    EXPECT_EQ(overlay.Get2D().lines.front().color, 0xFFFFFF00u);
    EXPECT_EQ(overlay.Get2D().lines.back().color, 0xFF00FFFFu);
    overlay.Clear();
}

TEST(IsPointInViewport, NarrowsTheViewByTheMarginAndAFurtherHundredAtTopAndBottom)
{
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3(1000.0f, 2000.0f, 0.0f));
    const struct
    {
        float x, y, margin;
        bool  inside;
    } cases[] = {
        {1500.0f, 2050.0f, 0.0f, false},   // 50 below the top edge
        {1050.0f, 2400.0f, 0.0f, true},    // 50 inside the left edge
        {1000.0f, 2100.0f, 0.0f, true},    // both ends included
        {2024.0f, 2668.0f, 0.0f, true},
        {1040.0f, 2400.0f, 50.0f, false},  // a quail's view narrowed by 50
        {1050.0f, 2150.0f, 50.0f, true},
        {1500.0f, 2669.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " margin " << c.margin);
        EXPECT_EQ(IsPointInViewport(CVector3(c.x, c.y, 0.0f), c.margin), c.inside);
    }
    CBroker::Instance().DeleteChildren();
}

// The component hands its owner to the grid's instance on its first tick.
class TransformRootTest : public ::testing::Test
{
protected:
    CEntity* MakeScene()
    {
        CEntity* scene = new CEntity();
        Layer(*scene, "Static");
        Layer(*scene, "Dynamic");
        Layer(*scene, "Dynamic Invisible");
        scene->AddSuffixAI(new CAIObjTransformRoot(*scene));
        return scene;
    }
    void TearDown() override
    {
        grid.DeleteStaticEntities();
        grid.DetachFromScene();
        gaEntityManager::Instance().DeleteAllEntities();
    }
    CStaticGrid& grid = CStaticGrid::Instance();
};

TEST_F(TransformRootTest, AttachesOnTheFirstTickAndDetachesWithItsScene)
{
    CEntity* scene = MakeScene();
    EXPECT_EQ(grid.GetRoot(), nullptr);
    scene->Update();
    EXPECT_EQ(grid.GetRoot(), scene);
    EXPECT_NE(grid.GetStaticLayer(), nullptr);
    EXPECT_NE(grid.GetInvisibleLayer(), nullptr);

    // A newer scene takes over; the stale one going away leaves it alone.
    CEntity* newer = MakeScene();
    newer->Update();
    EXPECT_EQ(grid.GetRoot(), newer);
    delete scene;
    EXPECT_EQ(grid.GetRoot(), newer);
    delete newer;
    EXPECT_EQ(grid.GetRoot(), nullptr);
    EXPECT_EQ(grid.GetStaticLayer(), nullptr);
}

TEST_F(TransformRootTest, ASceneResetBeforeTheLevelIsClearedLeaksNothing)
{
    CEntity* scene = MakeScene();
    scene->Update();
    gaEntityManager& entities = gaEntityManager::Instance();
    for (float x : {100.0f, 3000.0f, 6000.0f}) {
        CEntity* e = MakeEntity(x, 100.0f, 10.0f);
        grid.AddStaticEntity(e);
    }
    grid.SetViewportOrigin(CVector3(0.0f, 0.0f, 0.0f), false);
    ASSERT_EQ(grid.GetCells().size(), 3u);
    EXPECT_EQ(grid.GetStaticLayer()->GetChildCount(), 1);

    // The scene goes first (its visible entities with it); the hidden ones
    // are the grid's to delete. LeakSanitizer checks the rest at exit.
    delete scene;
    EXPECT_TRUE(grid.GetCells().empty());
    grid.DeleteStaticEntities();   // the level clear after it: nothing left
    EXPECT_TRUE(entities.GetPendingEntities().empty());
}

}  // namespace
