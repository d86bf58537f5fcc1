/*
 * Exercises the hit manager singleton through a fixture that builds 10 x 10 pickable squares:
 * turning group names into masks and back, pairs of overlapping hit-group roots, mouse picking
 * ordered by depth, picking through hit-mask models with holes, and the barycentric
 * point-in-triangle helper. Each test creates its entities, runs Manager().Update() (twice where
 * boxes must exist before the mouse picks), and then reads the hit lists or the topmost hit.
 */
#include <memory>

#include "engine/entity/EntityMath.h"
#include "engine/model/CModel.h"
#include "tests/engine/entity/EntityTestWorld.h"
#include "tests/engine/entity/HitMaskFiles.h"

namespace
{
// Group bits for the "Mouse" and "Hitable" names; an all-ones mask formats as just these two
// names, so its round trip gives only their union.
constexpr uint32_t kMouse = 0x10000;
constexpr uint32_t kHitable = 0x10000000;

// An entity class with a 2D hit-mask model, as the game's classes carry.
class CMaskedEntity : public CEntity
{
public:
    // Stays null until a test assigns m_mask; the other picking tests leave it null and still get
    // hits on the squares' boxes.
    const CModel* Get2DHitMaskModel() const override { return m_mask.get(); }
    std::unique_ptr<CModel> m_mask;
};

}


class HitManager : public EntityWorld
{
protected:
    // Holes are (column, row) cells of the mask, and uvShift is passed through to the file
    // builder; a null model fails the expectation but is still returned.
    std::unique_ptr<CModel> MakeMask(const std::vector<std::pair<int, int>>& holes, float uvShift = 0.0f)
    {
        std::unique_ptr<CModel> mask = m_files.MakeMask(holes, uvShift);
        EXPECT_TRUE(mask != nullptr);
        return mask;
    }
    HitMaskFiles m_files;
    // A 10 x 10 pickable square at (x, y) with world z.
    CMaskedEntity* Square(const std::string& name, float x, float y, float z, uint32_t groups = kMouse)
    {
        auto* e = new CMaskedEntity();
        e->SetName(name);
        e->SetHitGroupMask(groups);
        // A unit local box that the matrix scales by 10 and then moves, so the world box runs from
        // (x, y) to (x + 10, y + 10) at depth z; for example, "far" covers 100..110, which
        // contains the mouse at 105.
        e->SetLocalBB(Box(0, 0, 0, 1, 1, 0));
        e->SetMatrix(AffineMultiply(MatrixScaling(10, 10, 1), MatrixTranslation(x, y, z)));
        return e;
    }
    CEntity* Topmost() { return gaHitManager::Instance().GetTopmostMouseHit(); }
};

