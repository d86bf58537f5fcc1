// The map layers (clouds, markers, objects layer), the map window (teleport
// mode, tooltips) and the mini map (tiles, scrolling, tRect).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Source/Informers/MovieMode.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Windows/CAIMapFunctionality.h"
#include "Source/Windows/CAIMapWindow.h"
#include "Source/Windows/CAIMiniMap.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/xml/BinaryXml.h"
#include "tests/Source/Scenario/ScenarioXml.h"
#include "tests/Source/Windows/GameWindowsWorld.h"

namespace {

const std::string kNone = "?";

// An upright quad, two units a side, with one material, normals and texture
// coordinates: what the objects layer can lay flat.
const char* const kQuadX =
    "xof 0303txt 0032\n"
    "Frame Q { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n"
    "Mesh QMesh {\n 4;\n -1.0;0.0;-1.0;,\n 1.0;0.0;-1.0;,\n 1.0;0.0;1.0;,\n -1.0;0.0;1.0;;\n"
    " 2;\n 3;0,2,1;,\n 3;0,3,2;;\n"
    " MeshNormals { 1; 0.0;-1.0;0.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
    " MeshMaterialList { 1; 2; 0, 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n"
    " MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }\n"
    "}\n}\n";
const char* const kEmptyX = "xof 0302txt 0032\n";

class MapWorld : public GameWindowsWorld
{
protected:
    MapWorld()
    {
        std::vector<std::unique_ptr<enXml>> files;
        auto add = [&files](const std::string& name) -> enXml& {
            files.push_back(EntityDescription(name));
            return *files.back();
        };
        add("Tobin");
        // Apple1 has only an ordinary Model element pointing at Quad.x, and the objects-layer test
        // expects the log line "does not use MapModel for the map." and still an icon, so a plain
        // Model is used when MapModel is absent.
        add("Apple1").AddChild(hashstring("Model"))->SetStringAttribute(hashstring("FileName"), "Quad.x");
        enXml& crate = add("Crate");
        // The crate has a MapModel but sets bVisibleOnTheMap to false, and the objects-layer test
        // expects no icon for it.
        crate.SetStringSubParameter(hashstring("bVisibleOnTheMap"), "false");
        crate.AddChild(hashstring("MapModel"))->SetStringAttribute(hashstring("FileName"), "Quad.x");
        add("Stone");   // no model element at all
        // Empty.x holds only the X header with no frame or mesh, so the icon built from it is
        // expected to have an empty custom mesh.
        add("Hollow").AddChild(hashstring("MapModel"))->SetStringAttribute(hashstring("FileName"), "Empty.x");
        add("Map Blinker Hero").SetStringAttribute(hashstring("Name"), "Blinker");
        add("Map Blinker NPC").SetStringAttribute(hashstring("Name"), "Blinker");
        // The icon references Icon.xml while Models/Icon.lbm is written, the same .xml-to-.lbm
        // pairing that StartTopic uses for Globals and the topic.
        enXml& icon = add("SObject Map Icon");
        icon.AddChild(hashstring("Model"))->SetStringAttribute(hashstring("FileName"), "Icon.xml");
        std::vector<std::pair<std::string, const enXml*>> index;
        for (const auto& file : files) {
            // Each description is indexed under its own Name attribute, or under "?" when it has
            // none.
            index.emplace_back(file->GetStringAttributeRet(hashstring("Name"), kNone), file.get());
        }
        // Positions 5 and 6 are the two blinkers in the order they were added above, so adding a
        // description before them shifts these indices.
        index[5].first = "Map Blinker Hero";
        index[6].first = "Map Blinker NPC";
        Index(index);
        m_program.WriteFile("Models/Quad.x", kQuadX);
        m_program.WriteFile("Models/Empty.x", kEmptyX);
        enXml iconModel(hashstring("Model"));
        // The icon model asks for a custom mesh, which is what the objects-layer test later reads
        // from the built icon.
        iconModel.SetStringSubParameter(hashstring("bUseCustomMesh"), "true");
        Write("Models/Icon.lbm", iconModel);
        // Clears the broker tree so no Game\\Map parameter written during setup is seen by a test.
        CBroker::Instance().DeleteChildren();
    }
    // Teardown clears the running topic first, then destroys the entity manager, then empties the
    // broker, so the next test starts with no topic, entities or parameters.
    ~MapWorld() override
    {
        CScenarioTopic::Instance().ClearTopic(true);
        enEntityManager::DestroyInstance();
        CBroker::Instance().DeleteChildren();
    }

    // Serialises the element to binary XML and stores the bytes under the given path in the test
    // program's files.
    void Write(const std::string& relative, const enXml& root) const
    {
        std::vector<uint8_t> bytes;
        BinaryXmlWriteDocument(root, bytes);
        m_program.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
    }

