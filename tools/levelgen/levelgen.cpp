// levelgen: the demo level, "Levels\Map.xml" (text, for lbm) and its grid
// files ("coll", "locations", "music"), plus a picture of the grids. The
// same bytes every run. docs/demo-world.md has the map.
//
//   levelgen <xml-folder> <program-folder> <picture.tga>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/common/TgaFile.h"

namespace {

constexpr int kCollision = 960;
constexpr int kMap       = 320;

// The play area: 40 x 40 map cells in the middle of the grid.
constexpr int kAreaMap   = 140;           // first map column and row
constexpr int kAreaSize  = 40;            // map cells a side
constexpr int kAreaFirst = kAreaMap * 3;  // first collision column and row
constexpr int kAreaCells = kAreaSize * 3;

enum : uint8_t { OPEN = 0, BLOCKED = 1, SHALLOW = 2, FISHING = 3, SWAMP = 4 };

// Location numbers (the catalogue's order): 1 meadow, 2 shore, 3 swamp,
// 4 walled pocket, 5 island, 6 the lights' glade, 11 ghost-forest patch.
enum : uint8_t { MEADOW = 1, SHORE = 2, SWAMPLAND = 3, POCKET = 4, ISLAND = 5, GLADE = 6, GHOST_FOREST = 11 };

// Terrain patterns (LEAssets\Terrain\Terrain.xml's order). Masks 0 to 3
// blend a layer in towards the cell's lower right, upper left, lower left
// and upper right edge (the next map column, the previous column, the next
// row, the previous row); masks 4 to 7 round it about the bottom, top, right
// and left corner, for the cell diagonal to a ground's corner, so that the
// edges of the cells beside it meet without a notch.
enum : int { GRASS = 0, MUD = 1, SAND = 2, WATER = 3, FOREST_FLOOR = 4, HEDGE = 5, STONE_WALL = 6, SHALLOWS = 7 };
enum : int { TOWARDS_NEXT_COLUMN = 0, TOWARDS_PREVIOUS_COLUMN = 1, TOWARDS_NEXT_ROW = 2, TOWARDS_PREVIOUS_ROW = 3 };
enum : int { ROUND_BOTTOM = 4, ROUND_TOP = 5, ROUND_RIGHT = 6, ROUND_LEFT = 7 };

// The sea drawn round the play area, in map cells: wide enough that a view
// at the area's edge shows water, not bare ground.
constexpr int kSeaRing = 12;

struct tLevel
{
    std::vector<uint8_t> collision = std::vector<uint8_t>(size_t(kCollision) * kCollision, BLOCKED);
    std::vector<uint8_t> locations = std::vector<uint8_t>(size_t(kMap) * kMap, 0);
    std::vector<uint8_t> music     = std::vector<uint8_t>(size_t(kMap) * kMap, 0);
    // The ground pattern of a wall's map cell of the play area, -1 for none:
    // walls are whole map cells, so that the ground shows them.
    std::vector<int> walls = std::vector<int>(size_t(kAreaSize) * kAreaSize, -1);

    // Local collision cell (x, y) of the play area.
    uint8_t& Cell(int x, int y) { return collision[size_t(kAreaFirst + y) * kCollision + size_t(kAreaFirst + x)]; }
    int&     Wall(int mx, int my) { return walls[size_t(my) * kAreaSize + size_t(mx)]; }

