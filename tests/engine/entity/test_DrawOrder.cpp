/*
 * Tests the draw order the entity manager builds. It covers default render priorities from the
 * text-label, 2D, alpha and shadow flags, and ordering by priority and then by distance. It covers
 * the stability and completeness of CDrawOrder's two sorts, and rendering on a null device. The
 * fixture sets the world camera at the origin looking along +z, so an entity's distance equals its
 * z. At builds an entity with a model, places it, then recomputes its sort key and priority in
 * that order. GiveModel's unit box gives each entity bounds before UpdateBoundsFromModel runs.
 */
#include <algorithm>

#include "engine/entity/DrawOrder.h"
#include "engine/model/CModel.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/RenderServices.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "tests/engine/entity/EntityTestWorld.h"

namespace
{
CModel* GiveModel(CEntity* e, bool flat, bool alpha, bool shadow)
{
    CModel* model = new CModel();
    model->b2D = flat;
    model->bUseAlpha = alpha;
    model->bReceiveShadow = shadow;
    model->b3LocalBB.vMin = CVector3(-1, -1, -1);
    model->b3LocalBB.vMax = CVector3(1, 1, 1);
    e->SetModel(model);
    e->UpdateBoundsFromModel();
    return model;
}

std::vector<std::string> DrawnNames(const enEntityManager& manager)
{
    std::vector<std::string> names;
    // The test reads the active list after Render and treats its order as the drawing order.
    for (const CEntity* e : manager.GetActiveEntities()) {
        names.push_back(e->GetName());
    }
    return names;
}
}

class DrawOrder : public EntityWorld
{
protected:
    void SetUp() override
    {
        EntityWorld::SetUp();
        // Looking along +z: the distance of an entity is its z.
        CCameraManager::Instance().GetWorldCamera().SetViewParams(CVector3(0, 0, 0), CVector3(0, 0, 1),
                                                                  CVector3(0, 1, 0));
    }

    // A priority of -1 leaves the default chosen from the flags. Any other value, 0 included, is
    // kept.
    CEntity* At(const std::string& name, float z, bool flat, bool alpha, bool shadow = false, int priority = -1)
    {
        CEntity* e = Make(name);
        GiveModel(e, flat, alpha, shadow);
        e->SetMatrix(MatrixTranslation(0, 0, z));
        e->SetRenderPriority(priority);
        // The key is taken after the matrix is set, so it uses the entity's z.
        e->UpdateSortKey(CVector3(0, 0, 1));
        e->UpdateRenderPriority(false);
        return e;
    }
};

TEST_F(DrawOrder, DefaultPrioritiesFollowTheFlags)
{
    CEntity* label = Make("label");
    label->SetTextLabel(true);
    label->UpdateSortKey(CVector3(0, 0, 1));
    label->UpdateRenderPriority(false);
    // With the default priority, a text label counts as 2D with alpha and gets 60, the same as a
    // flat model. A shadowed model gets 20 and an unshadowed one 50.
    EXPECT_EQ(label->GetRenderPriority(), 60);
    EXPECT_TRUE(label->Is2D());
    EXPECT_TRUE(label->UsesAlpha());
    EXPECT_EQ(At("flat", 0, true, false)->GetRenderPriority(), 60);
    EXPECT_EQ(At("shadowed", 0, false, false, true)->GetRenderPriority(), 20);
    EXPECT_EQ(At("unshadowed", 0, false, false, false)->GetRenderPriority(), 50);
    EXPECT_EQ(At("explicit", 0, false, false, false, 0)->GetRenderPriority(), 0);
}

TEST_F(DrawOrder, PriorityThenFlatAndAlphaFarToNearThenOpaqueNearToFar)
{
    // The default priority of the non-flat entities here is 50; the others are set to 0, 60 and
    // 100.
    At("opaque far", 10, false, false);
    At("opaque near", 5, false, false);
    At("alpha near", 5, false, true);
    At("alpha far", 10, false, true);
    At("late", 0, false, false, false, 100);
    At("first", 50, false, false, false, 0);
    At("flat low z", 1, true, false, false, 60);
    At("flat high z", 3, true, false, false, 60);
    Manager().Update();
    Manager().Render(nullptr);
    // Priority 50: opaque near to far (5, 10) among themselves; the blended
    // ones far to near; equal keys keep their order.
    const std::vector<std::string> names = DrawnNames(Manager());
    // A name that is missing gives names.size(), which places it last.
    const auto pos = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_EQ(names.front(), "first");
    EXPECT_EQ(names.back(), "late");
    EXPECT_LT(pos("opaque near"), pos("opaque far"));
    EXPECT_LT(pos("alpha far"), pos("alpha near"));
    EXPECT_LT(pos("flat high z"), pos("flat low z"));
    // The alpha entity has priority 50 and the flat one 60, so it draws before every flat entity.
    EXPECT_LT(pos("alpha near"), pos("flat high z"));
}

