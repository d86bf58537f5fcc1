// The maps as a player uses them, by replayed mouse and keys: a walk
// uncovers clouds on the full map and on the mini map; the HUD's button
// shows every inhabitant and the story objects, the place names clear of
// them; a click on an inhabitant's marker closes the map and sends the hero
// to her, far from the meadow, where both maps then show the land under him;
// Continue brings back the same clouds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Source/Windows/CAIMapWindow.h"
#include "Source/Windows/CAIMiniMap.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/base/AffineMath.h"
#include "engine/font/CD3DFont.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/Menus.h"
#include "tests/support/CTempFolder.h"

namespace fs = std::filesystem;

namespace {

const char* const kInhabitants[] = {"Tobin", "Mara", "Gorm", "Bran", "Elder"};

struct tClouds
{
    int32_t     visible = -1, total = -1;
    std::string list;
};

tClouds Clouds(const char* map)
{
    const std::string branch = std::string("Game\\") + map + "\\Clouds\\";
    const CBroker&    broker = CBroker::Instance();
    tClouds           clouds;
    clouds.visible = broker.GetIntSubParameterRet(branch + "iNumVisibleClouds", -1);
    clouds.total   = broker.GetIntSubParameterRet(branch + "iNumCloudsTotal", -1);
    static const std::string none;
    clouds.list = broker.GetStringSubParameterRet(branch + "VisibleClouds", none);
    return clouds;
}

const CEntity* Layer(const CAIMapFunctionality* map, const char* layer)
{
    return map && map->GetOwner() ? map->GetOwner()->GetChildByName(layer) : nullptr;
}

// Every inhabitant has a shown marker on that map.
bool AllMarked(const CAIMapFunctionality* map)
{
    const CEntity* markers = Layer(map, "Markers Layer");
    for (const char* who : kInhabitants) {
        const CEntity* marker = markers ? markers->GetChildByName(who) : nullptr;
        if (!marker || !marker->IsVisibleGlobal()) {
            return false;
        }
    }
    return true;
}

// The icon of a story object on that map.
const CEntity* Icon(const CAIMapFunctionality* map, const char* object)
{
    const CEntity* icons = Layer(map, "SObjects Layer");
    return icons ? icons->GetChildByName(object) : nullptr;
}

// A box on the screen: left, top, right, bottom.
struct tScreenBox
{
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;