    // Tobin at (50, 60), the apple at (125, -125), the crate, the stone, the
    // hollow one, and the tag "Pier" at (-125, 125); a graph that waits.
    void StartTopic(const std::vector<const char*>& objects = {"Apple1"})
    {
        enXml globals(hashstring("Globals"));
        globals.SetStringAttribute("sMapFile", "Levels\\Map.xml");
        // Finds or creates the named section so repeated calls share one list. It returns the new
        // Object element so a caller can add attributes, as the tag's sType below.
        auto addObject = [&globals](const char* section, const char* name, const CVector3& at) {
            enXml* list = globals.FindChild(hashstring(section));
            if (!list) {
                list = globals.AddChild(hashstring(section));
            }
            enXml* object = list->AddChild(hashstring("Object"));
            object->SetStringAttribute("sName", name);
            object->SetVector3Attribute("p3Origin", at);
            return object;
        };
        addObject("Characters", "Tobin", CVector3(50.0f, 60.0f, 0.0f));
        // Every requested scenario object is placed at the same point (125, -125), so in the
        // objects-layer tests all icons share one position.
        for (const char* name : objects) {
            addObject("ScenarioObjects", name, CVector3(125.0f, -125.0f, 0.0f));
        }
        addObject("Tags", "Pier", CVector3(-125.0f, 125.0f, 0.0f))->SetStringAttribute("sType", "Place");
        Write("Scenario/Globals.lbm", globals);
        enXml topic(hashstring("Topic"));
        topic.SetStringAttribute("sGlobalsFile", "Globals.xml");
        // The waiting graph keeps the topic running after StartTopic, which the mini map and
        // marker tests rely on.
        ScenarioXml::AddWaitingGraph(topic);
        Write("Scenario/Topic1.lbm", topic);
        CScenarioTopic& scenario = CScenarioTopic::Instance();
        // A failed ASSERT inside this void helper returns only from the helper, so the calling
        // test keeps running after a failed load.
        ASSERT_TRUE(scenario.LoadTopic(1, false));
        scenario.StartTopic();
    }

    // The player character is created on the first call only; later calls move the same instance.
    void Hero(const CVector2& at)
    {
        if (!m_hero) {
            m_hero = std::make_unique<CAIPlayerCharacter>();
        }
        m_hero->SetPosition(at);
    }

    // A map entity with a clouds layer of square clouds (box -10..10) at
    // the given places, and a markers layer with the named markers.
    CEntity* MapEntity(const std::vector<CVector2>& clouds, const std::vector<const char*>& markers = {"Hero"})
    {
        // Each cloud's box spans 10 either side of its centre, so a cloud at (20, 0) covers x from
        // 10 to 30. Its place in the layer is the index used in the VisibleClouds and CloudsToHide
        // lists.
        CEntity* map    = MakeEntity("Map");
        CEntity* layer  = ::ControlsWorld::AddChild(map, "Clouds Layer");
        for (const CVector2& at : clouds) {
            CEntity* cloud = new CEntity();
            auto*    model = new CModel();
            model->b3LocalBB.vMin = CVector3(-10.0f, -10.0f, 0.0f);
            model->b3LocalBB.vMax = CVector3(10.0f, 10.0f, 0.0f);
            cloud->SetModel(model);
            // Row 3 of the matrix holds the translation, so these two lines set the cloud's
            // centre.
            cloud->Matrix().m[3][0] = at.x;
            cloud->Matrix().m[3][1] = at.y;
            layer->AddChild(cloud);
        }
        CEntity* markerLayer = ::ControlsWorld::AddChild(map, "Markers Layer");
        for (const char* name : markers) {
            ::ControlsWorld::AddChild(markerLayer, name);
        }
        return map;
    }
    // The single Tick is what fills the Game\\Map\\Clouds parameters. With three clouds,
    // VisibleClouds reads "0,1,2" straight after; with none, the counts read 0 and the lists are
    // empty.
    CAIMapFunctionality* Map(CEntity* entity, std::vector<std::pair<const char*, std::string>> keys = {})
    {
        auto* map = new CAIMapFunctionality(*MakeElement(keys));
        entity->AppendSuffixAI(map);
        map->Tick();
        return map;
    }
    // Returns "?" when the parameter is absent, so an unwritten list can be told apart from an
    // empty one.
    static std::string Clouds(const char* leaf)
    {
        return CBroker::Instance().GetStringSubParameterRet(std::string("Game\\Map\\Clouds\\") + leaf, s_none);
    }
    // -5 marks an absent count, distinct from a written zero.
    static int32_t VisibleCount()
    {
        return CBroker::Instance().GetIntSubParameterRet("Game\\Map\\Clouds\\iNumVisibleClouds", -5);
    }
    // The uncover check runs on every 20th counted call, so any 20 consecutive counted calls
    // contain exactly one check, whatever the counter's phase.
    static void RunUncoverCheck(CAIMapFunctionality* map)
    {
        for (int i = 0; i < 20; ++i) {
            map->UpdateClouds();
        }
    }

