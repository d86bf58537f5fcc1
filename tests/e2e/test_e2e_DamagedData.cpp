// A broken installation as a player could have it: the demo's files cut
// short, missing, or garbage. The real program runs over each; it either
// logs a clear line and plays on, or exits with code 1 and its message. It
// never crashes or hangs: the test build stops on any memory fault and
// leaks, and ctest on a hang.
//
// Loose files take precedence over the members of Data.grp, so a damaged
// loose file stands in for a damaged member, and a loose document that is
// damaged falls back to the member of the same name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/GameStart.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CToolRun.h"

namespace {

constexpr int kTicks = 120;

// A key in the first tick cuts the intro's studio screen short, so the title
// screen (the video and the logo) shows within the run.
const char* const kSkipStudio = "key tap Escape\nframe\n";

// The same test runs twice: on the null device with leak detection, and on
// the platform window with GL (test_e2e_damaged_gl), where missing textures,
// models and fonts meet the real render path.
#ifdef OSTREL_DAMAGED_DATA_ON_GL
constexpr bool kOnTheWindow = true;
#else
constexpr bool kOnTheWindow = false;
#endif

std::string ReadBytes(const std::string& path)
{
    std::ifstream     in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A document or sound as the build packed it into Data.grp.
std::string GroupMember(const std::string& relative)
{
    const std::string bytes = ReadBytes(std::string(OSTREL_BINARY_DIR) + "/data-group/" + relative);
    EXPECT_FALSE(bytes.empty()) << relative;
    return bytes;
}

std::string ProgramFile(const CGameHarness& game, const std::string& relative)
{
    const std::string bytes = ReadBytes(game.ProgramFolder() + "/" + relative);
    EXPECT_FALSE(bytes.empty()) << relative;
    return bytes;
}

std::string FirstHalf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

// The same bytes every run.
std::string Garbage(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t    state = 12345;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c     = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Text XML compiled by the build's lbm into the binary form the program reads.
std::string CompileXml(const std::string& text)
{
    const CTempFolder folder;
    folder.WriteFile("Doc.xml", text);
    const tToolRun run = RunTool(OSTREL_LBM, {"compile", folder.Path() + "/Doc.xml", folder.Path() + "/Doc.lbm"}, folder);
    EXPECT_EQ(run.iExit, 0) << run.sErr;
    return ReadBytes(folder.Path() + "/Doc.lbm");
}

// The intro's video entity with other file names, loose beside the program.
void WriteIntroVideoEntity(const CGameHarness& game, const std::string& video, const std::string& soundTrack)
{
    game.WriteProgramFile("Entities/Intro/IntroVideo.lbm",
                          CompileXml("<Entity Name=\"IntroVideo\">\n"
                                     "  <Model FileName=\"Cover.xml\"/>\n"
                                     "  <p3Position Value=\"512,384,0.5\"/>\n"
                                     "  <p3Scale Value=\"512,256,1\"/>\n"
                                     "  <AIList><PrefixAIList><AI Name=\"CAIPlayOggVideo\">\n"
                                     "    <sVideoFileName Value=\"" + video + "\"/>\n"
                                     "    <sAudioFileName Value=\"" + soundTrack + "\"/>\n"
                                     "    <bLooped Value=\"true\"/><bDieOnFinish Value=\"false\"/>\n"
                                     "    <bAutoCreateTargetTexture Value=\"true\"/>\n"
                                     "    <iTargetTextureWidth Value=\"128\"/><iTargetTextureHeight Value=\"64\"/>\n"
                                     "  </AI></PrefixAIList><AIPhysics Name=\"CAINoPhysics\"/></AIList>\n"
                                     "</Entity>\n"));
}

// The video's quad (Models/Quad.x) with a texture named in its material.
void NameATextureInTheQuad(const CGameHarness& game, const std::string& texture)
{
    std::string  model    = ProgramFile(game, "Models/Quad.x");
    const size_t material = model.find("Material {");
    const size_t end      = model.find('}', material);
    ASSERT_NE(end, std::string::npos);
    model.insert(end, "  TextureFilename { \"" + texture + "\"; }\n      ");
    game.WriteProgramFile("Models/Quad.x", model);
}

// Swaps the bits of one byte in the middle of a member inside Data.grp.
void DamageGroupMember(const CGameHarness& game, const std::string& relative)
{
    std::string       group  = ProgramFile(game, "Data.grp");
    const std::string member = GroupMember(relative);
    const size_t      at     = group.find(member);
    ASSERT_NE(at, std::string::npos) << relative;
    group[at + member.size() / 2] ^= 0x5A;
    game.WriteProgramFile("Data.grp", group);
}

using tDamage = std::function<void(const CGameHarness&)>;

struct tPlaysOnCase
{
    const char*                     name;
    tDamage                         damage;
    std::vector<std::string>        lines;      // each the text of some line of the log
    std::vector<std::string>        stillWork;  // lines of the parts the damage does not touch
    std::vector<std::string>        once = {};  // each the text of exactly one line: a failure says itself once
};

// What every run that plays on shows: the scene's parts the damage leaves
// alone are still there.
const std::string kVideoPlays = "enTheoraPlayer:Initialize: Created stream from grouped file.";
const std::string kMusicPlays = "Created Music Stream from grouped file: ";
// The title screen made the logo: it is in the entity list dumped at the end.
const std::string kLogoMade   = "IntroLogo (visible)";

}  // namespace

// Each row damages one thing; the program logs it and runs every tick.
TEST(EndToEndDamagedData, TheProgramLogsWhatIsDamagedAndPlaysOn)
{
    const tPlaysOnCase cases[] = {
        {"the entity index cut short",
         [](const CGameHarness& g) { g.WriteProgramFile("AllEntities.lbm", FirstHalf(ProgramFile(g, "AllEntities.lbm"))); },
         {"allentities.lbm is damaged (wrong checksum)", "Failed to load XML: ",
          "Entity Manager Warning: Can't create entity by name: Intro"},
         {"Created Sound Sample from generic file: "}},
        {"a loose scene cut short: its group member is used",
         [](const CGameHarness& g) { g.WriteProgramFile("Scenes/Intro.lbm", FirstHalf(GroupMember("Scenes/Intro.lbm"))); },
         {"scenes\\intro.lbm is damaged (wrong checksum); the group file's copy is used when there is one"},
         {kLogoMade, kVideoPlays, kMusicPlays}},
        {"a loose entity cut short: its group member is used",
         [](const CGameHarness& g) {
             g.WriteProgramFile("Entities/Intro/IntroLogo.lbm", FirstHalf(GroupMember("Entities/Intro/IntroLogo.lbm")));
         },
         {"entities\\intro\\intrologo.lbm is damaged (wrong checksum); the group file's copy is used when there is one"},
         {kLogoMade, kVideoPlays, kMusicPlays}},
        {"an entity damaged inside Data.grp",
         [](const CGameHarness& g) { DamageGroupMember(g, "Entities/Intro/IntroVideo.lbm"); },
         {"Failed to load XML: ", "Entities\\Intro\\IntroVideo.xml"},
         {kLogoMade, kMusicPlays},
         {"Warning: the group file's document ", "entities\\intro\\introvideo.lbm is damaged (wrong checksum)"}},
        {"a missing texture",
         [](const CGameHarness& g) { NameATextureInTheQuad(g, "Missing.png"); },
         {"LoadTexture( \"", "missing.png\", true ) -- failed."},
         {kLogoMade, kVideoPlays}},
        {"a texture that is no image",
         [](const CGameHarness& g) {
             NameATextureInTheQuad(g, "Broken.png");
             g.WriteProgramFile("Models/Broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + Garbage(200));
         },
         {"broken.png' is not a readable image", "broken.png\", true ) -- failed."},
         {kLogoMade, kVideoPlays}},
        {"a texture cut short",
         [](const CGameHarness& g) {
             NameATextureInTheQuad(g, "Cut.tga");
             g.WriteProgramFile("Models/Cut.tga", FirstHalf(ProgramFile(g, "Fonts/Image.tga")));
         },
         {"cut.tga' is damaged (cut short).", "cut.tga\", true ) -- failed."},
         {kLogoMade, kVideoPlays}},
        {"a missing model",
         [](const CGameHarness& g) { g.RemoveProgramFile("Models/Quad.x"); },
         {"Failed to create X-Model: ", "models\\quad.x"},
         {kLogoMade, kMusicPlays}},
        {"a model cut short",
         [](const CGameHarness& g) { g.WriteProgramFile("Models/Quad.x", FirstHalf(ProgramFile(g, "Models/Quad.x"))); },
         {"Models/Quad.x' is damaged: ", "Failed to create X-Model: "},
         {kLogoMade, kMusicPlays},
         {"Models/Quad.x' is damaged: ", "Failed to create X-Model: "}},
        {"a missing font",
         [](const CGameHarness& g) { g.RemoveProgramFile("Fonts/DejaVuSans.ttf"); },
         {"Error! CFontManager: Can't find TTF font file! (", "fonts\\dejavusans.ttf)"},
         {kLogoMade, kVideoPlays},
         {"Error! CFontManager: Can't find TTF font file! ("}},
        {"a font that is no font",
         [](const CGameHarness& g) { g.WriteProgramFile("Fonts/DejaVuSans.ttf", Garbage(3000)); },
         {"Error! CFontManager: Unsupported font format! ("},
         {kLogoMade, kVideoPlays},
         {"Error! CFontManager: Unsupported font format! ("}},
        {"a missing sound",
         [](const CGameHarness& g) { g.RemoveProgramFile("Sound/Chime.wav"); },
         {"Failed to load Sound Sample from file: ", "Sound\\Chime.wav", "(used in Sound Event \"chime\")"},
         {kLogoMade, kVideoPlays, kMusicPlays}},
        {"music cut short: what is there plays",
         [](const CGameHarness& g) { g.WriteProgramFile("Music/Intro.ogg", FirstHalf(GroupMember("Music/Intro.ogg"))); },
         {"Music/Intro.ogg\" ends early (cut short or damaged); the "},
         {kLogoMade, kVideoPlays, "Created Music Stream from generic file: "},
         {"ends early"}},
        {"music that is no sound",
         [](const CGameHarness& g) { g.WriteProgramFile("Music/Intro.ogg", Garbage(3000)); },
         {"Music/Intro.ogg\" is not a sound we can read", "Failed to create music stream by file "},
         {kLogoMade, kVideoPlays}},
        {"a missing video",
         [](const CGameHarness& g) { WriteIntroVideoEntity(g, ".\\Video\\Missing.ogv", ".\\Video\\Intro.wav"); },
         {"enTheoraPlayer:Initialize: Failed to open grouped input file.",
          "CAIPlayOggVideo::Failed to initialize Theora Player."},
         {kLogoMade, kMusicPlays}},
        {"a video that is no video",
         [](const CGameHarness& g) { g.WriteProgramFile("Video/Intro.ogv", Garbage(3000)); },
         {"enTheoraPlayer:Initialize: Error -- eof reached (1).",
          "CAIPlayOggVideo::Failed to initialize Theora Player."},
         {kLogoMade, kMusicPlays}},
        {"a video that ends after its headers: its loop is not restarted every tick",
         [](const CGameHarness& g) { g.WriteProgramFile("Video/Intro.ogv", GroupMember("Video/Intro.ogv").substr(0, 4000)); },
         {"CAIPlayOggVideo: '", "Video\\Intro.ogv' ends before its first frame; it is not restarted."},
         {kLogoMade, kMusicPlays}},
        {"a video cut short: what is there plays, and its loop says so once",
         [](const CGameHarness& g) { g.WriteProgramFile("Video/Intro.ogv", FirstHalf(GroupMember("Video/Intro.ogv"))); },
         {"Video\\Intro.ogv' is damaged (cut short); what could be read was played."},
         {kLogoMade, kMusicPlays, "enTheoraPlayer:Initialize: Created stream from generic file."},
         {"is damaged (cut short)"}},
        {"a missing sound track: the video plays on the game's clock",
         [](const CGameHarness& g) { WriteIntroVideoEntity(g, ".\\Video\\Intro.ogv", ".\\Video\\Missing.wav"); },
         {"Failed to load Sound Stream from file: ", "Video\\Missing.wav"},
         {kLogoMade, kVideoPlays, kMusicPlays}},
        {"a window size past any screen in the player's settings",
         [](const CGameHarness& g) {
             std::ofstream(g.UserFile("WindowSettings.ini"), std::ios::binary)
                 << "FullScreen=0\nWidth=100000\nHeight=100000\n";
         },
         {"Warning: window size 100000x100000 in '", "' is out of range; 1024x768 is used.",
          "Selected windowed mode 1024x768"},
         {kLogoMade, kVideoPlays, kMusicPlays},
         {"Warning: window size 100000x100000 in '"}},
        {"a damaged line in the player's settings: read at start, written back at the end, said once",
         [](const CGameHarness& g) {
             std::ofstream(g.UserFile("WindowSettings.ini"), std::ios::binary) << "FullScreen=0\nthis line is damaged\n";
         },
         {"WindowSettings.ini' is damaged; unreadable lines were skipped.", "Selected windowed mode 1024x768"},
         {kLogoMade, kVideoPlays, kMusicPlays},
         {"Warning: settings file '"}},
        {"a script with a syntax error",
         [](const CGameHarness& g) {
             g.WriteProgramFile("Scripts/IntroLogo.lub", "class 'FadeIn' (CAIFSMState\nfunction FadeIn:Tick(\n");
         },
         {"Lua script syntax error: Scripts\\IntroLogo.lub:2: ", "Error! Failed to create FSM instance ("},
         {kLogoMade, kVideoPlays, kMusicPlays}},
        {"a missing script",
         [](const CGameHarness& g) { g.RemoveProgramFile("Scripts/IntroLogo.lub"); },
         {"Error: Failed to find LUA script file Scripts\\IntroLogo.lub.", "Error! Failed to create FSM instance ("},
         {kLogoMade, kVideoPlays, kMusicPlays},
         {"Error: Failed to find LUA script file ", "Error! Failed to create FSM instance ("}},
        {"an empty script: no script, like a missing one",
         [](const CGameHarness& g) { g.WriteProgramFile("Scripts/IntroLogo.lub", ""); },
         {"Error: Failed to find LUA script file Scripts\\IntroLogo.lub.", "Error! Failed to create FSM instance ("},
         {kLogoMade, kVideoPlays, kMusicPlays},
         {"Error: Failed to find LUA script file ", "Error! Failed to create FSM instance ("}},
    };
    int row = 0;
    for (const tPlaysOnCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGameHarness game;
        game.m_iTicks  = kTicks;
        game.m_bWindow = kOnTheWindow;
        game.m_sReplayScript = kSkipStudio;
        c.damage(game);
        EXPECT_EQ(game.Run({"/debuginfolevel", "3"}), 0);
        EXPECT_EQ(game.m_iTicksRun, kTicks);
        EXPECT_TRUE(game.Log().Contains("=========== Program Finished ==========="));
        if (kOnTheWindow) {
            EXPECT_FALSE(game.WriteScreenshot("damaged-data-" + std::to_string(++row) + ".png").empty());
        }
        for (const std::vector<std::string>* lines : {&c.lines, &c.stillWork}) {
            for (const std::string& line : *lines) {
                EXPECT_TRUE(game.Log().Contains(line)) << "no line with: " << line;
            }
        }
        for (const std::string& line : c.once) {
            EXPECT_EQ(game.Log().Count(line), 1) << "lines with: " << line;
        }
    }
}

// The frontend's hint draws with the image font: its description cut short
// is said once (its document's damage, then the failure), not again by the
// font's restore and the application's device hooks.
TEST(EndToEndDamagedData, AFontDescriptionCutShortIsReportedOnce)
{
    CGameHarness game;
    game.m_iTicks  = 60;
    game.m_bWindow = kOnTheWindow;
    game.m_bShowcaseGlue = true;
    game.WriteProgramFile("Fonts/Image.lbm", FirstHalf(ProgramFile(game, "Fonts/Image.lbm")));
    EXPECT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 60);
    EXPECT_EQ(game.Log().Count("fonts\\image.lbm is damaged (wrong checksum)"), 1);
    EXPECT_TRUE(game.Log().Contains("Failed to load XML: "));
    EXPECT_EQ(game.Log().Count("Fonts\\Image.xml"), 1);
    EXPECT_TRUE(game.Log().Contains("=========== Program Finished ==========="));
}

// A group file that cannot be read ends the start-up with its message and
// code 1, before any tick: nothing of the game can be found without it.
TEST(EndToEndDamagedData, AnUnreadableGroupFileEndsTheStartWithItsMessage)
{
    if (kOnTheWindow) {
        GTEST_SKIP() << "nothing is drawn: the start ends before the window";
    }
    const struct {
        const char* name;
        tDamage     damage;
        const char* reason;
    } cases[] = {
        {"garbage", [](const CGameHarness& g) { g.WriteProgramFile("Data.grp", Garbage(5000)); },
         "Wrong version of the group file"},
        {"cut short", [](const CGameHarness& g) { g.WriteProgramFile("Data.grp", FirstHalf(ProgramFile(g, "Data.grp"))); },
         "Wrong suffix signature of the group file. File corrupt."},
        {"missing", [](const CGameHarness& g) { g.RemoveProgramFile("Data.grp"); }, "Failed to open group file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGameHarness game;
        c.damage(game);
        EXPECT_EQ(game.Run({}), 1);
        EXPECT_EQ(game.m_iTicksRun, 0);
        EXPECT_TRUE(game.Log().Contains(c.reason));
        EXPECT_TRUE(game.Log().Contains("Failed to initialize GRP data file. Please reinstall the application."));
    }
}

// A script that fails while the game calls it is fatal: the program logs the
// error (and shows its box, only logged here) and ends with code 1 at once. Nothing comes after the
// last line: the exit runs none of the game's teardown from the middle of a
// frame (which used to free the sound device and the model cache in the
// wrong order and crash on the way out).
TEST(EndToEndDamagedData, AScriptFailingInATickEndsTheProgramWithItsMessage)
{
    if (kOnTheWindow) {
        GTEST_SKIP() << "the exit does not depend on the device";
    }
    CGameHarness game;
    game.m_iTicks     = kTicks;
    game.m_sReplayScript = kSkipStudio;
    std::string script = ProgramFile(game, "Scripts/IntroLogo.lub");
    const size_t tick  = script.find("function FadeIn:Tick()");
    ASSERT_NE(tick, std::string::npos);
    script.insert(tick + std::string("function FadeIn:Tick()").size(), "\n    error('the logo broke')\n");
    game.WriteProgramFile("Scripts/IntroLogo.lub", script);

    EXPECT_EXIT(
        {
            CStderrLog log;
            game.Run({});
        },
        ::testing::ExitedWithCode(1),
        "Lua script has caused an error: Scripts\\\\IntroLogo.lub:[0-9]+: the logo broke\n"
        "[^\n]*Terminating program abnormally\\.\n$");
}

namespace {

// The player's saved game, as a profiles file of the per-user folder holds it.
const char* const kSavedGame =
    "<Profiles sLastActiveProfile=\"Tester\" Version=\"4\">\n"
    "  <Profile Name=\"Tester\" iTopic=\"2\" sTime=\"2026-01-01\">\n"
    "    <Game><Demo><iMarker Value=\"42\"/></Demo></Game>\n"
    "    <PlayerAI/>\n"
    "  </Profile>\n"
    "</Profiles>\n";

std::string ProfilesFile(const CGameHarness& game) { return game.UserFile("Profiles/Profiles.lbm"); }

void WriteUserFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// True when the bytes are a profiles document whose "Tester" keeps the saved game.
bool HoldsTheSavedGame(const std::string& bytes)
{
    const std::unique_ptr<enXml> root =
        BinaryXmlReadDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const std::string none;
    for (const enXml* profile = root ? root->GetFirstChild() : nullptr; profile; profile = profile->GetNext()) {
        int32_t marker = 0;
        if (profile->GetStringAttributeRet(hashstring("Name"), none) == "Tester") {
            const enXml* game = profile->FindChild(hashstring("Game"));
            const enXml* demo = game ? game->FindChild(hashstring("Demo")) : nullptr;
            return demo && demo->GetIntSubParameter(hashstring("iMarker"), marker) && marker == 42;
        }
    }
    return false;
}

// Data.grp packed again from the build's members without one of them.
void RepackGroupWithout(const CGameHarness& game, const std::string& relative)
{
    const CTempFolder folder;
    std::filesystem::copy(std::string(OSTREL_BINARY_DIR) + "/data-group", folder.Path() + "/members",
                          std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(folder.Path() + "/members/" + relative)) << relative;
    const tToolRun run = RunTool(OSTREL_GRP, {"pack", folder.Path() + "/members", folder.Path() + "/Data.grp"}, folder);
    ASSERT_EQ(run.iExit, 0) << run.sErr;
    game.WriteProgramFile("Data.grp", ReadBytes(folder.Path() + "/Data.grp"));
}

// The program folder's file as the build made it, a loose copy removed.
void Mend(const CGameHarness& game, const std::string& relative)
{
    const std::string built = std::string(OSTREL_BINARY_DIR) + "/bin/" + relative;
    if (std::filesystem::exists(built)) {
        game.WriteProgramFile(relative, ReadBytes(built));
    } else {
        game.RemoveProgramFile(relative);
    }
}

struct tGameFileCase
{
    const char*              name;
    std::vector<std::string> tokens;
    tDamage                  damage;
    std::vector<std::string> mend;    // program files put back as built
    std::vector<std::string> lines;   // each the text of some line of the log
};

}  // namespace

// The game's own files damaged while a new game starts over a player's
// saved game: each run logs the damage and runs to its end, and the saved
// game is still in the profiles file, and still loads once the damage is
// mended.
TEST(EndToEndDamagedData, TheGamesOwnFilesDamagedLeaveThePlayersSavedGame)
{
    if (kOnTheWindow) {
        GTEST_SKIP() << "the game's data, not its drawing";
    }
    const std::string saved = CompileXml(kSavedGame);
    ASSERT_TRUE(HoldsTheSavedGame(saved));
    const std::vector<std::string> kGame = {"/scene", "Game.xml", "/debuginfolevel", "2"};
    const tGameFileCase cases[] = {
        {"the globals file missing from Data.grp", kGame,
         [](const CGameHarness& g) { RepackGroupWithout(g, "Scenario/Globals.lbm"); },
         {"Data.grp"},
         {"Failed to load scenario Globals xml. (\""}},
        {"a topic file missing from Data.grp", {"/scene", "Game.xml", "/topic", "2", "/debuginfolevel", "2"},
         [](const CGameHarness& g) { RepackGroupWithout(g, "Scenario/Topic2.lbm"); },
         {"Data.grp"},
         {"Failed to load scenario topic xml. (\""}},
        {"level caches that are garbage", kGame,
         [](const CGameHarness& g) {
             for (const char* cache : {"Map.cache", "Map.terrain", "Map.flat", "Map.surface"}) {
                 g.WriteProgramFile(std::string("Levels/") + cache, Garbage(5000));
             }
         },
         {"Levels/Map.cache", "Levels/Map.terrain", "Levels/Map.flat", "Levels/Map.surface"},
         // Each is made again from the level's own files.
         {"Ignoring cache", "Created level cache file.", "Terrain is saved to cache successfully",
          "FlatObj Mesh is saved to cache successfully", "Surfaces Map is saved to cache successfully"}},
        {"a catalogue damaged inside Data.grp", kGame,
         [](const CGameHarness& g) { DamageGroupMember(g, "GameAssets/InventoryItems.lbm"); },
         {"Data.grp"},
         {"gameassets\\inventoryitems.lbm is damaged (wrong checksum)"}},
        {"a loose catalogue cut short: its group member is used", kGame,
         [](const CGameHarness& g) {
             g.WriteProgramFile("GameAssets/InventoryItems.lbm", FirstHalf(GroupMember("GameAssets/InventoryItems.lbm")));
         },
         {"GameAssets/InventoryItems.lbm"},
         {"gameassets\\inventoryitems.lbm is damaged (wrong checksum); the group file's copy is used when there is one"}},
    };
    for (const tGameFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGameHarness game;
        WriteUserFile(ProfilesFile(game), saved);
        c.damage(game);
        game.m_iTicks = 240;
        // The catalogues are read once a process; this one reads them again
        // from the run's files as a fresh start of the program would.
        game.m_onTick = [](CMyD3DApplication&, int tick) {
            if (tick == 1) {
                CGameAssets::Instance().LoadAll();
            }
        };
        EXPECT_EQ(game.Run(c.tokens), 0);
        EXPECT_EQ(game.m_iTicksRun, 240);
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(game.Log().Contains(line)) << "no line with: " << line;
        }
        EXPECT_TRUE(HoldsTheSavedGame(ReadBytes(ProfilesFile(game))));

        for (const std::string& file : c.mend) {
            Mend(game, file);
        }
        bool stillSaved = false;
        game.m_iTicks   = 5;
        game.m_onTick   = [&](CMyD3DApplication&, int tick) {
            if (tick == 1) {
                CGameAssets::Instance().LoadAll();
            }
            const gaGameManager& manager = gaGameManager::Instance();
            stillSaved = manager.GetLastActiveProfile() == "Tester" && !manager.HasNoSavedGame("Tester");
        };
        EXPECT_EQ(game.Run({}), 0);
        EXPECT_TRUE(stillSaved);
        if (HasFailure()) {
            for (const std::string& line : game.Log().Lines()) {
                std::printf("%s\n", line.c_str());
            }
            return;
        }
    }
}

namespace {

std::vector<std::string> SetAsideProfiles(const CGameHarness& game)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(game.UserFolder() + "/Profiles")) {
        if (entry.path().filename().string().rfind("Profiles.lbm.unreadable-", 0) == 0) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

}  // namespace

// The player's profiles file damaged: what does not read is set aside (never
// written over), and the backup beside it brings the saved game back.
TEST(EndToEndDamagedData, AProfilesFileThatDoesNotReadIsSetAsideAndTheBackupLoads)
{
    if (kOnTheWindow) {
        GTEST_SKIP() << "the player's files, not the drawing";
    }
    const std::string saved = CompileXml(kSavedGame);
    const struct {
        const char* name;
        std::string bytes;
        const char* why;   // a line of the reader, or "" when the set-aside line says it all
    } cases[] = {
        {"cut short", FirstHalf(saved), ""},
        {"another format's bytes", std::string("\x89PNG\r\n\x1a\n", 8) + Garbage(300), ""},
        {"a binary document of another kind", CompileXml("<Options Version=\"4\"><fMusicVolume Value=\"0.5\"/></Options>\n"),
         "Profiles file has wrong format."},
        {"an empty file", "", ""},
    };
    for (const auto& c : cases) {
        for (const bool backup : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (backup ? ", a backup beside it" : ", no backup"));
            CGameHarness game;
            WriteUserFile(ProfilesFile(game), c.bytes);
            if (backup) {
                WriteUserFile(ProfilesFile(game) + ".bak", saved);
            }
            game.m_iTicks = 10;
            bool loaded   = false;
            game.m_onTick = [&](CMyD3DApplication&, int) {
                const gaGameManager& manager = gaGameManager::Instance();
                loaded = manager.GetLastActiveProfile() == "Tester" && !manager.HasNoSavedGame("Tester");
            };
            EXPECT_EQ(game.Run({"/debuginfolevel", "2"}), 0);
            EXPECT_EQ(game.m_iTicksRun, 10);
            EXPECT_TRUE(game.Log().Contains("cannot be read; set aside as"));
            if (*c.why) {
                EXPECT_TRUE(game.Log().Contains(c.why));
            }
            // The damaged bytes are kept as they were, whatever the run wrote.
            const std::vector<std::string> aside = SetAsideProfiles(game);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
            EXPECT_EQ(loaded, backup);
            if (backup) {
                EXPECT_TRUE(game.Log().Contains("Warning: profiles restored from the backup"));
                EXPECT_TRUE(HoldsTheSavedGame(ReadBytes(ProfilesFile(game) + ".bak")));
            } else {
                EXPECT_TRUE(game.Log().Contains("Warning. Failed to load profiles."));
            }
        }
    }
}

namespace {

constexpr const char* kConditionScript = "Scripts/Conditions/Topic3_ArrowsLeft.lub";

// Topic 2 as the build packed it, its graph's links changed, written loose
// beside the program (loose files win over the group's).
void ChangeTopic2Links(const CGameHarness& game, const std::function<void(enXml& links)>& change)
{
    const std::string            bytes = GroupMember("Scenario/Topic2.lbm");
    const std::unique_ptr<enXml> topic =
        BinaryXmlReadDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(topic);
    enXml* const graph = topic->FindChild(hashstring("ScenarioTopicGraph"));
    enXml* const links = graph ? graph->FindChild(hashstring("Links")) : nullptr;
    ASSERT_TRUE(links);
    change(*links);
    std::vector<uint8_t> changed;
    ASSERT_TRUE(BinaryXmlWriteDocument(*topic, changed));
    game.WriteProgramFile("Scenario/Topic2.lbm", std::string(changed.begin(), changed.end()));
}

// Topic 2's start takes its first node only when the arrows' condition
// script says so: the script runs as the topic begins.
void MakeTopic2StartOnACondition(const CGameHarness& game)
{
    ChangeTopic2Links(game, [](enXml& links) {
        enXml* start = nullptr;
        for (enXml* link = links.GetFirstChild(); link && !start; link = link->GetNext()) {
            int32_t from = 0;
            if (link->GetIntSubParameter(hashstring("iFrom"), from) && from == -2) {
                start = link;
            }
        }
        ASSERT_TRUE(start);
        auto* condition = new enXml(hashstring("sConditionScript"));
        condition->SetStringAttribute(hashstring("Value"), "Conditions\\Topic3_ArrowsLeft.lua");
        start->AddChild(condition);
    });
}

const std::vector<std::string> kTopic2 = {"/scene", "Game.xml", "/topic", "2", "/debuginfolevel", "2"};

// A run after the damage is mended finds the player's saved game.
void ExpectTheSavedGameLoads(CGameHarness& game)
{
    game.RemoveProgramFile(kConditionScript);
    game.WriteProgramFile(kConditionScript, ReadBytes(std::string(OSTREL_BINARY_DIR) + "/bin/" + kConditionScript));
    bool loaded   = false;
    game.m_iTicks = 5;
    game.m_onTick = [&](CMyD3DApplication&, int) {
        const gaGameManager& manager = gaGameManager::Instance();
        loaded = manager.GetLastActiveProfile() == "Tester" && !manager.HasNoSavedGame("Tester");
    };
    EXPECT_EQ(game.Run({}), 0);
    EXPECT_TRUE(loaded);
}

}  // namespace

// A condition script that cannot be read is logged and its link not taken;
// the game plays on in the same topic (the script's node waits), rather than
// finding its graph stuck and going on to the next topic, which the save at a
// topic's end would have kept for good.
TEST(EndToEndDamagedData, AConditionScriptThatDoesNotReadIsLoggedAndTheGamePlaysOn)
{
    if (kOnTheWindow) {
        GTEST_SKIP() << "the game's scripts, not the drawing";
    }
    const struct {
        const char* name;
        std::string script;   // empty: the file is missing
        const char* line;
    } cases[] = {
        {"a syntax error", "function Condition()\n    return InventoryManagerInstance:(\nend\n",
         "Lua script syntax error: Scripts\\Conditions\\Topic3_ArrowsLeft.lub:2: "},
        {"missing", "", "Error: Failed to find LUA script file Scripts\\Conditions\\Topic3_ArrowsLeft.lub."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGameHarness game;
        WriteUserFile(ProfilesFile(game), CompileXml(kSavedGame));
        MakeTopic2StartOnACondition(game);
        if (c.script.empty()) {
            game.RemoveProgramFile(kConditionScript);
        } else {
            game.WriteProgramFile(kConditionScript, c.script);
        }
        game.m_iTicks = 400;
        EXPECT_EQ(game.Run(kTopic2), 0);
        EXPECT_EQ(game.m_iTicksRun, 400);
        EXPECT_TRUE(game.Log().Contains(c.line)) << "no line with: " << c.line;
        // The topic waits at its start; it is neither finished nor skipped.
        EXPECT_TRUE(game.Log().Contains("CScenarioPlayer: the condition script \"Conditions\\Topic3_ArrowsLeft.lua\" "
                                        "cannot be run; node -2 waits and the topic goes on without it."));
        EXPECT_FALSE(game.Log().Contains("CScenarioPlayer: Node is started (id=1)."));
        EXPECT_FALSE(game.Log().Contains("Graph is stuck!"));
        EXPECT_FALSE(game.Log().Contains("Topic 2 is finished."));
        EXPECT_EQ(gaGameManager::Instance().iCurrentTopic, 2);
        EXPECT_TRUE(HoldsTheSavedGame(ReadBytes(ProfilesFile(game))));
        ExpectTheSavedGameLoads(game);
    }
}

// A condition script that fails while the scenario calls it ends the program
// with its message, as any script failing in a tick does; the player's saved
// game is left as it was and loads in the next run.
TEST(EndToEndDamagedData, AConditionScriptFailingEndsTheProgramAndLeavesTheSavedGame)
{
    if (kOnTheWindow) {
        GTEST_SKIP() << "the exit does not depend on the device";
    }
    CGameHarness game;
    WriteUserFile(ProfilesFile(game), CompileXml(kSavedGame));
    MakeTopic2StartOnACondition(game);
    game.WriteProgramFile(kConditionScript, "function Condition()\n    error('the condition broke')\nend\n");
    game.m_iTicks = 400;
    EXPECT_EXIT(
        {
            CStderrLog log;
            game.Run(kTopic2);
        },
        ::testing::ExitedWithCode(1),
        "Lua script has caused an error: Scripts\\\\Conditions\\\\Topic3_ArrowsLeft.lub:2: the condition broke\n"
        "[^\n]*Terminating program abnormally\\.\n$");
    EXPECT_TRUE(HoldsTheSavedGame(ReadBytes(ProfilesFile(game))));
    ExpectTheSavedGameLoads(game);
}

namespace {

// The game logic of the demo, saving every half second of play.
void SaveOften(const CGameHarness& game)
{
    std::string logic = ReadBytes(std::string(OSTREL_SOURCE_DIR) + "/data/Grouped/Entities/Game/GameLogic.xml");
    for (const std::string key : {"<fAutosavePeriod Value=\"", "<fAutosaveRetryPeriod Value=\""}) {
        const size_t at = logic.find(key);
        ASSERT_NE(at, std::string::npos);
        logic.replace(at + key.size(), logic.find('"', at + key.size()) - at - key.size(), "0.5");
    }
    game.WriteProgramFile("Entities/Game/GameLogic.lbm", CompileXml(logic));
}

// Topic 2's start linked straight to its finish: the topic ends as it
// begins and the next one is loaded.
void MakeTopic2EndAtOnce(const CGameHarness& game)
{
    ChangeTopic2Links(game, [](enXml& links) {
        links.DeleteChildren();
        enXml* const link = links.AddChild(hashstring("Link"));
        link->AddChild(hashstring("iFrom"))->SetIntAttribute(hashstring("Value"), -2);
        link->AddChild(hashstring("iTo"))->SetIntAttribute(hashstring("Value"), -3);
        link->AddChild(hashstring("bWeak"))->SetBoolAttribute(hashstring("Value"), false);
    });
}

// The topic of the saved game's story in the profiles file; -1 without one.
int32_t SavedStoryTopic(const CGameHarness& game, const std::string& name)
{
    const std::string            bytes = ReadBytes(ProfilesFile(game));
    const std::unique_ptr<enXml> root =
        BinaryXmlReadDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const std::string none;
    for (const enXml* profile = root ? root->GetFirstChild() : nullptr; profile; profile = profile->GetNext()) {
        const enXml* story = profile->FindChild(hashstring("ScenarioTopic"));
        int32_t      topic = -1;
        if (profile->GetStringAttributeRet(hashstring("Name"), none) == name && story &&
            story->GetIntAttribute(hashstring("iTopicNumber"), topic)) {
            return topic;
        }
    }
    return -1;
}

}  // namespace

// The next topic's file missing when a topic ends: the game plays on without
// a story, and the autosave keeps the last save that has one rather than
// replace it; with the file back, that save continues.
TEST(EndToEndDamagedData, ANextTopicThatDoesNotLoadIsNotSavedOverTheLastSave)
{
    if (kOnTheWindow) {
        GTEST_SKIP() << "the game's data, not its drawing";
    }
    namespace fs = std::filesystem;
    const std::vector<std::string> kTopic2Game = {"/scene", "Game.xml", "/topic", "2", "/debuginfolevel", "2"};
    const CTempFolder carried;   // the per-user folder from run to run
    const auto carry = [&carried](const std::string& from, const std::string& to) {
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    };
    // Each run has its own program folder: the documents a run read stay
    // cached by their paths for the process.
    {
        CGameHarness game;
        SaveOften(game);
        game.m_iTicks = 1300;   // topic 2's first talk allows no save for some 1100 ticks
        ASSERT_EQ(game.Run(kTopic2Game), 0);
        ASSERT_TRUE(game.Log().Contains("Starting Autosave"));
        ASSERT_EQ(SavedStoryTopic(game, "autosave"), 2);
        carry(game.UserFolder(), carried.Path());
    }
    {
        CGameHarness game;
        carry(carried.Path(), game.UserFolder());
        SaveOften(game);
        MakeTopic2EndAtOnce(game);
        RepackGroupWithout(game, "Scenario/Topic3.lbm");
        game.m_iTicks = 300;
        EXPECT_EQ(game.Run(kTopic2Game), 0);
        EXPECT_TRUE(game.Log().Contains("CScenarioTopic: Topic 2 is finished."));
        EXPECT_TRUE(game.Log().Contains("Failed to load scenario topic xml. (\""));
        EXPECT_TRUE(game.Log().Contains("Starting Autosave"));
        EXPECT_TRUE(game.Log().Contains("CScenarioTopic: the topic could not be loaded; there is no story to save."));
        EXPECT_TRUE(game.Log().Contains("gaGameManager: the game was not saved; profile \"autosave\" keeps its last save."));
        EXPECT_EQ(SavedStoryTopic(game, "autosave"), 2);
        carry(game.UserFolder(), carried.Path());
    }
    // The files as built: the last save continues with its story.
    CGameHarness game;
    carry(carried.Path(), game.UserFolder());
    int32_t story = 0;
    game.m_iTicks = 300;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == 5) {
            gaGameManager::Instance().SelectLastActiveProfile();
            PostStartSequence(true);
        }
        if (GameLogicState() == CAIGameLogic::STATE_PLAY && story == 0) {
            story = CScenarioTopic::Instance().GetTopic();
        }
    };
    EXPECT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(story, 2);
    EXPECT_FALSE(game.Log().Contains("no saved game to continue"));
}
