// The demo's layout as the build ships it, seen as a player sees it: the game
// draws nothing see-through, so a tree's picture over a story object, an
// inhabitant or a spot the hero is sent to hides it (and takes its clicks),
// and a tree or the stall over the ways between them hides the hero;
// a pick-up zone of decoys must not lie on a story object's spot; and the
// crocodiles, which bite hard, keep their reach off the places the story
// sends the hero to; no ghost stands in front of what a player clicks; and
// the first bow outreaches a boar's notice, even one that strolls towards
// the hunter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/xml/enXml.h"
#include "tests/support/DemoDocuments.h"

namespace
{

const std::string kProgramDir = OSTREL_DEMO_PROGRAM_DIR;   // the level, models and the entity index
const std::string kGroupDir   = OSTREL_DEMO_GROUP_DIR;     // entities and topics, as Data.grp packs them

// A box in level units: x to the right, y down the screen.
struct tBox
{
    float left = 0, top = 0, right = 0, bottom = 0;

    tBox At(float x, float y) const { return {left + x, top + y, right + x, bottom + y}; }
    tBox United(const tBox& o) const
    {
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    bool Overlaps(const tBox& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    float DistanceTo(float x, float y) const
    {
        return std::hypot(std::max({left - x, 0.0f, x - right}), std::max({top - y, 0.0f, y - bottom}));
    }
};

std::string DiskPath(std::string dataPath)
{
    std::replace(dataPath.begin(), dataPath.end(), '\\', '/');
    return dataPath;
}

std::string ValueOf(const enXml& element, const char* child)
{
    const enXml* found = element.FindChild(hashstring(child));
    std::string  value;
    if (found) {
        found->GetStringAttribute(hashstring("Value"), value);
    }
    return value;
}

// The x-z extent of an X file's first mesh: every picture of the world is
// one quad in that plane, z up the screen.
bool QuadExtent(const std::string& xPath, tBox& out)
{
    std::ifstream file(kProgramDir + "/Models/" + DiskPath(xPath));
    std::string   text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const size_t  mesh = text.find("Mesh ");
    const size_t  open = mesh == std::string::npos ? mesh : text.find('{', mesh);
    if (open == std::string::npos) {
        return false;
    }
    std::replace(text.begin(), text.end(), ';', ' ');
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream numbers(text.substr(open + 1));
    int                count = 0;
    numbers >> count;
    if (count <= 0) {
        return false;
    }
    out = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < count; ++i) {
        float x = 0, y = 0, z = 0;
        if (!(numbers >> x >> y >> z)) {
            return false;
        }
        out = out.United({x, -z, x, -z});
    }
    return true;
}

// The picture a model draws round its entity's foot, scaled as the model says.
bool ModelBox(const std::string& modelFile, tBox& out)
{
    // The X file lies beside its model file.
    const std::string            folder = modelFile.substr(0, modelFile.find_last_of('\\') + 1);
    const std::unique_ptr<enXml> model = ReadDemoDocument(kProgramDir + "/Models", modelFile);
    if (!model || !QuadExtent(folder + ValueOf(*model, "FileName"), out)) {
        return false;
    }
    CVector3           scale(1, 1, 1);
    const enXml* const p3Scale = model->FindChild(hashstring("p3Scale"));
    if (p3Scale) {
        p3Scale->GetVector3Attribute(hashstring("Value"), scale);
    }
    out = {out.left * scale.x, out.top * scale.z, out.right * scale.x, out.bottom * scale.z};
    return true;
}

// An entity file's physics component, or null.
const enXml* PhysicsOf(const enXml& entity)
{
    const enXml* list = entity.FindChild(hashstring("AIList"));
    return list ? list->FindChild(hashstring("AIPhysics")) : nullptr;
}

class DemoLayout : public ::testing::Test
{
protected:
    std::map<std::string, std::string> index;   // entity name -> file below "Entities"
    std::vector<std::unique_ptr<enXml>> read;   // the files EntityPhysics read

