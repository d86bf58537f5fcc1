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
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"
#include "tests/support/CLogCapture.h"
#include "tests/e2e/CGameHarness.h"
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