    std::unique_ptr<CAIPlayerCharacter> m_hero;
    static inline const std::string s_none = "?";
};

// A map entity with no layers at all writes zero counts and empty lists, and a later uncover check
// leaves them empty.
TEST_F(MapWorld, WithoutCloudsTheStateIsEmptyAndNeverWritten)
{
    CEntity* entity = MakeEntity("Map");
    CAIMapFunctionality* map = Map(entity);
    EXPECT_EQ(VisibleCount(), 0);
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\Map\\Clouds\\iNumCloudsTotal", -5), 0);
    EXPECT_EQ(Clouds("VisibleClouds"), "");
    EXPECT_EQ(Clouds("CloudsToHide"), "");
    RunUncoverCheck(map);
    EXPECT_EQ(Clouds("CloudsToHide"), "");
    EXPECT_TRUE(map->IsMarkerVisible(hashstring("Nobody")) == false);
}

// Markers are placed at a tenth of world coordinates, so the hero at world (100, 0) is at map x
// 10. Cloud 0 covers -10..10 and cloud 2 covers 10..30, so both edges hold the hero. Cloud 1
// covers 90..110 and stays visible. The hidden clouds are written in list order, "0,2".
TEST_F(MapWorld, TheHeroUncoversCloudsOnTheirInclusiveEdgesInListOrder)
{
    StartTopic();
    // The hero at map (10, 0) lies on the right edge of cloud 0 and on the
    // left edge of cloud 2; cloud 1 is far away.
    Hero(CVector2(100.0f, 0.0f));
    CAIMapFunctionality* map = Map(MapEntity({{0.0f, 0.0f}, {100.0f, 0.0f}, {20.0f, 0.0f}}));
    EXPECT_EQ(Clouds("VisibleClouds"), "0,1,2");
    // Updates the hero's map position; the uncover checks that follow read it.
    map->UpdateMarkers(true);
    EXPECT_EQ(map->GetHeroMapPosition().x, 10.0f);
    for (int i = 0; i < 19; ++i) {
        map->UpdateClouds();
    }
    EXPECT_EQ(Clouds("VisibleClouds"), "0,1,2") << "the check runs every 20th call";
    map->UpdateClouds();
    EXPECT_EQ(Clouds("VisibleClouds"), "1");
    EXPECT_EQ(Clouds("CloudsToHide"), "0,2");
    EXPECT_EQ(VisibleCount(), 1);
}

TEST_F(MapWorld, BadSavedIndicesAreDroppedOnlyWithAnUncovering)
{
    StartTopic();
    Hero(CVector2(0.0f, 0.0f));
    CAIMapFunctionality* map = Map(MapEntity({{0.0f, 0.0f}, {100.0f, 0.0f}}));
    CBroker& broker = CBroker::Instance();
    // Cloud 0 under the hero is not in this list, so nothing is uncovered and the malformed list
    // is left as it was.
    broker.SetStringSubParameter("Game\\Map\\Clouds\\VisibleClouds", "9,x,1,-3");
    map->UpdateMarkers(true);
    RunUncoverCheck(map);
    EXPECT_EQ(Clouds("VisibleClouds"), "9,x,1,-3") << "nothing uncovered: nothing written";

    // Now cloud 0 is listed and under the hero. The rewritten list keeps only the valid indices
    // still covered, "1", and drops 9 and x.
    broker.SetStringSubParameter("Game\\Map\\Clouds\\VisibleClouds", "9,x,0,1");
    RunUncoverCheck(map);
    EXPECT_EQ(Clouds("VisibleClouds"), "1");
    EXPECT_EQ(Clouds("CloudsToHide"), "0");
    EXPECT_EQ(VisibleCount(), 1);
}

TEST_F(MapWorld, MovieModeHoldsTheUncoverRhythm)
{
    StartTopic();
    Hero(CVector2(0.0f, 0.0f));
    CAIMapFunctionality* map = Map(MapEntity({{0.0f, 0.0f}}));
    map->UpdateMarkers(true);
    // Ten counted calls before movie mode. The thirty calls inside it neither uncover nor advance
    // the counter, so nine more afterwards reach 19, and the next call is the 20th.
    for (int i = 0; i < 10; ++i) {
        map->UpdateClouds();
    }
    EnterMovieMode();
    for (int i = 0; i < 30; ++i) {
        map->UpdateClouds();
    }
    EXPECT_EQ(Clouds("VisibleClouds"), "0") << "never under the hero in movie mode";
    LeaveMovieMode();
    for (int i = 0; i < 9; ++i) {
        map->UpdateClouds();
    }
    EXPECT_EQ(Clouds("VisibleClouds"), "0");
    map->UpdateClouds();
    EXPECT_EQ(Clouds("VisibleClouds"), "") << "the 20th counted call";

    CEntity* traced = MapEntity({{0.0f, 0.0f}});
    // Empties the first map's cloud parameters, so the CloudsToHide read at the end can only come
    // from the second map.
    CBroker::Instance().DeleteChildren();
    // With bEnableTraceInTheMovieMode set, the uncover check does run in movie mode and moves
    // cloud 0 to the fade list.
    CAIMapFunctionality* tracing = Map(traced, {{"bEnableTraceInTheMovieMode", "true"}});
    tracing->UpdateMarkers(true);
    EnterMovieMode();
    RunUncoverCheck(tracing);
    LeaveMovieMode();
    EXPECT_EQ(Clouds("CloudsToHide"), "0");
}

TEST_F(MapWorld, CloudsFadeInTheirHideTimeOneStartPerCall)
{
    CEntity* entity = MapEntity({{0.0f, 0.0f}, {50.0f, 0.0f}});
    CAIMapFunctionality* map = Map(entity);
    // Calling with true starts the first listed cloud, 1, and removes it from the saved list,
    // leaving "0"; calls with false only advance fades already running.
    CBroker::Instance().SetStringSubParameter("Game\\Map\\Clouds\\CloudsToHide", "1,0");
    const std::vector<CEntity*>& clouds = map->GetClouds();
    std::vector<uint32_t> alphas;
    map->AnimateHidingClouds(true);
    alphas.push_back(clouds[1]->GetAlpha());
    EXPECT_EQ(Clouds("CloudsToHide"), "0");
    for (int k = 2; k <= 10; ++k) {
        map->AnimateHidingClouds(false);
        alphas.push_back(clouds[1]->GetAlpha());
    }
    // Over the default ten steps, each expected alpha is 255 times the remaining fraction,
    // truncated: 255 × 0.9 = 229.5 gives 229, 255 × 0.7 = 178.5 gives 178. On the tenth step the
    // cloud is hidden and its alpha stays at 25.
    EXPECT_EQ(alphas, (std::vector<uint32_t>{229, 204, 178, 153, 127, 102, 76, 51, 25, 25}));
    EXPECT_FALSE(clouds[1]->IsVisible()) << "hidden on the 10th step";
    EXPECT_TRUE(clouds[0]->IsVisible()) << "waits for its own start";
    EXPECT_EQ(map->GetHidingCount(), 0u);

    const struct { const char* name; std::vector<std::pair<const char*, std::string>> keys; int ticks; } times[] = {
        {"absent", {}, 10}, {"half a second", {{"fCloudsHideTime", "0.5"}}, 30}, {"zero", {{"fCloudsHideTime", "0"}}, 0}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(Map(MakeEntity(), t.keys)->GetCloudHideTime(), t.ticks);
    }
}

TEST_F(MapWorld, ASavedFadeListNamingMissingCloudsStartsTheFirstRealOne)
{
    CAIMapFunctionality* map = Map(MapEntity({{0.0f, 0.0f}, {50.0f, 0.0f}}));
    // Entries that name no cloud (7, -1, x) are skipped and dropped until the first real index, 1,
    // starts; 12 lies after it and is dropped as well, leaving "0".
    CBroker::Instance().SetStringSubParameter("Game\\Map\\Clouds\\CloudsToHide", "7,-1,x,1,12,0");
    map->AnimateHidingClouds(true);
    EXPECT_EQ(map->GetHidingCount(), 1u);
    EXPECT_EQ(Clouds("CloudsToHide"), "0");
    EXPECT_EQ(map->GetClouds()[1]->GetAlpha(), 229u);
    // A list naming no real cloud is emptied without starting anything, while cloud 1's fade keeps
    // running.
    CBroker::Instance().SetStringSubParameter("Game\\Map\\Clouds\\CloudsToHide", "5");
    map->AnimateHidingClouds(true);
    EXPECT_EQ(Clouds("CloudsToHide"), "");
    EXPECT_EQ(map->GetHidingCount(), 1u);
}

TEST_F(MapWorld, RestoreShowsTheListedCloudsOnly)
{
    CAIMapFunctionality* map = Map(MapEntity({{0.0f, 0.0f}, {50.0f, 0.0f}, {100.0f, 0.0f}, {150.0f, 0.0f}}));
    CBroker& broker = CBroker::Instance();
    // The visible list here uses semicolons, and the test expects only cloud 2 of it shown; cloud
    // 1 is shown because it is in the fade list. Clouds named by neither list end hidden.
    broker.SetStringSubParameter("Game\\Map\\Clouds\\VisibleClouds", "2;x;0");
    broker.SetStringSubParameter("Game\\Map\\Clouds\\CloudsToHide", "1,,9");
    map->RestoreClouds();
    std::vector<bool> shown;
    for (const CEntity* cloud : map->GetClouds()) {
        shown.push_back(cloud->IsVisible());
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, false}));
}