    // Map cell (mx, y) of the play area: its nine collision cells and its
    // ground, walled (a wall's pattern) or open (-1).
    void SetMapCell(int mx, int my, int wall)
    {
        for (int y = 3 * my; y < 3 * my + 3; ++y) {
            for (int x = 3 * mx; x < 3 * mx + 3; ++x) {
                Cell(x, y) = wall < 0 ? OPEN : BLOCKED;
            }
        }
        Wall(mx, my) = wall;
    }
};

bool Inside(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }

// Map-cell regions of the play area (local map coordinates).
bool IsShore(int mx) { return mx >= 28; }
// Where the shore's name holds: the sand and one column more, the grass
// column whose sand half (blended towards the water) holds Mara's camp fire,
// so that a hero standing on that sand reads "Shore", not "Meadow".
bool IsShoreLocation(int mx) { return mx >= 27; }
// The shore's water: two map columns of stony shallows the hero wades in,
// then deep water from column 31, where the float swims. The shallows are
// narrow so that a cast from their edge, out across the channel, falls
// short of the island.
constexpr int kFirstShallowColumn = 29;
constexpr int kFirstDeepColumn    = 31;
bool IsPocket(int mx, int my) { return Inside(mx, my, 18, 3, 26, 11); }
bool IsSwamp(int mx, int my) { return Inside(mx, my, 1, 26, 15, 39); }
bool IsGhostForest(int mx, int my) { return Inside(mx, my, 17, 28, 22, 33); }
// Beyond two map cells of deep water: only the ferries reach it.
bool IsIsland(int mx, int my) { return Inside(mx, my, 34, 19, 38, 25); }
// A dark clearing south of the path, open meadow ground.
bool IsGlade(int mx, int my) { return Inside(mx, my, 21, 34, 26, 39); }

// A perfect hedge maze of corridors one map cell wide, hedges one map cell
// thick, its corner at map cell (x0, y0), drawn with a fixed generator so
// the level is the same every time.
void DrawMaze(tLevel& level, int x0, int y0, int n)
{
    uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int y = y0; y <= y0 + 2 * n; ++y) {
        for (int x = x0; x <= x0 + 2 * n; ++x) {
            level.SetMapCell(x, y, HEDGE);
        }
    }
    std::vector<int>  stack = {0};
    std::vector<bool> seen(size_t(n) * n, false);
    seen[0] = true;
    level.SetMapCell(x0 + 1, y0 + 1, -1);
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    while (!stack.empty()) {
        const int cx = stack.back() % n, cy = stack.back() / n;
        int       options[4], count = 0;
        for (int d = 0; d < 4; ++d) {
            const int nx = cx + dx[d], ny = cy + dy[d];
            if (nx >= 0 && nx < n && ny >= 0 && ny < n && !seen[size_t(ny) * n + nx]) {
                options[count++] = d;
            }
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int d  = options[next() % count];
        const int nx = cx + dx[d], ny = cy + dy[d];
        seen[size_t(ny) * n + nx] = true;
        level.SetMapCell(x0 + 1 + 2 * cx + dx[d], y0 + 1 + 2 * cy + dy[d], -1);
        level.SetMapCell(x0 + 1 + 2 * nx, y0 + 1 + 2 * ny, -1);
        stack.push_back(ny * n + nx);
    }
    // The way in, from the meadow below.
    level.SetMapCell(x0 + 1, y0 + 2 * n, -1);
}

tLevel MakeLevel()
{
    tLevel level;
    for (int y = 0; y < kAreaCells; ++y) {
        for (int x = 0; x < kAreaCells; ++x) {
            const int mx = x / 3, my = y / 3;
            uint8_t   type = OPEN;
            if (x < 3 || y < 3 || x >= kAreaCells - 3 || y >= kAreaCells - 3) {
                type = BLOCKED;   // the border
            } else if (IsIsland(mx, my)) {
                type = OPEN;
            } else if (mx >= kFirstDeepColumn) {
                type = FISHING;
            } else if (mx >= kFirstShallowColumn) {
                type = SHALLOW;
            } else if (IsSwamp(mx, my) && (x + 2 * y) % 5 < 2) {
                type = SWAMP;
            }
            level.Cell(x, y) = type;
        }
    }
    // The walled pocket: a closed stone wall round its open ground (only
    // the portal leads in).
    for (int my = 2; my <= 11; ++my) {
        for (int mx = 17; mx <= 26; ++mx) {
            if (mx == 17 || mx == 26 || my == 2 || my == 11) {
                level.SetMapCell(mx, my, STONE_WALL);
            }
        }
    }
    DrawMaze(level, 1, 1, 7);

    for (int my = 0; my < kAreaSize; ++my) {
        for (int mx = 0; mx < kAreaSize; ++mx) {
            uint8_t location = MEADOW;
            if (IsIsland(mx, my)) {
                location = ISLAND;
            } else if (IsShoreLocation(mx)) {
                location = SHORE;
            } else if (IsPocket(mx, my)) {
                location = POCKET;
            } else if (IsSwamp(mx, my)) {
                location = SWAMPLAND;
            } else if (IsGhostForest(mx, my)) {
                location = GHOST_FOREST;
            } else if (IsGlade(mx, my)) {
                location = GLADE;
            }
            const size_t index     = size_t(kAreaMap + my) * kMap + size_t(kAreaMap + mx);
            level.locations[index] = location;
            level.music[index]     = mx < 20 ? 1 : 2;
        }
    }
    return level;
}

// The layers of a map cell of the play area: a base pattern, and where two
// grounds meet, the other one blended over it through a mask.
std::string Layer(int pattern, int mask = -1)
{
    return "<Layer iPattern=\"" + std::to_string(pattern) + "\"" +
           (mask < 0 ? std::string() : " iMask=\"" + std::to_string(mask) + "\"") + "/>";
}

std::string InnerLayers(const tLevel& level, int mx, int my);
std::string BeachEdge(int mx, int my);

// The layers of a map cell of the grid, (mx, my) local to the play area:
// the sea round it, a beach on its border ring (the water washing over it
// from outside), the area's own ground within.
std::string CellLayers(const tLevel& level, int mx, int my)
{
    const bool outside = mx < 0 || my < 0 || mx >= kAreaSize || my >= kAreaSize;
    if (outside) {
        return Layer(WATER);
    }
    const bool west = mx == 0, north = my == 0, south = my == kAreaSize - 1;
    if (!west && !north && !south) {
        const bool wall = level.walls[size_t(my) * kAreaSize + size_t(mx)] >= 0;
        return InnerLayers(level, mx, my) + (wall || IsShore(mx) ? std::string() : BeachEdge(mx, my));
    }
    if (mx >= kFirstDeepColumn) {
        return Layer(WATER);   // the ring out in the sea
    }
    if (mx >= kFirstShallowColumn) {
        return Layer(SHALLOWS);
    }
    std::string layers = Layer(SAND);
    if (west) {
        layers += Layer(WATER, TOWARDS_PREVIOUS_COLUMN);
    }
    if (north) {
        layers += Layer(WATER, TOWARDS_PREVIOUS_ROW);
    }
    if (south) {
        layers += Layer(WATER, TOWARDS_NEXT_ROW);
    }
    return layers;
}

// The sand of the border ring reaching into the ground beside it, and
// rounded about its inner corners.
std::string BeachEdge(int mx, int my)
{
    const bool west = mx == 1, north = my == 1, south = my == kAreaSize - 2;
    std::string layers;
    if (west) {
        layers += Layer(SAND, TOWARDS_PREVIOUS_COLUMN);
    }
    if (north) {
        layers += Layer(SAND, TOWARDS_PREVIOUS_ROW);
    }
    if (south) {
        layers += Layer(SAND, TOWARDS_NEXT_ROW);
    }
    return layers;
}

// The layers of a map cell inside the border ring: a base pattern, and
// where two grounds meet, the other one blended over it through a mask.
std::string InnerLayers(const tLevel& level, int mx, int my)
{
    const auto alone = [](int pattern) { return Layer(pattern); };
    const auto blend = [](int base, int over, int mask) { return Layer(base) + Layer(over, mask); };
    if (const int wall = level.walls[size_t(my) * kAreaSize + size_t(mx)]; wall >= 0) {
        return alone(wall);
    }
    if (IsIsland(mx, my)) {
        return alone(SAND);
    }
    // The island's beach reaches into the water around it, rounded at its
    // corners.
    if (IsIsland(mx + 1, my)) {
        return blend(WATER, SAND, TOWARDS_NEXT_COLUMN);
    }
    if (IsIsland(mx - 1, my)) {
        return blend(WATER, SAND, TOWARDS_PREVIOUS_COLUMN);
    }
    if (IsIsland(mx, my + 1)) {
        return blend(WATER, SAND, TOWARDS_NEXT_ROW);
    }
    if (IsIsland(mx, my - 1)) {
        return blend(WATER, SAND, TOWARDS_PREVIOUS_ROW);
    }
    if (IsIsland(mx + 1, my + 1)) {
        return blend(WATER, SAND, ROUND_BOTTOM);
    }
    if (IsIsland(mx - 1, my - 1)) {
        return blend(WATER, SAND, ROUND_TOP);
    }
    if (IsIsland(mx + 1, my - 1)) {
        return blend(WATER, SAND, ROUND_RIGHT);
    }
    if (IsIsland(mx - 1, my + 1)) {
        return blend(WATER, SAND, ROUND_LEFT);
    }
    // Deep water and the shallows meet at a sharp edge where the ground
    // drops away, so the eye sees where the float can swim.
    if (mx >= kFirstDeepColumn) {
        return alone(WATER);
    }
    if (mx > kFirstShallowColumn) {
        return alone(SHALLOWS);
    }
    if (mx == kFirstShallowColumn) {
        return blend(SAND, SHALLOWS, TOWARDS_NEXT_COLUMN);   // the water's edge
    }
    if (IsShore(mx)) {
        return alone(SAND);   // the inner shore: sand alone
    }
    if (mx == 27) {
        return blend(GRASS, SAND, TOWARDS_NEXT_COLUMN);
    }
    if (IsSwamp(mx, my)) {
        return alone(MUD);
    }
    if (mx >= 1 && mx < 15 && my == 25) {
        return blend(GRASS, MUD, TOWARDS_NEXT_ROW);
    }
    if (mx == 15 && my >= 26 && my < 39) {
        return blend(GRASS, MUD, TOWARDS_PREVIOUS_COLUMN);
    }
    if (mx == 15 && my == 25) {
        return blend(GRASS, MUD, ROUND_LEFT);   // the swamp's corner
    }
    if (IsGhostForest(mx, my)) {
        return alone(FOREST_FLOOR);
    }
    return alone(GRASS);
}

// The level point at the middle of a map cell of the play area, plus an
// offset in level units.
struct tPoint
{
    float x = 0, y = 0;
};

tPoint CellCentre(float mx, float my, float dx = 0, float dy = 0)
{
    const float column = kAreaMap + mx, row = kAreaMap + my;
    return {50.0f * (column - row) + dx, -8025.0f + 25.0f * (column + row) + 25.0f + dy};
}

struct tObject
{
    const char* id;
    tPoint      at;
};

std::string ObjectList(const char* tag, const std::vector<tObject>& objects)
{
    std::string xml = std::string("<") + tag + ">\n";
    char        line[160];
    for (const tObject& object : objects) {
        std::snprintf(line, sizeof(line), "<Object ID=\"%s\" Origin=\"%g,%g,0\"/>\n", object.id, object.at.x,
                      object.at.y);
        xml += line;
    }
    return xml + "</" + tag + ">\n";
}

// Trees, rocks, the hut (with their footprints) and the crates beside it.
std::vector<tObject> Objects()
{
    std::vector<tObject> objects = {{"LevelHut", CellCentre(24, 18)}};
    // The trees stand beside the story's ways, never in front of a place the
    // hero is sent to or of the way there: the game draws nothing see-through,
    // so a crown in front hides whoever stands behind it. The west meadow is
    // a wood; the others frame the glade and the shore. Each keeps away from
    // the glade's camp fire, Gorm's rack and the ways between the places.
    // No tree stands in front of a zone of animals or pick-ups either: the
    // hero follows them anywhere in it (the boars below the maze's wood, the
    // swamp's fireflies, the boars north of the start).
    const int trees[][2] = {{26, 30}, {2, 18},  {2, 24},  {3, 21},  {4, 17},  {5, 20},  {6, 21},  {7, 18},
                            {9, 24},  {9, 17},  {9, 21},  {11, 20}, {12, 18}, {19, 38}, {16, 37}, {18, 36},
                            {17, 35}, {15, 38}, {1, 16},  {27, 3},  {13, 17}};
    for (const auto& t : trees) {
        objects.push_back({"LevelTree", CellCentre(float(t[0]), float(t[1]))});
    }
    const int rocks[][2] = {{20, 19}, {25, 25}, {10, 24}, {27, 31}, {14, 16}};
    for (const auto& r : rocks) {
        objects.push_back({"LevelRock", CellCentre(float(r[0]), float(r[1]))});
    }
    // Crates stacked by the hut's door: dynamic objects.
    const float crates[][2] = {{130, 20}, {160, 40}, {110, 50}};
    for (const auto& c : crates) {
        objects.push_back({"LevelCrate", CellCentre(24, 18, c[0], c[1])});
    }
    // The ferries: one moored in the shallows beside the pier, one on the
    // island's east tip; each puts the hero at the other's landing (tags
    // of Topic1). The island's ferry keeps off the water a cast from the
    // pier's end reaches: the fishing camera centres the float, so the
    // pointer then rests on the water round it, and reel clicks over an
    // object under the pointer do not count.
    objects.push_back({"IslandFerry", CellCentre(30.3f, 20.8f)});
    objects.push_back({"ShoreFerry", CellCentre(37, 19)});
    // World objects round the hero's start (map cell 20, 20): a dead tree, a
    // seedbed, an apple, a signpost and a crate that blocks the ground.
    objects.push_back({"Dead Tree", CellCentre(22, 20)});
    objects.push_back({"Seedbed (DragNDrop Target)", CellCentre(19, 22)});
    objects.push_back({"Apple", CellCentre(21, 22)});
    objects.push_back({"Demo Signpost", CellCentre(18, 21)});
    objects.push_back({"Blocking Crate", CellCentre(20, 22)});
    // The glade's camp fire, under its light, with sparks over it.
    objects.push_back({"Camp Fire", {-700.0f, 470.0f}});
    return objects;
}

std::vector<tObject> DetailObjects()
{
    std::vector<tObject> bushes;
    const int at[][2] = {{21, 17}, {25, 15}, {19, 24}, {14, 21}, {24, 31}, {18, 26}, {27, 18}, {12, 25}};
    for (const auto& b : at) {
        bushes.push_back({"LevelBush", CellCentre(float(b[0]), float(b[1]), 20, 5)});
    }
    return bushes;
}

// A path from the hut down to the ghost-forest patch, stones and puddles.
std::vector<tObject> FlatObjects()
{
    std::vector<tObject> flats;
    for (int step = 0; step < 9; ++step) {
        flats.push_back({"FlatPath", CellCentre(23.5f - 0.5f * float(step), 19.5f + float(step))});
    }
    const int stones[][2] = {{18, 18}, {26, 26}, {13, 23}, {21, 12}};
    for (const auto& s : stones) {
        flats.push_back({"FlatStones", CellCentre(float(s[0]), float(s[1]))});
    }
    const int puddles[][2] = {{5, 30}, {9, 33}, {11, 28}, {4, 36}};
    for (const auto& p : puddles) {
        flats.push_back({"FlatPuddle", CellCentre(float(p[0]), float(p[1]))});
    }
    // Mara's pier: planks from the sand by her fire out across the
    // shallows along row 22, ending at the deep water (columns 28.3 to 31;
    // its picture is drawn about its middle, column 29.65, which CellCentre
    // reaches from the cell's corner half a column before). The planks stop
    // where the deep water starts: a click on them walks the hero out, one
    // past their end fishes.
    flats.push_back({"FlatPier", CellCentre(29.15f, 22.0f)});
    return flats;
}

std::string LevelXml(const tLevel& level)
{
    std::string xml = "<Level>\n<Terrain>\n";
    for (int row = 0; row < kAreaMap - kSeaRing; ++row) {
        xml += "<Row/>\n";
    }
    for (int my = -kSeaRing; my < kAreaSize + kSeaRing; ++my) {
        xml += "<Row>";
        for (int column = 0; column < kAreaMap - kSeaRing; ++column) {
            xml += "<Cell/>";
        }
        for (int mx = -kSeaRing; mx < kAreaSize + kSeaRing; ++mx) {
            xml += "<Cell>" + CellLayers(level, mx, my) + "</Cell>";
        }
        xml += "</Row>\n";
    }
    xml += "</Terrain>\n";
    xml += ObjectList("FlatObjects", FlatObjects());
    xml += ObjectList("Objects", Objects());
    xml += ObjectList("DetailObjects", DetailObjects());
    return xml + "</Level>\n";
}

uint32_t Colour(uint8_t type, uint8_t location, uint8_t music)
{
    switch (type) {
    case BLOCKED: return 0xFF303030u;
    case SHALLOW: return 0xFF80C0E0u;
    case FISHING: return 0xFF2050A0u;
    case SWAMP:   return 0xFF607030u;
    default: break;
    }
    uint32_t ground = 0xFF60B040u;
    switch (location) {
    case SHORE:        ground = 0xFFE0D090u; break;
    case SWAMPLAND:    ground = 0xFF809050u; break;
    case POCKET:       ground = 0xFFA0A060u; break;
    case ISLAND:       ground = 0xFFF0E0A0u; break;
    case GHOST_FOREST: ground = 0xFF806090u; break;
    case GLADE:        ground = 0xFF305028u; break;
    default: break;
    }
    return music == 2 ? ground - 0x00101010u : ground;   // the second music area a little darker
}

// The land as the maps show it at a level point: the grid picture's colours,
// and open sea outside the grids. Collision cells lie on the level's
// diamond axes (16.67 across, 8.33 down a cell, the grid's origin at
// y -8025).
uint32_t MapColour(const tLevel& level, float x, float y)
{
    const float a = x / 16.666666f;                          // column - row
    const float b = (y + 8025.0f) / 8.333333f - 1.0f;        // column + row
    const int   column = int(std::floor((a + b) * 0.5f + 0.5f));
    const int   row    = int(std::floor((b - a) * 0.5f + 0.5f));
    if (column < kAreaFirst || row < kAreaFirst || column >= kAreaFirst + kAreaCells ||
        row >= kAreaFirst + kAreaCells) {
        return 0xFF1C3A5Cu;
    }
    const size_t map = size_t(row / 3) * kMap + size_t(column / 3);
    const uint8_t type = level.collision[size_t(row) * kCollision + size_t(column)];
    return type == BLOCKED ? 0xFF4A5A3Au : Colour(type, level.locations[map], 1);
}

// A picture of the level points [x0, x0 + w * step) x [y0, y0 + h * step).
std::vector<uint32_t> MapPicture(const tLevel& level, float x0, float y0, float step, int w, int h)
{
    std::vector<uint32_t> picture(size_t(w) * h);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            picture[size_t(py) * w + px] = MapColour(level, x0 + (px + 0.5f) * step, y0 + (py + 0.5f) * step);
        }
    }
    return picture;
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    return WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: levelgen <xml-folder> <program-folder> <picture.tga>\n");
        return 2;
    }
    const std::filesystem::path xmlFolder(argv[1]), programFolder(argv[2]);
    const tLevel level = MakeLevel();

    // Two collision cells a byte, the even one in the low nibble.
    std::vector<uint8_t> coll(level.collision.size() / 2);
    for (size_t k = 0; k < coll.size(); ++k) {
        coll[k] = uint8_t(level.collision[2 * k] | (level.collision[2 * k + 1] << 4));
    }
    bool ok = WriteBytes(xmlFolder / "Levels" / "Map.xml", LevelXml(level)) &&
              WriteBytes(programFolder / "Levels" / "Map.coll", coll) &&
              WriteBytes(programFolder / "Levels" / "Map.locations", level.locations) &&
              WriteBytes(programFolder / "Levels" / "Map.music", level.music);

    constexpr int scale = 4;
    const int     side  = kAreaCells * scale;
    std::vector<uint32_t> picture(size_t(side) * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int    cx = kAreaFirst + x / scale, cy = kAreaFirst + y / scale;
            const size_t map = size_t(cy / 3) * kMap + size_t(cx / 3);
            picture[size_t(y) * side + x] =
                Colour(level.collision[size_t(cy) * kCollision + cx], level.locations[map], level.music[map]);
        }
    }
    ok = WriteTgaFile(argv[3], side, side, picture) && ok;

    // The maps' pictures, centred on the area's middle (0, -25): the full
    // map's one image at 8 units a texel, the mini map's 8 x 4 tiles of 64
    // texels at 10 units a texel ("Cell_<row>_<column>.tga" from 1).
    const std::filesystem::path models = programFolder / "Models";
    std::filesystem::create_directories(models / "MiniMap");
    const std::string full = (models / "MapFull.tga").string();
    ok = WriteTgaFile(full.c_str(), 512, 256, MapPicture(level, -2048.0f, -25.0f - 1024.0f, 8.0f, 512, 256)) && ok;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 8; ++column) {
            const std::string tile = (models / "MiniMap" /
                                      ("Cell_" + std::to_string(row + 1) + "_" + std::to_string(column + 1) + ".tga"))
                                         .string();
            ok = WriteTgaFile(tile.c_str(), 64, 64,
                              MapPicture(level, 640.0f * column - 2560.0f, 640.0f * row - 1280.0f - 25.0f, 10.0f, 64,
                                         64)) &&
                 ok;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "levelgen: cannot write the level's files\n");
        return 1;
    }
    return 0;
}