    void Add(float x, float y)
    {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
    bool Meets(const tScreenBox& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// Where a place name's text lies on the screen, centred on its point as the
// map writes it.
tScreenBox TextBox(const CEntity& label)
{
    tScreenBox     box;
    CD3DFont*      font = label.GetTextLabelFont();
    const CMatrix& g    = label.GetGlobalMatrix();
    if (font) {
        const CVector2 extent = font->MeasureTextScaled(label.GetText().c_str(), 1.0f, 1.0f);
        box.Add(g.m[3][0] - extent.x * 0.5f, g.m[3][1] - extent.y * 0.5f);
        box.Add(g.m[3][0] + extent.x * 0.5f, g.m[3][1] + extent.y * 0.5f);
    }
    return box;
}

// Where a marker's or an icon's picture lies on the screen: its mesh
// through its entity's transform.
tScreenBox PictureBox(const CEntity& picture)
{
    tScreenBox         box;
    const CModel*      model = picture.GetModel();
    const CCustomD3DMesh* mesh = model ? model->GetCustomMesh() : nullptr;
    if (mesh) {
        for (const tCustomVertex& v : mesh->vertices) {
            const CVector3 p = TransformPointAffine(CVector3(v.x, v.y, v.z), picture.GetGlobalMatrix());
            box.Add(p.x, p.y);
        }
    } else {
        const CBox& b = picture.GetWorldBB();
        box.Add(b.vMin.x, b.vMin.y);
        box.Add(b.vMax.x, b.vMax.y);
    }
    return box;
}

// The place names of the full map that meet a marker's or an icon's picture
// (the hero's marker aside: it walks over them all), as "name / picture".
std::vector<std::string> NamesUnderPictures(const CAIMapWindow* map)
{
    std::vector<std::string> covered;
    const CEntity* names = map && map->GetOwner() ? map->GetOwner()->GetChildByName("Locations Names") : nullptr;
    if (!names) {
        return {"no place names"};
    }
    for (const CEntity* name = names->GetFirstChild(); name; name = name->GetNext()) {
        if (!name->IsTextLabel() || !name->IsVisibleGlobal()) {
            continue;
        }
        const tScreenBox text = TextBox(*name);
        for (const char* layer : {"Markers Layer", "SObjects Layer"}) {
            const CEntity* pictures = Layer(map, layer);
            for (const CEntity* p = pictures ? pictures->GetFirstChild() : nullptr; p; p = p->GetNext()) {
                if (p->GetName() != "Hero" && p->GetModel() && p->IsVisibleGlobal() && text.Meets(PictureBox(*p))) {
                    covered.push_back(name->GetName() + " / " + p->GetName());
                }
            }
        }
    }
    return covered;
}

bool MapShown()
{
    const CAIMapWindow* map = CAIMapWindow::GetLiveInstance();
    return map && map->GetState() == Shown;
}

bool MapHidden()
{
    const CAIMapWindow* map = CAIMapWindow::GetLiveInstance();
    return map && map->GetState() == Hidden;
}

float DistanceTo(const char* entityName)
{
    const CEntity* entity = Entity(entityName);
    if (!entity) {
        return 1e9f;
    }
    const CVector2 hero = CPlayer::Hero();
    return std::hypot(hero.x - entity->GetMatrix().m[3][0], hero.y - entity->GetMatrix().m[3][1]);
}

// The clouds of that map whose square holds the hero's marker: all of them,
// and those still drawn there.
struct tCloudsOverHero
{
    int iUnder = 0, iShown = 0;
};

// A layer's child's place on its map (x, y in the map's own frame).
CVector2 OnMap(const CEntity& layer, const CEntity& child)
{
    const CMatrix& l = layer.GetMatrix();
    const CMatrix& c = child.GetMatrix();
    return {l.m[3][0] + c.m[3][0], l.m[3][1] + c.m[3][1]};
}

tCloudsOverHero CloudsOverHero(const CAIMapFunctionality* map)
{
    const CEntity*  clouds  = Layer(map, "Clouds Layer");
    const CEntity*  markers = Layer(map, "Markers Layer");
    const CEntity*  hero    = markers ? markers->GetChildByName("Hero") : nullptr;
    tCloudsOverHero over;
    if (!clouds || !hero) {
        return over;
    }
    const CVector2 at = OnMap(*markers, *hero);
    for (const CEntity* cloud = clouds->GetFirstChild(); cloud; cloud = cloud->GetNext()) {
        if (!cloud->GetModel()) {
            continue;
        }
        const CBox&    box    = cloud->GetModel()->b3LocalBB;
        const CVector2 centre = OnMap(*clouds, *cloud);
        const CVector2 d(at.x - centre.x, at.y - centre.y);
        if (std::min(box.vMin.x, box.vMax.x) <= d.x && d.x <= std::max(box.vMin.x, box.vMax.x) &&
            std::min(box.vMin.y, box.vMax.y) <= d.y && d.y <= std::max(box.vMin.y, box.vMax.y)) {
            ++over.iUnder;
            over.iShown += cloud->IsVisible() ? 1 : 0;
        }
    }
    return over;
}

// The hero's marker stands on that map's land: clouds lie there, and every
// one of them has faded away.
bool LandUnderHeroUncovered(const CAIMapFunctionality* map)
{
    const tCloudsOverHero over = CloudsOverHero(map);
    return over.iUnder > 0 && over.iShown == 0;
}

// A step that takes both maps' clouds as they are at its moment.
void TakeClouds(CPlayer& player, const std::string& name, tClouds& full, tClouds& mini)
{
    player.Step(
        name, [](CPlayer&, int) {},
        [&full, &mini](CPlayer&) {
            full = Clouds("FullMap");
            mini = Clouds("MiniMap");
            return true;
        },
        1);
}

}  // namespace

TEST(E2EMapsInPlay, AWalkUncoversBothMapsWhichShowThePeopleAndLeadToThem)
{
    CTempFolder carried;
    tClouds     fullAtEnd, miniAtEnd;
    {
        CGameHarness game;
        CPlayer      player(game);
        player.DriveOnTheWindow(20000);
        tClouds fullAtStart, miniAtStart;
        StartNewGame(player);
        WaitFor(player, "the game under way", [](CPlayer&) { return HeroIdle() && Clouds("FullMap").total > 0; });
        TakeClouds(player, "the clouds at the start", fullAtStart, miniAtStart);
        WalkTo(player, "a walk west over the meadow", CVector2(-600.0f, -200.0f), 60.0f);
        WalkTo(player, "and back east past the hut", CVector2(300.0f, -250.0f), 60.0f);
        Wait(player, "the last check of the walk", 25);
        player.Expect("the walk uncovered the full map", [&](CPlayer&) {
            return Clouds("FullMap").visible <= fullAtStart.visible - 3;
        });
        player.Expect("and the mini map", [&](CPlayer&) {
            const tClouds now = Clouds("MiniMap");
            return miniAtStart.total > 0 && now.visible <= miniAtStart.visible - 3;
        });
        player.Expect("the mini map shows all five inhabitants",
                      [](CPlayer&) { return AllMarked(CAIMiniMap::GetLiveInstance()); });
        player.Step(
            "the HUD's Map", [](CPlayer& p, int t) {
                if (p.Idle() && t % 60 == 0) {
                    ClickControl(p, "HUD\\Map");
                }
            },
            [](CPlayer&) { return MapShown(); }, 600);
        Wait(player, "the map fades in", 30);
        player.Shot("maps-in-play-full-map.png");
        player.Expect("the full map shows all five inhabitants",
                      [](CPlayer&) { return AllMarked(CAIMapWindow::GetLiveInstance()); });
        player.Expect("every place name reads clear of the markers and icons", [](CPlayer&) {
            const std::vector<std::string> covered = NamesUnderPictures(CAIMapWindow::GetLiveInstance());
            if (!covered.empty()) {
                ADD_FAILURE() << ::testing::PrintToString(covered);
            }
            return covered.empty();
        });
        player.Expect("the apples have icons on both maps", [](CPlayer&) {
            for (const CAIMapFunctionality* map :
                 {static_cast<const CAIMapFunctionality*>(CAIMapWindow::GetLiveInstance()),
                  static_cast<const CAIMapFunctionality*>(CAIMiniMap::GetLiveInstance())}) {
                for (const char* apple : {"Apple1", "Apple2", "Apple3"}) {
                    const CEntity* icon = Icon(map, apple);
                    if (!icon || !icon->GetModel() || !icon->GetModel()->GetCustomMesh() ||
                        icon->GetModel()->GetCustomMesh()->vertices.empty()) {
                        return false;
                    }
                }
            }
            return true;
        });
        // Mara lives on the shore, far from here: her marker leads there.
        player.Step(
            "a click on Mara's marker",
            [](CPlayer& p, int t) {
                const CEntity* markers = Layer(CAIMapWindow::GetLiveInstance(), "Markers Layer");
                if (p.Idle() && t % 60 == 0 && markers) {
                    p.ClickOn(markers->GetChildByName("Mara"));
                }
            },
            [](CPlayer&) { return MapHidden(); }, 600);
        WaitFor(player, "the hero goes to Mara", [](CPlayer&) { return DistanceTo("Mara") < 150.0f && HeroIdle(); },
                4000);
        // Far from the meadow the land under him is uncovered: on the mini
        // map at once, on the full map once it has been opened long enough
        // for the clouds uncovered while it was closed to fade one by one.
        WaitFor(player, "the shore uncovered on the mini map",
                [](CPlayer&) { return LandUnderHeroUncovered(CAIMiniMap::GetLiveInstance()); }, 600);
        player.Step(
            "the HUD's Map again", [](CPlayer& p, int t) {
                if (p.Idle() && t % 60 == 0) {
                    ClickControl(p, "HUD\\Map");
                }
            },
            [](CPlayer&) { return MapShown(); }, 600);
        WaitFor(player, "the shore uncovered on the full map",
                [](CPlayer&) { return LandUnderHeroUncovered(CAIMapWindow::GetLiveInstance()); }, 900);
        player.Shot("maps-in-play-shore-uncovered.png");
        player.Step(
            "the map's Close", [](CPlayer& p, int t) {
                if (p.Idle() && t % 60 == 0) {
                    ClickControl(p, "Windows\\Map\\Close");
                }
            },
            [](CPlayer&) { return MapHidden(); }, 600);
        TakeClouds(player, "the clouds at the end", fullAtEnd, miniAtEnd);
        player.CloseWindow();
        ASSERT_EQ(game.Run({"/debuginfolevel", "2"}), 0);
        EXPECT_TRUE(player.Finished()) << "stopped at: " << player.FailedStep();
        EXPECT_FALSE(game.Log().Contains("Failed to create X-Model"));
        game.CopyUserFolderTo(carried.Path());
    }
    {
        CGameHarness game;
        game.CopyUserFolderFrom(carried.Path());
        CPlayer player(game);
        player.DriveOnTheWindow(8000);
        tClouds full, mini;
        ContinueSavedGame(player);
        TakeClouds(player, "the continued clouds", full, mini);
        player.CloseWindow();
        ASSERT_EQ(game.Run({"/debuginfolevel", "2"}), 0);
        EXPECT_TRUE(player.Finished()) << "stopped at: " << player.FailedStep();
        // The hero may uncover one more cloud where he stands; none comes back.
        EXPECT_LE(full.visible, fullAtEnd.visible);
        EXPECT_LE(mini.visible, miniAtEnd.visible);
        EXPECT_GE(full.visible, fullAtEnd.visible - 1);
        EXPECT_EQ(mini.total, miniAtEnd.total);
    }
}