TEST_F(MapWorld, MarkersRoundHalvesAwayAndFollowTheirObjects)
{
    StartTopic();
    Hero(CVector2(-125.0f, 125.0f));
    CEntity* entity = MapEntity({{-100.0f, 0.0f}}, {"Hero", "Apple1", "Pier", "Nobody"});
    CAIMapFunctionality* map = Map(entity);
    // Map positions round halves away from zero: the hero at world (-125, 125) gives (-12.5,
    // 12.5), which becomes (-13, 13). Apple1 at (125, -125) becomes (13, -13). The tag Pier is
    // placed but hidden, and Nobody, with no object, keeps (0, 0) and is hidden.
    map->UpdateMarkers(false);
    const CEntity* markers = entity->GetChildByName("Markers Layer");
    const struct { const char* name; float x, y; bool visible; } cases[] = {
        {"Hero", -13.0f, 13.0f, true},
        {"Apple1", 13.0f, -13.0f, true},
        {"Pier", -13.0f, 13.0f, false},   // a tag is placed but never shown
        {"Nobody", 0.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CEntity* marker = markers->GetChildByName(c.name);
        EXPECT_EQ(marker->GetMatrix().m[3][0], c.x);
        EXPECT_EQ(marker->GetMatrix().m[3][1], c.y);
        EXPECT_EQ(marker->IsVisible(), c.visible);
    }
    EXPECT_EQ(map->GetHeroMapPosition().y, 13.0f);
    EXPECT_TRUE(map->IsMarkerVisible(hashstring("Apple1"))) << "no cloud over it";
    EXPECT_FALSE(map->IsMarkerVisible(hashstring("Pier")));

    // Cloud 0 moved to (10, -10) covers x 0..20 and y -20..0, which holds Apple1's marker at (13,
    // -13). A marker is hidden only while the covering cloud is in VisibleClouds.
    CBroker::Instance().SetStringSubParameter("Game\\Map\\Clouds\\VisibleClouds", "0");
    CEntity* cloud = map->GetClouds()[0];
    cloud->Matrix().m[3][0] = 10.0f;
    cloud->Matrix().m[3][1] = -10.0f;
    EXPECT_FALSE(map->IsMarkerVisible(hashstring("Apple1"))) << "under a visible cloud";
    CBroker::Instance().SetStringSubParameter("Game\\Map\\Clouds\\VisibleClouds", "");
    EXPECT_TRUE(map->IsMarkerVisible(hashstring("Apple1")));
}

TEST_F(MapWorld, BlinkersAreReplacedAndRemoved)
{
    CEntity* entity = MapEntity({}, {"Hero", "Tobin"});
    CAIMapFunctionality* map = Map(entity);
    const CEntity* markers = entity->GetChildByName("Markers Layer");
    map->BlinkMarker(hashstring("Hero"));
    // Blinking the same marker twice leaves one blinker child, and an unknown marker name adds
    // nothing.
    map->BlinkMarker(hashstring("Hero"));
    map->BlinkMarker(hashstring("Tobin"));
    map->BlinkMarker(hashstring("Nobody"));
    EXPECT_EQ(markers->GetChildByName("Hero")->GetChildCount(), 1);
    EXPECT_EQ(markers->GetChildByName("Tobin")->GetChildCount(), 1);
    // The blinker sits 0.001 above its marker along z.
    EXPECT_EQ(markers->GetChildByName("Hero")->GetFirstChild()->GetMatrix().m[3][2], 0.001f);
    map->RemoveBlinkers();
    EXPECT_EQ(markers->GetChildByName("Hero")->GetChildCount(), 0);
    EXPECT_EQ(markers->GetChildByName("Tobin")->GetChildCount(), 0);
}

TEST_F(MapWorld, TheObjectsLayerTakesTheMapModelOrFallsBack)
{
    // All four objects stand at (125, -125); Ghost has no description, the crate is kept off the
    // map and the stone has no model element.
    StartTopic({"Apple1", "Crate", "Stone", "Ghost"});
    CEntity* entity = MakeEntity("Map");
    CEntity* layer  = ::ControlsWorld::AddChild(entity, "SObjects Layer");
    CAIMapFunctionality* map = Map(entity, {{"fMapScale", "0.1"}});
    m_log.Clear();
    ASSERT_TRUE(map->RebuildObjectsLayer());
    EXPECT_TRUE(m_log.Contains("does not use MapModel for the map."));
    EXPECT_TRUE(m_log.Contains("Failed to obtain object model from the entity xml "));
    ASSERT_EQ(layer->GetChildCount(), 1) << "the crate is kept off the map, the stone has no model";
    const CEntity* icon = layer->GetFirstChild();
    EXPECT_EQ(icon->GetName(), "Apple1");
    // The icon is 125 × 0.1 = 12.5 and is not rounded, unlike markers, and its matrix scale equals
    // fMapScale.
    EXPECT_EQ(icon->GetMatrix().m[3][0], 12.5f) << "icons are not rounded";
    EXPECT_EQ(icon->GetMatrix().m[3][1], -12.5f);
    EXPECT_FLOAT_EQ(icon->GetMatrix().m[0][0], 0.1f);
    const CCustomD3DMesh* mesh = icon->GetModel()->GetCustomMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertices.size(), 4u);
    // Upright (height along z) laid flat (height along y).
    EXPECT_NEAR(mesh->vertices[2].y, -1.0f, 1e-6f);
    EXPECT_NEAR(mesh->vertices[2].z, 0.0f, 1e-6f);
    EXPECT_EQ(mesh->indices.size(), 6u);

    // A rebuild starts over.
    ASSERT_TRUE(map->RebuildObjectsLayer());
    EXPECT_EQ(layer->GetChildCount(), 1);
    // RefreshObjectsLayer copies the object entity's visibility onto its icon.
    CScenarioTopic::Instance().GetObjectEntity(hashstring("Apple1"), false)->SetVisible(false);
    map->RefreshObjectsLayer();
    EXPECT_FALSE(layer->GetFirstChild()->IsVisible());
    EXPECT_FALSE(CAIMiniMap::UpdateObjectsLayer(true)) << "no mini map";
}