TEST_F(HitManager, GroupNames)
{
    gaHitManager& hits = gaHitManager::Instance();
    // Names match in any letter case and split on ';' or ','. A leading space or an empty segment
    // logs one error without losing the good names, an empty string is 0 with no error, and "All"
    // sets every bit.
    const struct { const char* text; uint32_t mask; int errors; } cases[] = {
        {"mouse", kMouse, 0},          {"MOUSE", kMouse, 0},
        {" Hitable", 0, 1},            {"Mouse;Hitable", kMouse | kHitable, 0},
        {"Mouse,Hitable", kMouse | kHitable, 0}, {"Mouse,", kMouse, 1},
        {"", 0, 0},                    {"Mouse,,All", 0xFFFFFFFF, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared on each pass so that the error count belongs to this case alone.
        m_log.Clear();
        EXPECT_EQ(hits.HitGroupNamesToMask(c.text), c.mask);
        EXPECT_EQ(m_log.Count("Error: Wrong Hit Group name met"), c.errors);
    }
    // Only the two known names are written for an all-ones mask.
    EXPECT_EQ(hits.HitGroupMaskToNames(0xFFFFFFFF), "Mouse,Hitable");
    EXPECT_EQ(hits.HitGroupNamesToMask(hits.HitGroupMaskToNames(0xFFFFFFFF)), kMouse | kHitable);
    EXPECT_EQ(hits.HitGroupMaskToNames(0), "");
}

TEST_F(HitManager, PairsOfOverlappingRootsAndTheirSubtrees)
{
    CEntity* a = Square("a", 0, 0, 0, kHitable);
    a->SetHitsWithMask(kHitable);
    Square("touching", 10, 0, 0, kHitable);   // shares an edge with a
    CEntity* mouseOnly = Square("mouse only", 0, 0, 0, kMouse);
    mouseOnly->SetHitsWithMask(kHitable);
    CEntity* childOfMouseOnly = Square("child", 0, 0, 0, kMouse);
    mouseOnly->AddChild(childOfMouseOnly);
    childOfMouseOnly->SetParentRelativeTransform(false);
    CEntity* underA = Make("under a", a);
    underA->SetHitGroupMask(kMouse);
    underA->SetHitsWithMask(kHitable);
    underA->SetParentRelativeTransform(false);
    underA->SetLocalBB(Box(12, 0, 0, 13, 1, 0));
    // A single update is enough for the pair list, which needs no mouse.
    Manager().Update();

    std::vector<std::pair<std::string, std::string>> pairs;
    for (const enHitManager::tHit& hit : gaHitManager::Instance().GetHits()) {
        pairs.emplace_back(hit.pFirst->GetName(), hit.pSecond->GetName());
    }
    // The mouse-only root starts no pair; a child below a qualifying root is
    // tested whatever its mask.
    const std::vector<std::pair<std::string, std::string>> expected = {{"a", "touching"}, {"under a", "touching"}};
    EXPECT_EQ(pairs, expected);
    // The first pair's x is 10, where the right edge of a meets the left edge of "touching".
    EXPECT_FLOAT_EQ(gaHitManager::Instance().GetHits()[0].x, 10.0f);
}

TEST_F(HitManager, PickingListsTopmostFirst)
{
    SetMouse(105, 105);
    CEntity* far = Square("far", 100, 100, 5);
    CEntity* near = Square("near", 100, 100, 2);
    CEntity* sameAsNear = Square("same z later", 100, 100, 2);
    Square("elsewhere", 300, 300, 0);
    Manager().Update();   // they join and get their world boxes
    Manager().Update();   // the mouse picks among the boxes as drawn
    const std::vector<enHitManager::tHit>& hits = gaHitManager::Instance().GetMouseHits();
    // "elsewhere" covers 300..310 and is not under the cursor, so three hits remain.
    ASSERT_EQ(hits.size(), 3u);
    // Lower z is nearer and comes first; the two squares at z 2 keep their creation order.
    EXPECT_EQ(hits[0].pFirst, near);
    EXPECT_EQ(hits[1].pFirst, sameAsNear);
    EXPECT_EQ(hits[2].pFirst, far);
    EXPECT_FLOAT_EQ(hits[2].z, 5.0f);
    EXPECT_TRUE(m_log.Contains("3 mouse hit(s) found. Topmost is \"near\"."));

    // With the third argument false, the topmost is cleared, just as it is when the mouse is
    // removed below.
    SetMouse(105, 105, false);
    Manager().Update();
    EXPECT_EQ(Topmost(), nullptr);
    RemoveMouse();
    Manager().Update();
    EXPECT_EQ(Topmost(), nullptr);
}

TEST_F(HitManager, NothingIsPickedAmongFewerThanTwoOrOnAFlatRectangle)
{
    SetMouse(105, 105);
    CEntity* only = Square("only", 100, 100, 0);
    Manager().Update();
    // A lone hitable entity is never picked.
    EXPECT_EQ(Topmost(), nullptr);
    CEntity* line = Square("line", 100, 100, -1);
    // The flat box makes a second entity, which lets picking run, but it is not picked itself, so
    // "only" becomes topmost.
    line->SetLocalBB(Box(0, 0, 0, 1, 0, 0));   // no area in x-y
    Manager().Update();
    EXPECT_EQ(Topmost(), only);
}

// A 4x4 mask with holes decides between two stacked squares.
TEST_F(HitManager, PickingThroughAHitMaskWithHoles)
{
    // Each uv shift builds fresh masks and must give the same four answers.
    for (const float shift : {0.0f, 1.0f, -1.0f}) {
        SCOPED_TRACE(shift);
        Manager().DeleteAllEntities();
        CMaskedEntity* below = Square("below", 100, 100, 5);
        below->m_mask = MakeMask({}, shift);
        CMaskedEntity* above = Square("above", 100, 100, 1);
        above->m_mask = MakeMask({{1, 1}, {3, 3}}, shift);
        // Each mask cell is 10 / 4 = 2.5 units wide. The column counts from x = 100, and the row
        // counts down from y = 110: for 103.75, 106.25, the column is floor(3.75 / 2.5) = 1 and
        // the row is floor((110 - 106.25) / 2.5) = 1.
        const struct { float x, y; const CEntity* topmost; } clicks[] = {
            {103.75f, 106.25f, below},   // column 1, row 1: a hole in the upper square
            {101.25f, 101.25f, above},   // column 0, row 3: set
            {108.75f, 101.25f, below},   // column 3, row 3: a hole
            {108.75f, 108.75f, above},   // column 3, row 0: set
        };
        // The squares join before the first click, so each click's update can pick among them.
        Manager().Update();
        for (const auto& click : clicks) {
            SCOPED_TRACE(click.x);
            SCOPED_TRACE(click.y);
            SetMouse(click.x, click.y);
            Manager().Update();
            EXPECT_EQ(Topmost(), click.topmost);
        }
    }
}

TEST_F(HitManager, HitMaskFailuresCountAsHits)
{
    CModel noMesh;
    // A model with no mesh to test against counts as a hit.
    EXPECT_TRUE(gaHitManager::HitTest2DPointAgainstHitMask(CVector3(0.5f, 0.5f, 0), noMesh));
    std::unique_ptr<CModel> outside = MakeMask({});
    // A point at u = 2 lies off the mask and is a miss.
    EXPECT_FALSE(gaHitManager::HitTest2DPointAgainstHitMask(CVector3(2.0f, 0.5f, 0), *outside));
}

TEST_F(HitManager, BarycentricWeights)
{
    // Filled with -7 so that writes by the call can be seen.
    float w[3] = {-7, -7, -7};
    const CVector3 t0(0, 0, 0), t1(1, 0, 0), t2(0, 1, 0);
    ASSERT_TRUE(IsPointInTriangle2D(CVector3(0.25f, 0.25f, 0), w, t0, t1, t2));
    // For (u, v) = (0.25, 0.25) the weights are 1 - u - v = 0.5, u = 0.25 and v = 0.25.
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 0.25f);
    EXPECT_FLOAT_EQ(w[2], 0.25f);
    // The call returns true for this point as well; being outside shows only as a negative weight,
    // here 1 - 2 - 2 = -3.
    ASSERT_TRUE(IsPointInTriangle2D(CVector3(2, 2, 0), w, t0, t1, t2));
    EXPECT_LT(w[0], 0.0f);
    float untouched[3] = {9, 9, 9};
    // A triangle with two equal corners makes the call return false and leaves the weights
    // unwritten.
    EXPECT_FALSE(IsPointInTriangle2D(CVector3(0, 0, 0), untouched, t0, t0, t1));
    EXPECT_EQ(untouched[0], 9.0f);
}