    void SetUp() override { ASSERT_TRUE(ReadDemoEntityIndex(kProgramDir, index)); }

    // A catalogued entity's file as the group packs it; null when the index
    // does not name it or the file cannot be read.
    std::unique_ptr<enXml> EntityFile(const std::string& name) const
    {
        const auto entry = index.find(name);
        return entry == index.end() ? nullptr : ReadDemoDocument(kGroupDir + "/Entities", entry->second);
    }

    // The physics component of a catalogued entity's file (kept for the
    // fixture's life); null when the file or its physics is missing.
    const enXml* EntityPhysics(const std::string& name)
    {
        read.push_back(EntityFile(name));
        return read.back() ? PhysicsOf(*read.back()) : nullptr;
    }

    // What an entity draws: its model and its parts' models, the parts' files
    // beside its own (a person is drawn by the animation parts below it).
    // False when the entity or one of its parts cannot be read; `drawn`
    // false when it draws no model (only a text glyph, say).
    bool PictureOf(const std::string& name, tBox& out, bool& drawn) const
    {
        const auto entry = index.find(name);
        drawn            = false;
        return entry != index.end() && AddPicture(entry->second, out, drawn);
    }
    bool PictureOf(const std::string& name, tBox& out) const
    {
        bool drawn = false;
        return PictureOf(name, out, drawn) && drawn;
    }