TEST_F(MapWorld, AModelWithoutAMeshGivesAnEmptyIconAndTheRestGoOn)
{
    StartTopic({"Hollow", "Apple1"});
    CEntity* entity = MakeEntity("Map");
    CEntity* layer  = ::ControlsWorld::AddChild(entity, "SObjects Layer");
    CAIMapFunctionality* map = Map(entity);
    m_log.Clear();
    ASSERT_TRUE(map->RebuildObjectsLayer());
    // Icons keep the scenario's object order, and the hollow model's empty mesh does not stop
    // Apple1 from being built.
    ASSERT_EQ(layer->GetChildCount(), 2);
    EXPECT_EQ(layer->GetFirstChild()->GetName(), "Hollow");
    EXPECT_TRUE(layer->GetFirstChild()->GetModel()->GetCustomMesh()->vertices.empty());
    EXPECT_EQ(layer->GetLastChild()->GetName(), "Apple1");
    EXPECT_FALSE(Map(MakeEntity())->RebuildObjectsLayer()) << "no layer";
}

// ---- the map window ----

class MapWindowWorld : public MapWorld
{
protected:
    CAIMapWindow* MakeMapWindow(CEntity* entity)
    {
        // The entity starts hidden, so the window's first OpenWindow goes through its show path.
        entity->SetVisible(false);
        auto* window = new CAIMapWindow(*MakeElement({{"sID", "Windows\\Map"}, {"dwLocationsNamesAlpha", "50"}}));
        entity->AppendSuffixAI(window);
        CEntity* teleports = ::ControlsWorld::AddChild(entity, "Teleports Layer");
        // Map\\Nowhere names no scenario object or tag, and the teleport test expects only the
        // Apple1 and Pier buttons to be listed.
        for (const char* id : {"Map\\Apple1", "Map\\Pier", "Map\\Nowhere"}) {
            CEntity* button = ::ControlsWorld::AddChild(teleports, id);
            button->AppendSuffixAI(new CAIStatic(*MakeElement({{"sID", id}})));
        }
        ::ControlsWorld::AddChild(entity, "Locations Names");
        return window;
    }
    static void Press(const std::string& id)
    {
        PostButtonPressed(id);
    }
    // Formats every posted message to text so tests can search for one by its printed form.
    std::vector<std::string> PostedTexts()
    {
        std::vector<std::string> texts;
        for (const tMessage& message : Posted()) {
            texts.push_back(CMessagesBroker::FormatMessage(message));
        }
        return texts;
    }
};