// Both sorts, on a predicate that is no strict weak ordering (a flat entity
// against an opaque one of the same priority), end, keep every entity, and
// keep equal keys in their order.
TEST_F(DrawOrder, BothSortsAreStableAndSafeForAnyInput)
{
    std::vector<CDrawOrder::tKey> keys;
    for (int i = 0; i < 200; ++i) {
        // (i * 7) % 3 cycles 0, 1, 2 and (i * 13) % 5 gives the distance; for example, i = 3 gives
        // {0, 1, 4}. The mixed second field makes the comparisons inconsistent.
        keys.push_back({(i * 7) % 3, static_cast<uint32_t>(i % 2), static_cast<float>((i * 13) % 5), nullptr});
    }
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge" : "cocktail shaker");
        std::vector<CDrawOrder::tKey> sorted = keys, scratch;
        // Tag the originals so stability and completeness can be checked.
        for (size_t i = 0; i < sorted.size(); ++i) {
            // The tags 1 to 200 are stored as pointers and are only ever compared as integers.
            sorted[i].pEntity = reinterpret_cast<CEntity*>(i + 1);
        }
        if (merge) {
            CDrawOrder::StableMergeSort(sorted, scratch);
        } else {
            CDrawOrder::CocktailShakerSort(sorted);
        }
        std::vector<size_t> tags;
        for (const auto& k : sorted) {
            tags.push_back(reinterpret_cast<size_t>(k.pEntity));
        }
        std::vector<size_t> all = tags;
        std::sort(all.begin(), all.end());
        for (size_t i = 0; i < all.size(); ++i) {
            // Sorted tags equal to 1..n show that the sort lost or duplicated no key.
            ASSERT_EQ(all[i], i + 1);
        }
    }
    // On consistent keys both give the same stable order.
    std::vector<CDrawOrder::tKey> consistent;
    for (int i = 0; i < 100; ++i) {
        // The second field is always 0 here, so the comparison is consistent.
        consistent.push_back({i % 4, 0u, static_cast<float>(i % 7), reinterpret_cast<CEntity*>(static_cast<size_t>(i + 1))});
    }
    std::vector<CDrawOrder::tKey> a = consistent, b = consistent, scratch;
    CDrawOrder::CocktailShakerSort(a);
    CDrawOrder::StableMergeSort(b, scratch);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].pEntity, b[i].pEntity) << i;
        // Keys with equal priority and distance must keep rising tags, that is, their original
        // order.
        if (i > 0 && a[i].iPriority == a[i - 1].iPriority && a[i].fDist == a[i - 1].fDist) {
            EXPECT_LT(a[i - 1].pEntity, a[i].pEntity);
        }
    }
}

// More than 20 joins in an update choose the merge sort; both leave equal
// keys in join order, so the visible result is the same.
TEST_F(DrawOrder, EqualKeysKeepJoinOrderWithEitherSort)
{
    // 20 and 21 lie on the two sides of the switch, so each sort runs once.
    for (const int count : {20, 21}) {
        SCOPED_TRACE(count);
        Manager().DeleteAllEntities();
        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i) {
            // Every entity has the same z and the same default priority, so all the keys are
            // equal.
            At("e" + std::to_string(i), 5, false, false);
            expected.push_back("e" + std::to_string(i));
        }
        Manager().Update();
        Manager().Render(nullptr);
        EXPECT_EQ(DrawnNames(Manager()), expected);
    }
}

TEST_F(DrawOrder, ModelsDrawWithTheirGlobalMatrixUnlessHidden)
{
    CNullRenderDevice device{tPresentParams{}};
    device.EnableCallLog(true);
    CRenderServices::SetDevice(&device);
    CEntity* shown = At("shown", 3, false, false);
    CEntity* hidden = At("hidden", 3, false, false);
    // The texture is kept in a local so it outlives the drawing, as GiveTexturedTriangle needs.
    const auto texture = GiveTexturedTriangle(*shown->GetModel());
    GiveTexturedTriangle(*hidden->GetModel());
    hidden->SetVisible(false);
    // Global visibility is recomputed before the update, so the render skips the hidden entity.
    hidden->UpdateGlobalVisibility();
    Manager().Update();
    device.BeginScene();
    Manager().Render(&device);
    device.EndScene();
    // The shown model recorded its state block and drew with its global matrix.
    EXPECT_NE(shown->GetModel()->GetStateBlock(), 0u);
    EXPECT_EQ(hidden->GetModel()->GetStateBlock(), 0u);
    // Row 3 holds the translation, so m[3][2] is the shown entity's z of 3.
    EXPECT_FLOAT_EQ(device.GetTransform(TS_WORLD).m[3][2], 3.0f);
    // A single draw shows the hidden model drew nothing.
    EXPECT_EQ(device.GetDrawCount(), 1);
    EXPECT_EQ(device.GetViolationCount(), 0);
    // The device is a local, so it is cleared before the test ends.
    CRenderServices::SetDevice(nullptr);
}