    static bool AddPicture(const std::string& file, tBox& out, bool& found)
    {
        const std::unique_ptr<enXml> entity = ReadDemoDocument(kGroupDir + "/Entities", file);
        if (!entity) {
            return false;
        }
        const enXml* model = entity->FindChild(hashstring("Model"));
        std::string  modelFile;
        tBox         box;
        if (model && model->GetStringAttribute(hashstring("FileName"), modelFile) && ModelBox(modelFile, box)) {
            out   = found ? out.United(box) : box;
            found = true;
        }
        const std::string folder = file.substr(0, file.find_last_of('\\') + 1);
        if (const enXml* parts = entity->FindChild(hashstring("SubEntityList"))) {
            for (const enXml* part = parts->GetFirstChild(); part; part = part->GetNext()) {
                std::string partFile;
                if (part->GetStringAttribute(hashstring("FileName"), partFile) &&
                    !AddPicture(folder + partFile, out, found)) {
                    return false;
                }
            }
        }
        return true;
    }
};

struct tPlaced
{
    std::string name;
    float       x = 0, y = 0;
};

std::vector<tPlaced> Placed(const enXml& list, const char* nameKey, const char* originKey)
{
    std::vector<tPlaced> placed;
    for (const enXml* object = list.GetFirstChild(); object; object = object->GetNext()) {
        tPlaced  p;
        CVector3 origin;
        if (object->GetStringAttribute(hashstring(nameKey), p.name) &&
            object->GetVector3Attribute(hashstring(originKey), origin)) {
            p.x = origin.x;
            p.y = origin.y;
            placed.push_back(p);
        }
    }
    return placed;
}

// The level point at the middle of collision cell (column, row): cells lie
// on the level's diamond axes, 50/3 across and 25/3 down.
std::pair<float, float> CellPoint(float column, float row)
{
    return {(column - row) * 50.0f / 3.0f, (column + row + 1.0f) * 25.0f / 3.0f - 8025.0f};
}

const char* const kTopics[] = {"Globals", "Topic1", "Topic2", "Topic3", "Topic4", "Topic5", "Topic6", "Topic7"};

// The places in a topic a player clicks: its inhabitants, with tags the spots
// the hero is sent to, and the story objects that take the mouse.
void AddClickedPlaces(const enXml& topic, const std::map<std::string, std::string>& index, bool withTags,
                      std::vector<tPlaced>& places)
{
    for (const char* list : {"Characters", "Tags"}) {
        const enXml* l = topic.FindChild(hashstring(list));
        if (l && (withTags || std::string(list) == "Characters")) {
            const std::vector<tPlaced> placed = Placed(*l, "sName", "p3Origin");
            places.insert(places.end(), placed.begin(), placed.end());
        }
    }
    if (const enXml* l = topic.FindChild(hashstring("ScenarioObjects"))) {
        for (const tPlaced& p : Placed(*l, "sName", "p3Origin")) {
            const std::unique_ptr<enXml> entity = ReadDemoDocument(kGroupDir + "/Entities", index.at(p.name));
            if (entity && ValueOf(*entity, "sHitGroup") == "Mouse") {
                places.push_back(p);
            }
        }
    }
}

// A topic's zone over the map cells [left, right) x [top, bottom).
struct tZone
{
    std::string type, id;
    std::string animal;   // the animal it keeps, or ""
    int32_t     left = 0, top = 0, right = 0, bottom = 0;
};

// The topic's zones that give their whole rectangle.
std::vector<tZone> Zones(const enXml& topic)
{
    std::vector<tZone> found;
    const enXml* zones = topic.FindChild(hashstring("Zones"));
    for (const enXml* zone = zones ? zones->GetFirstChild() : nullptr; zone; zone = zone->GetNext()) {
        tZone z;
        zone->GetStringAttribute(hashstring("sType"), z.type);
        zone->GetStringAttribute(hashstring("sID"), z.id);
        if (const enXml* animal = zone->FindChild(hashstring("Animal"))) {
            animal->GetStringAttribute(hashstring("sName"), z.animal);
        }
        if (zone->GetIntAttribute(hashstring("iLeft"), z.left) && zone->GetIntAttribute(hashstring("iTop"), z.top) &&
            zone->GetIntAttribute(hashstring("iRight"), z.right) &&
            zone->GetIntAttribute(hashstring("iBottom"), z.bottom)) {
            found.push_back(z);
        }
    }
    return found;
}

// The topic's zones that keep the named animal.
std::vector<tZone> AnimalZones(const enXml& topic, const std::string& animalName)
{
    std::vector<tZone> found;
    for (const tZone& z : Zones(topic)) {
        if (z.animal == animalName) {
            found.push_back(z);
        }
    }
    return found;
}

TEST_F(DemoLayout, NoTreeHidesAStoryThingAPersonOrTheHeroThere)
{
    const std::unique_ptr<enXml> level = ReadDemoDocument(kProgramDir, "Levels/Map.xml");
    ASSERT_TRUE(level);
    const enXml* objects = level->FindChild(hashstring("Objects"));
    ASSERT_TRUE(objects);

    tBox tree, hero;
    ASSERT_TRUE(PictureOf("LevelTree", tree));
    ASSERT_TRUE(PictureOf("Hero", hero));
    EXPECT_GT(tree.bottom - tree.top, 150.0f);   // tall enough to hide a person
    EXPECT_GT(hero.bottom - hero.top, 100.0f);

    // What matters: the level's story objects (not its scenery), and every
    // topic's people, story objects and the spots the hero is sent to.
    std::vector<tPlaced> trees, things, spots;
    for (const tPlaced& p : Placed(*objects, "ID", "Origin")) {
        if (p.name == "LevelTree") {
            trees.push_back(p);
        } else if (p.name != "LevelRock" && p.name != "LevelCrate") {
            things.push_back(p);
        }
    }
    ASSERT_GE(trees.size(), 10u);
    for (const char* topic : kTopics) {
        const std::unique_ptr<enXml> doc = ReadDemoDocument(kGroupDir, std::string("Scenario/") + topic + ".xml");
        ASSERT_TRUE(doc) << topic;
        for (const char* list : {"Characters", "ScenarioObjects"}) {
            if (const enXml* l = doc->FindChild(hashstring(list))) {
                const std::vector<tPlaced> placed = Placed(*l, "sName", "p3Origin");
                things.insert(things.end(), placed.begin(), placed.end());
            }
        }
        if (const enXml* tags = doc->FindChild(hashstring("Tags"))) {
            const std::vector<tPlaced> placed = Placed(*tags, "sName", "p3Origin");
            spots.insert(spots.end(), placed.begin(), placed.end());
        }
    }
    ASSERT_GE(things.size(), 20u);

    std::vector<std::string> hidden;
    const auto check = [&](const tPlaced& at, const tBox& seen) {
        for (const tPlaced& t : trees) {
            if (tree.At(t.x, t.y).Overlaps(seen)) {
                hidden.push_back(at.name + " at (" + std::to_string(int(at.x)) + ", " + std::to_string(int(at.y)) +
                                 ") under the tree at (" + std::to_string(int(t.x)) + ", " + std::to_string(int(t.y)) +
                                 ")");
            }
        }
    };
    for (const tPlaced& thing : things) {
        tBox picture;
        bool drawn = false;
        ASSERT_TRUE(PictureOf(thing.name, picture, drawn)) << thing.name << " cannot be read";
        if (!drawn) {
            continue;   // a text glyph (the gull) has no picture a tree could hide
        }
        // The thing, and the hero come to it.
        check(thing, picture.At(thing.x, thing.y).United(hero.At(thing.x, thing.y)));
    }
    for (const tPlaced& spot : spots) {
        check(spot, hero.At(spot.x, spot.y));
    }
    EXPECT_TRUE(hidden.empty()) << ::testing::PrintToString(hidden);
}

// The zones' animals and pick-ups come anywhere in their cells, and the hero
// follows them there to hunt, trap or pick them up: no tree may stand in
// front of him in any cell of a zone, the west meadow's wood below the maze
// included.
TEST_F(DemoLayout, NoTreeHidesTheHeroInAZoneOfAnimalsOrPickUps)
{
    const std::unique_ptr<enXml> level = ReadDemoDocument(kProgramDir, "Levels/Map.xml");
    ASSERT_TRUE(level && level->FindChild(hashstring("Objects")));
    tBox tree, hero;
    ASSERT_TRUE(PictureOf("LevelTree", tree));
    ASSERT_TRUE(PictureOf("Hero", hero));
    std::vector<tPlaced> trees;
    for (const tPlaced& p : Placed(*level->FindChild(hashstring("Objects")), "ID", "Origin")) {
        if (p.name == "LevelTree") {
            trees.push_back(p);
        }
    }

    std::vector<std::string> hidden;
    int                      zonesSeen = 0;
    for (const char* topic : kTopics) {
        const std::unique_ptr<enXml> doc = ReadDemoDocument(kGroupDir, std::string("Scenario/") + topic + ".xml");
        ASSERT_TRUE(doc) << topic;
        for (const tZone& zone : Zones(*doc)) {
            if (zone.type != "Animals" && zone.type != "PickUps") {
                continue;
            }
            ++zonesSeen;
            for (const tPlaced& t : trees) {
                const tBox crown = tree.At(t.x, t.y);
                bool       found = false;
                for (int column = zone.left; column < zone.right && !found; ++column) {
                    for (int row = zone.top; row < zone.bottom && !found; ++row) {
                        const auto [x, y] = CellPoint(float(column), float(row));
                        // A tree behind the hero is drawn first: only one nearer the
                        // screen's bottom can cover him.
                        if (t.y > y && crown.Overlaps(hero.At(x, y))) {
                            hidden.push_back(zone.id + " (cell " + std::to_string(column) + ", " + std::to_string(row) +
                                             ") under the tree at (" + std::to_string(int(t.x)) + ", " +
                                             std::to_string(int(t.y)) + ")");
                            found = true;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GE(zonesSeen, 8);
    EXPECT_TRUE(hidden.empty()) << ::testing::PrintToString(hidden);
}

// The hero walks between the places the story sends him to, straight over
// the open ground, and stands about each to use it. No tree drawn in front
// of him may cover the middle of his picture on those ways or round a place,
// nor may Gorm's stall round any other place: he would walk or stand there
// unseen. (Going to the stall itself he stops at its side, not behind it.)
TEST_F(DemoLayout, NoTreeOrStallHidesTheHeroOnHisWaysOrRoundAPlace)
{
    constexpr float kRoundAPlace = 80.0f;    // where he stands to use a thing or talk
    constexpr float kLongestWay  = 600.0f;   // a task's next place; farther ones lie in other parts of the land
    const std::unique_ptr<enXml> level = ReadDemoDocument(kProgramDir, "Levels/Map.xml");
    ASSERT_TRUE(level && level->FindChild(hashstring("Objects")));
    tBox tree, stall, hero;
    ASSERT_TRUE(PictureOf("LevelTree", tree));
    ASSERT_TRUE(PictureOf("Stall", stall));
    ASSERT_TRUE(PictureOf("Hero", hero));

    struct tCover
    {
        std::string name;
        float       y;       // its foot: drawn over whatever stands above it on the screen
        tBox        seen;
        bool        onWays;  // checked along the ways too, not only round the places
    };
    std::vector<tCover>  covers;
    std::vector<tPlaced> places;
    for (const tPlaced& p : Placed(*level->FindChild(hashstring("Objects")), "ID", "Origin")) {
        if (p.name == "LevelTree") {
            covers.push_back({"the tree at (" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")", p.y,
                              tree.At(p.x, p.y), true});
        } else if (p.name != "LevelRock" && p.name != "LevelCrate" && p.name != "LevelHut") {
            places.push_back(p);
        }
    }
    for (const char* topic : kTopics) {
        const std::unique_ptr<enXml> doc = ReadDemoDocument(kGroupDir, std::string("Scenario/") + topic + ".xml");
        ASSERT_TRUE(doc) << topic;
        AddClickedPlaces(*doc, index, true, places);
    }
    for (const tPlaced& p : places) {
        if (p.name == "Stall") {
            covers.push_back({"Stall", p.y, stall.At(p.x, p.y), false});
        }
    }
    ASSERT_GE(covers.size(), 11u);
    ASSERT_GE(places.size(), 20u);

    const float middle = (hero.top + hero.bottom) * 0.5f;   // of his picture, above his feet
    const auto  coverOver = [&](float x, float y, const std::string& place, bool onAWay) -> const tCover* {
        for (const tCover& c : covers) {
            if ((onAWay && !c.onWays) || c.name == place) {
                continue;
            }
            if (c.y > y && c.seen.left < x && x < c.seen.right && c.seen.top < y + middle && y + middle < c.seen.bottom) {
                return &c;
            }
        }
        return nullptr;
    };
    std::vector<std::string> hidden;
    const auto note = [&](const std::string& where, const tCover* c) {
        const std::string line = where + " under " + c->name;
        if (std::find(hidden.begin(), hidden.end(), line) == hidden.end()) {
            hidden.push_back(line);
        }
    };
    for (const tPlaced& p : places) {
        for (float dx = -kRoundAPlace; dx <= kRoundAPlace; dx += 10.0f) {
            for (float dy = -kRoundAPlace; dy <= kRoundAPlace; dy += 10.0f) {
                if (std::hypot(dx, dy) <= kRoundAPlace) {
                    if (const tCover* c = coverOver(p.x + dx, p.y + dy, p.name, false)) {
                        note("round " + p.name, c);
                    }
                }
            }
        }
    }
    for (size_t a = 0; a < places.size(); ++a) {
        for (size_t b = a + 1; b < places.size(); ++b) {
            const tPlaced &from = places[a], &to = places[b];
            const float    length = std::hypot(to.x - from.x, to.y - from.y);
            if (length > kLongestWay) {
                continue;
            }
            for (float walked = 0.0f; walked <= length; walked += 10.0f) {
                const float t = length > 0.0f ? walked / length : 0.0f;
                const tCover* c = coverOver(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, "", true);
                if (c) {
                    note("from " + from.name + " to " + to.name, c);
                    break;
                }
            }
        }
    }
    std::string all;
    for (const std::string& h : hidden) {
        all += "\n  " + h;
    }
    EXPECT_TRUE(hidden.empty()) << all;
}

// A zone's collision cells [left, right) x [top, bottom) as a box of level
// points: cells lie on the level's diamond axes, 50/3 across and 25/3 down.
tBox ZoneBox(int left, int top, int right, int bottom)
{
    const auto point = [](float column, float row) {
        return tBox{(column - row) * 50.0f / 3.0f, (column + row + 1.0f) * 25.0f / 3.0f - 8025.0f, 0, 0};
    };
    tBox box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const float column : {float(left), float(right - 1)}) {
        for (const float row : {float(top), float(bottom - 1)}) {
            const tBox p = point(column, row);
            box = box.United({p.left, p.top, p.left, p.top});
        }
    }
    return box;
}

TEST_F(DemoLayout, DecoysLieAwayFromTheStoryObjects)
{
    std::vector<tPlaced> story;
    std::vector<std::pair<std::string, tBox>> decoys;
    for (const char* topic : kTopics) {
        const std::unique_ptr<enXml> doc = ReadDemoDocument(kGroupDir, std::string("Scenario/") + topic + ".xml");
        ASSERT_TRUE(doc) << topic;
        if (const enXml* l = doc->FindChild(hashstring("ScenarioObjects"))) {
            const std::vector<tPlaced> placed = Placed(*l, "sName", "p3Origin");
            story.insert(story.end(), placed.begin(), placed.end());
        }
        for (const tZone& zone : Zones(*doc)) {
            if (zone.type == "PickUps") {
                decoys.emplace_back(zone.id, ZoneBox(zone.left, zone.top, zone.right, zone.bottom));
            }
        }
    }
    ASSERT_FALSE(story.empty());
    ASSERT_FALSE(decoys.empty());
    // A player who clicks a thing the story asks for must get that thing:
    // no decoy within two of its pictures' widths.
    for (const auto& [id, box] : decoys) {
        for (const tPlaced& p : story) {
            EXPECT_GT(box.DistanceTo(p.x, p.y), 60.0f) << id << " lies on " << p.name;
        }
    }
}

// Distance from a point to a zone's diamond of cells [left, right) x [top, bottom).
float DistanceToZone(float x, float y, int left, int top, int right, int bottom)
{
    const std::pair<float, float> corners[4] = {CellPoint(float(left), float(top)), CellPoint(float(right - 1), float(top)),
                                                CellPoint(float(right - 1), float(bottom - 1)),
                                                CellPoint(float(left), float(bottom - 1))};
    int   sides = 0;   // on which side of each edge the point lies: all alike inside
    float nearest = 1e9f;
    for (int i = 0; i < 4; ++i) {
        const auto [ax, ay] = corners[i];
        const auto [bx, by] = corners[(i + 1) % 4];
        const float dx = bx - ax, dy = by - ay;
        sides += dx * (y - ay) - dy * (x - ax) >= 0.0f ? 1 : -1;
        const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        nearest = std::min(nearest, std::hypot(x - ax - dx * t, y - ay - dy * t));
    }
    return sides == 4 || sides == -4 ? 0.0f : nearest;
}

TEST_F(DemoLayout, CrocodilesKeepTheirReachOffTheStorysPlaces)
{
    // How far a crocodile reaches beyond its zone: it chases the hero that
    // far past the zone's edge, and notices him that far off.
    const enXml* physics = EntityPhysics("Crocodile");
    ASSERT_TRUE(physics);
    const float reach = std::stof(ValueOf(*physics, "fDetectDistance")) + std::stof(ValueOf(*physics, "fMaxDistanceFromZone"));

    // The places: inhabitants, the story objects a player clicks, the level's
    // story objects and the spots the hero is sent to.
    std::vector<tPlaced> places;
    const std::unique_ptr<enXml> level = ReadDemoDocument(kProgramDir, "Levels/Map.xml");
    ASSERT_TRUE(level && level->FindChild(hashstring("Objects")));
    for (const tPlaced& p : Placed(*level->FindChild(hashstring("Objects")), "ID", "Origin")) {
        if (p.name != "LevelTree" && p.name != "LevelRock" && p.name != "LevelCrate") {
            places.push_back(p);
        }
    }
    std::vector<tZone> crocodiles;
    for (const char* topic : kTopics) {
        const std::unique_ptr<enXml> doc = ReadDemoDocument(kGroupDir, std::string("Scenario/") + topic + ".xml");
        ASSERT_TRUE(doc) << topic;
        AddClickedPlaces(*doc, index, true, places);
        const std::vector<tZone> zones = AnimalZones(*doc, "Crocodile");
        crocodiles.insert(crocodiles.end(), zones.begin(), zones.end());
    }
    ASSERT_FALSE(crocodiles.empty());
    ASSERT_GE(places.size(), 20u);
    for (const tZone& z : crocodiles) {
        for (const tPlaced& p : places) {
            EXPECT_GT(DistanceToZone(p.x, p.y, z.left, z.top, z.right, z.bottom), reach)
                << z.id << " reaches " << p.name << " at (" << p.x << ", " << p.y << ")";
        }
    }
}

// Where a zone keeps its animals, as the game sees it: its corner cells'
// corners, widened by the game's 30-unit margin.
tBox ZoneWorldRect(int left, int top, int right, int bottom)
{
    tBox box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const int column : {left, right}) {
        for (const int row : {top, bottom}) {
            const auto [x, y] = CellPoint(float(column), float(row));
            const float corner = y - 25.0f / 3.0f;
            box = box.United({x, corner, x, corner});
        }
    }
    return {box.left - 30.0f, box.top - 30.0f, box.right + 30.0f, box.bottom + 30.0f};
}

// The hero's shadow model has no picture of its own: the animation that
// owns it names it as its shadow and gives it the running frame's outline.
// Anywhere else it is drawn with no texture, a dark parallelogram under the
// creature (the quails once stood on such).
TEST_F(DemoLayout, TheOutlineShadowLiesOnlyUnderTheAnimationThatDrawsIt)
{
    std::vector<std::string> bare;
    for (const auto& [name, file] : index) {
        const std::unique_ptr<enXml> entity = ReadDemoDocument(kGroupDir + "/Entities", file);
        const enXml*                 parts  = entity ? entity->FindChild(hashstring("SubEntityList")) : nullptr;
        std::string                  shadowOfAnimation;
        if (const enXml* list = entity ? entity->FindChild(hashstring("AIList")) : nullptr) {
            if (const enXml* animation = list->FindChild(hashstring("AILifeTime"))) {
                shadowOfAnimation = ValueOf(*animation, "sShadowEntity");
            }
        }
        const std::string folder = file.substr(0, file.find_last_of('\\') + 1);
        for (const enXml* part = parts ? parts->GetFirstChild() : nullptr; part; part = part->GetNext()) {
            std::string partFile, partName, model;
            part->GetStringAttribute(hashstring("FileName"), partFile);
            const std::unique_ptr<enXml> child = ReadDemoDocument(kGroupDir + "/Entities", folder + partFile);
            const enXml* const           picture = child ? child->FindChild(hashstring("Model")) : nullptr;
            if (picture && picture->GetStringAttribute(hashstring("FileName"), model) && model == "Hero\\HeroShadow.xml" &&
                (!child->GetStringAttribute(hashstring("Name"), partName) || partName != shadowOfAnimation)) {
                bare.push_back(name + " / " + partFile);
            }
        }
    }
    EXPECT_GT(index.size(), 50u);
    EXPECT_TRUE(bare.empty()) << ::testing::PrintToString(bare);
}

// A ghost strolls in its zone and chases the hero a little past it. One drawn
// nearer the screen's bottom than an inhabitant or a story object a player
// clicks, over its picture, takes that click: the hero shoots the ghost
// instead of talking to the Elder or going through the old gate.
TEST_F(DemoLayout, NoGhostStandsInFrontOfAPersonOrAStoryObject)
{
    const enXml* physics = EntityPhysics("Ghost");
    ASSERT_TRUE(physics);
    // Past the zone's margin by its chase's allowance, and one running step
    // more before the chase notices it left.
    const float beyond = std::stof(ValueOf(*physics, "fMaxDistanceFromZone")) + std::stof(ValueOf(*physics, "fRunSpeed"));
    tBox ghostPicture;
    ASSERT_TRUE(PictureOf("Ghost", ghostPicture));

    std::vector<tPlaced> places;
    std::vector<std::pair<std::string, tBox>> reaches;
    for (const char* topic : kTopics) {
        const std::unique_ptr<enXml> doc = ReadDemoDocument(kGroupDir, std::string("Scenario/") + topic + ".xml");
        ASSERT_TRUE(doc) << topic;
        AddClickedPlaces(*doc, index, false, places);
        for (const tZone& z : AnimalZones(*doc, "Ghost")) {
            const tBox rect = ZoneWorldRect(z.left, z.top, z.right, z.bottom);
            reaches.emplace_back(z.id, tBox{rect.left - beyond, rect.top - beyond, rect.right + beyond,
                                            rect.bottom + beyond});
        }
    }
    ASSERT_FALSE(reaches.empty());
    ASSERT_TRUE(std::any_of(places.begin(), places.end(), [](const tPlaced& p) { return p.name == "Elder"; }));
    ASSERT_TRUE(std::any_of(places.begin(), places.end(), [](const tPlaced& p) { return p.name == "Portal"; }));
    for (const auto& [id, reach] : reaches) {
        for (const tPlaced& p : places) {
            tBox picture;
            ASSERT_TRUE(PictureOf(p.name, picture)) << p.name;
            // Only the feet below the thing's own are drawn over it.
            if (reach.bottom <= p.y) {
                continue;
            }
            const tBox front{reach.left, std::max(reach.top, p.y), reach.right, reach.bottom};
            const tBox covered{front.left + ghostPicture.left, front.top + ghostPicture.top,
                               front.right + ghostPicture.right, front.bottom + ghostPicture.bottom};
            EXPECT_FALSE(covered.Overlaps(picture.At(p.x, p.y)))
                << "a ghost of " << id << " may stand in front of " << p.name << " at (" << p.x << ", " << p.y << ")";
        }
    }
}

TEST_F(DemoLayout, TheFirstBowShootsABoarBeforeItNotices)
{
    // A hunter clicks a boar on the screen, as far as 400 units off (most of
    // the way to the screen's edge from the hero in its middle), and walks,
    // as a plain click does, until he is within the bow's reach of where it
    // stood; then he draws (the arrow leaves about halfway through his bow
    // animation) and the arrow flies the reach. A boar that strolls straight
    // at him all that while must still be short of its notice when the arrow
    // lands: noticed first, it charges, and the arrows that follow do not
    // stop a charge.
    const std::unique_ptr<enXml> heroFile = EntityFile("Hero");
    ASSERT_TRUE(heroFile);
    const enXml* boar  = EntityPhysics("Boar");
    const enXml* arrow = EntityPhysics("Arrow");
    const enXml* hero  = heroFile->FindChild(hashstring("AIList"));
    hero               = hero ? hero->FindChild(hashstring("SuffixAIList")) : nullptr;
    hero               = hero ? hero->FindChild(hashstring("AI")) : nullptr;
    ASSERT_TRUE(boar && hero && arrow);
    const float reach  = std::stof(ValueOf(*boar, "fBow1AttackDistance"));
    const float notice = std::stof(ValueOf(*boar, "fDetectDistance"));
    const float walk   = std::max(0.0f, 400.0f - reach) / std::stof(ValueOf(*hero, "fWalkSpeed"));
    const float draw   = 8 * 3 * 0.5f;   // half of the bow's 8 frames of 3 ticks
    const float flight = reach / (std::stof(ValueOf(*arrow, "fFlySpeed")) / 60.0f);
    const float gap    = reach - std::stof(ValueOf(*boar, "fWalkSpeed")) * (walk + draw + flight);
    EXPECT_GT(gap, notice) << "the first bow reaches " << reach << "; a boar strolling at the hero is " << gap
                           << " off when the arrow lands and notices him at " << notice;
}

}  // namespace