TEST_F(MapWindowWorld, TeleportButtonsShowOnlyForTheMagicAndPostItsStart)
{
    StartTopic();
    Hero(CVector2(0.0f, 0.0f));
    CEntity*      entity = MapEntity({});
    CAIMapWindow* window = MakeMapWindow(entity);
    CEntity*      layer  = entity->GetChildByName("Teleports Layer");
    CWindowsManager& registry = CWindowsManager::Instance();

    // Opened without teleport mode, the teleport layer stays hidden and the hero's marker gets a
    // blinker.
    ASSERT_TRUE(registry.OpenWindow(hashstring("Windows\\Map"), std::string()));
    Tick();
    Tick();
    EXPECT_FALSE(layer->IsVisible()) << "opened normally";
    EXPECT_EQ(entity->GetChildByName("Markers Layer")->GetChildByName("Hero")->GetChildCount(), 1) << "blinks";
    registry.CloseWindow(hashstring("Windows\\Map"));
    // Fifteen ticks are enough for the close to reach Hidden, which the next open starts from.
    for (int i = 0; i < 15; ++i) {
        Tick();
    }
    ASSERT_EQ(window->GetState(), Hidden);

    CBroker::Instance().SetBoolSubParameter("Game\\FullMap\\bTeleportsModeActive", true);
    ASSERT_TRUE(registry.OpenWindow(hashstring("Windows\\Map"), std::string()));
    for (int i = 0; i < 15; ++i) {
        Tick();
    }
    ASSERT_EQ(window->GetState(), Shown);
    EXPECT_TRUE(layer->IsVisible());
    EXPECT_EQ(window->GetTeleportButtons(), (std::vector<hashstring>{hashstring("Map\\Apple1"), hashstring("Map\\Pier")}));
    // Teleport buttons use the same unrounded placement as icons: 125 × 0.1 = 12.5.
    EXPECT_EQ(layer->GetChildByName("Map\\Apple1")->GetMatrix().m[3][0], 12.5f);
    EXPECT_EQ(entity->GetChildByName("Locations Names")->GetAlpha(), 80u);
    DrainMessages();

    // Pressing a teleport button stores the target without the "Map\\" prefix and posts the
    // start-magic message.
    Press("Map\\Pier");
    Tick();
    EXPECT_EQ(CBroker::Instance().GetStringSubParameterRet("Game\\FullMap\\sTeleportTargetID", s_none), "Pier");
    const std::vector<std::string> texts = PostedTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "MSG_START_MAGIC_5(true)"), texts.end());

    registry.CloseWindow(hashstring("Windows\\Map"));
    for (int i = 0; i < 15; ++i) {
        Tick();
    }
    // Closing the window clears teleport mode; the default true makes a missing value fail this
    // check.
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("Game\\FullMap\\bTeleportsModeActive", true));
    CBroker::Instance().SetStringSubParameter("Game\\FullMap\\sTeleportTargetID", "");
    DrainMessages();
    // While hidden, a press neither sets the target nor posts the message.
    Press("Map\\Pier");
    Tick();
    EXPECT_EQ(CBroker::Instance().GetStringSubParameterRet("Game\\FullMap\\sTeleportTargetID", s_none), "")
        << "not while hidden";
    const std::vector<std::string> later = PostedTexts();
    EXPECT_EQ(std::find(later.begin(), later.end(), "MSG_START_MAGIC_5(true)"), later.end());
}

TEST_F(MapWindowWorld, MarkerTooltipsNameTheInhabitant)
{
    CAIMapWindow* window = MakeMapWindow(MapEntity({}));
    // RemoveAll strips every occurrence: "Map\\MapMarkerMap\\" loses the leading and the trailing
    // "Map\\", leaving "MapMarker".
    EXPECT_EQ(CAIMapWindow::RemoveAll("Map\\Map\\Apple1", "Map\\"), "Apple1");
    EXPECT_EQ(CAIMapWindow::RemoveAll("Map\\MapMarkerMap\\", "Map\\"), "MapMarker");
    EXPECT_EQ(window->GetToolTipText(hashstring("Map\\Apple1")), "") << "a teleport button";
    EXPECT_EQ(window->GetToolTipText(hashstring("HUD\\MapMarkerTobin")), "");
    // An inhabitant the catalogue does not know has no name.
    EXPECT_EQ(window->GetToolTipText(hashstring("Map\\MapMarkerNobody")), "");
    EXPECT_EQ(CAIMapWindow::GetLiveInstance(), window);
}

// ---- the mini map ----

class MiniMapWorld : public MapWorld
{
protected:
    // Unlike Map, no Tick is run here, so each test decides when the mini map first updates.
    CAIMiniMap* MakeMiniMap(CEntity* entity, std::vector<std::pair<const char*, std::string>> keys = {})
    {
        auto* miniMap = new CAIMiniMap(*MakeElement(keys));
        entity->AppendSuffixAI(miniMap);
        return miniMap;
    }
};

TEST_F(MiniMapWorld, RectanglesAreEmptyByDefaultAndMergeAndTouch)
{
    tRect empty;
    EXPECT_TRUE(empty.IsEmpty());
    // Brace order is left, top, right, bottom, as the merged fields below show.
    const tRect a{0.0f, 0.0f, 10.0f, 10.0f};
    const tRect touching{10.0f, 10.0f, 20.0f, 20.0f};
    const tRect apart{10.5f, 0.0f, 20.0f, 10.0f};
    // Edges are closed, so rectangles meeting only at the corner (10, 10) overlap.
    EXPECT_TRUE(a.Overlaps(touching)) << "closed intervals";
    EXPECT_FALSE(a.Overlaps(apart));
    EXPECT_FALSE(a.Overlaps(empty));
    // The default rectangle is not the point (0, 0), since a box around the origin does not meet
    // it.
    EXPECT_FALSE(empty.Overlaps(tRect{-5.0f, -5.0f, 5.0f, 5.0f})) << "the empty one meets nothing, not even (0, 0)";
    tRect merged;
    // Merging into an empty rectangle takes the other rectangle whole; further merges widen it.
    merged.Merge(touching);
    EXPECT_EQ(merged.left, 10.0f);
    EXPECT_EQ(merged.bottom, 20.0f);
    merged.Merge(a);
    EXPECT_EQ(merged.left, 0.0f);
    EXPECT_EQ(merged.top, 0.0f);
    EXPECT_EQ(merged.right, 20.0f);
}

TEST_F(MiniMapWorld, TilePathsTakeRowThenColumnFromOne)
{
    CAIMiniMap* miniMap = MakeMiniMap(MakeEntity(), {{"sCellTextureTemplate", "Cell_%i_%i.tga"}});
    std::string path;
    // Row and column count from zero but the template gets them from one, so (1, 3) fills
    // "Cell_2_4.tga". The test checks containment, so a directory may be added before it.
    ASSERT_TRUE(miniMap->CellTexturePath(1, 3, path));
    EXPECT_NE(path.find("Cell_2_4.tga"), std::string::npos) << path;

    // Rejected templates: a non-%i conversion, three numbers, a width, %n, and a trailing %. With
    // any of them BuildCells makes no cells.
    for (const char* bad : {"Cell_%s_%i.tga", "Cell_%i_%i_%i.tga", "Cell_%05i_%i.tga", "Cell_%i_%n.tga", "Cell%"}) {
        SCOPED_TRACE(bad);
        CEntity* entity = MakeEntity();
        ::ControlsWorld::AddChild(entity, "Cells Layer");
        CAIMiniMap* other = MakeMiniMap(entity, {{"sCellTextureTemplate", bad}, {"sCellTemplate", "Cell.xml"}});
        EXPECT_FALSE(other->CellTexturePath(0, 0, path));
        other->BuildCells();
        EXPECT_EQ(entity->GetChildByName("Cells Layer")->GetChildCount(), 0);
    }
}

TEST_F(MiniMapWorld, TheContentFollowsTheViewOnlyWhileATopicRuns)
{
    CEntity*    entity  = MakeEntity("Mini Map");
    CAIMiniMap* miniMap = MakeMiniMap(entity);
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3(0.0f, 0.0f, 0.0f));
    // Without a running topic the tick leaves the content where it is.
    miniMap->Tick();
    EXPECT_EQ(entity->GetTrajectoryMatrix().m[3][0], 0.0f) << "no topic: still";
    StartTopic();
    // With the topic running, the tick moves the content after the view and writes a zero cloud
    // total, since there is no clouds layer.
    miniMap->Tick();
    EXPECT_EQ(entity->GetTrajectoryMatrix().m[3][0], -51.0f);
    EXPECT_EQ(entity->GetTrajectoryMatrix().m[3][1], -38.0f);
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\MiniMap\\Clouds\\iNumCloudsTotal", -5), 0);
    EXPECT_EQ(CAIMiniMap::GetLiveInstance(), miniMap);
    // Passing true reports failure when there is no objects layer, while passing false returns
    // true.
    EXPECT_FALSE(CAIMiniMap::UpdateObjectsLayer(true)) << "no objects layer";
    EXPECT_TRUE(CAIMiniMap::UpdateObjectsLayer(false));
}

TEST_F(MiniMapWorld, TilesShowWhereTheyMeetTheCutLines)
{
    // Tiles of 100 in a 4 x 4 grid: columns start at -200, -100, 0, 100.
    CEntity* entity = MakeEntity("Mini Map");
    CEntity* cells  = ::ControlsWorld::AddChild(entity, "Cells Layer");
    // Tiles are children in row-major order, so tile n is row n / 4, column n % 4.
    for (int i = 0; i < 16; ++i) {
        ::ControlsWorld::AddChild(cells, "Tile");
    }
    CAIMiniMap* miniMap = MakeMiniMap(entity, {{"iNumCellsX", "4"}, {"iNumCellsY", "4"}, {"fCellSize", "100"},
                                               {"fLeftCutLine", "-100"}, {"fRightCutLine", "0"},
                                               {"fTopCutLine", "-100"}, {"fBottomCutLine", "-100"}});
    miniMap->UpdateCellsVisibility();
    std::vector<int> shown;
    int              n = 0;
    for (const CEntity* tile = cells->GetFirstChild(); tile; tile = tile->GetNext(), ++n) {
        if (tile->IsVisible()) {
            shown.push_back(n);
        }
    }
    // The line y = -100 touches rows 0 and 1; x from -100 to 0 touches
    // columns 0 (edge), 1 and 2 (edge).
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 4, 5, 6}));
}

}  // namespace
