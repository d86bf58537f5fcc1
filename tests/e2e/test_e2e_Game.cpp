// A game played over three runs of the program on one per-user folder: a new
// profile starts topic 1 on the demo map behind the loading window, shows its
// splash paused, plays (an informer and a flyer, the view stopped by the
// camera-limit zone) and autosaves; the next run continues the saved game;
// the third finds the profiles file cut, sets it aside and uses the backup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Informers/Informers.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Zones/CZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/xml/enXml.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/gaEntityManager.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/GameStart.h"
#include "tests/support/CTempFolder.h"

namespace fs = std::filesystem;

namespace {

// Scripted input starts on this tick in both the first and second runs; the loading state must be
// seen after it.
constexpr int kStartTick = 5;

// Reads the viewport origin as a 3D vector from the broker and keeps x and y. Run two expects it
// to equal the hero's position minus (512, 384).
CVector2 View()
{
    CVector3 view;
    CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view);
    return CVector2(view.x, view.y);
}

// With no live hero this yields (-1, -1), so position checks fail instead of dereferencing null.
CVector2 HeroPosition()
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    return hero ? hero->GetGroundPosition() : CVector2(-1.0f, -1.0f);
}

// Keeps the zones manager's own order. The expectations compare order, and a fresh map and a
// restored save list the same ten IDs in different orders.
std::vector<std::string> ZoneIDs()
{
    std::vector<std::string> ids;
    for (const CZone* zone : CZonesManager::Instance().GetZones()) {
        ids.push_back(zone->sID.str());
    }
    return ids;
}

std::string Profiles(const CGameHarness& game) { return game.UserFile("Profiles/Profiles.lbm"); }

// rfind with start position 0 can only match at index 0, so this is a prefix test on file names.
// directory_iterator throws if the Profiles folder is missing.
std::vector<std::string> SetAside(const CGameHarness& game)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(game.UserFolder() + "/Profiles")) {
        if (entry.path().filename().string().rfind("Profiles.lbm.unreadable-", 0) == 0) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

// Binary mode keeps the bytes exact for the comparison with the cut copy. An unopenable file
// yields an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(E2EGame, AGameSavedInOneRunContinuesInTheNextAndSurvivesACutProfilesFile)
{
    // The folder outlives all three harnesses: run one copies its user folder out to it, run two
    // copies in and back out, and run three only copies in.
    CTempFolder carried;   // the per-user folder between runs

    // ---- run one: a new profile, a new game ----
    {
        CGameHarness game;
        game.m_bWindow = true;
        // 1600 ticks leaves room for the autosave notice, which must come more than 1200 ticks
        // after play begins.
        game.m_iTicks  = 1600;

        std::vector<float> progress;
        // -1 means not yet seen. Each tick is recorded once, at first sighting.
        int  loadingTick = -1, splashTick = -1, playTick = -1, noticeTick = -1;
        bool pausedDuringSplash = false, levelActiveAtPlay = false;
        bool flyerMade = false, informerShown = false;
        CVector2 heroAtPlay, viewAtEdge;
        std::vector<std::string> zonesAtPlay;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            CBroker& broker = CBroker::Instance();
            // Names the new profile, confirms replacing any existing one and posts the start
            // sequence. Run two passes true here after selecting the last profile.
            if (tick == kStartTick) {
                broker.SetStringSubParameter("Profile\\sNewPlayerName", "Tester");
                PostAll({"ConfirmReplaceProfile"});
                PostStartSequence(false);
            }
            const int32_t state = GameLogicState();
            // Pictures of the frames drawn after their ticks, in tick order.
            const auto picture = [&game](int at, const char* name) { game.m_screenshotsAt.push_back({at, name}); };
            // One progress value is sampled per tick spent loading, so the vector's first four
            // entries are the first four loading ticks.
            if (state == CAIGameLogic::STATE_LOAD_MAP) {
                if (loadingTick < 0) {
                    loadingTick = tick;
                    picture(tick + 2, "game-loading.png");
                }
                progress.push_back(broker.GetFloatSubParameterRet("View\\Loading\\fProgress", -1.0f));
            }
            if (state == CAIGameLogic::STATE_SPLASH && splashTick < 0) {
                splashTick         = tick;
                picture(tick + 60, "game-splash.png");
                // Sampled only on the first splash tick. The check needs both the manager's pause
                // flag and the logic's loading flag.
                pausedDuringSplash = gaGameManager::Instance().bGamePaused && CAIGameLogic::IsLoading();
            }
            // Everything here runs once, on the first play tick. The marker 42 is written so run
            // two can find it restored from the save.
            if (state == CAIGameLogic::STATE_PLAY && playTick < 0) {
                playTick          = tick;
                levelActiveAtPlay = CLevelManager::Instance().IsLevelActive();
                heroAtPlay        = HeroPosition();
                zonesAtPlay       = ZoneIDs();
                broker.SetIntSubParameter("Game\\Demo\\iMarker", 42);
                // The hero steps aside before the save, so the restore shows.
                if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
                    hero->SetGroundPosition(CVector2(120.0f, 60.0f));
                }
            }
            // Without the playTick > 0 guard, playTick's -1 would make this fire at tick 29,
            // before play.
            if (playTick > 0 && tick == playTick + 30) {
                // The bag's size comes with its tool, which the demo does not grant yet.
                broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
                broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
                // flyerMade only records that SpawnItemFlyer returned an object at screen-centre
                // coordinates (512, 384).
                CInventoryManager::Instance().AddItemToInventory("Apple", 3, true, true);
                flyerMade = SpawnItemFlyer("Apple", CVector2(512.0f, 384.0f)) != nullptr;
            }
            // Two ticks after the flyer. GetShownInformer returning -1 means none is shown, and a
            // missing logic object also counts as not shown.
            if (playTick > 0 && tick == playTick + 32) {
                const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
                informerShown = logic && logic->GetInformers().GetShownInformer() != -1;
                picture(tick, "game-informer.png");
            }
            // Put on the shore's far side, the hero takes the view along until
            // the zone stops it; then he is back where the save will find him.
            if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
                // Ticks 500, 520 and 521 are absolute, not offsets from playTick. The view is read
                // after 20 ticks of following, and the hero returns at 521, well before the
                // autosave.
                if (tick == 500) {
                    hero->SetPosition(CVector2(900.0f, 0.0f));
                }
                if (tick == 520) {
                    picture(tick, "game-zone-edge.png");
                    viewAtEdge = View();
                }
                if (tick == 521) {
                    hero->SetPosition(CVector2(120.0f, 60.0f));
                }
            }
            // The first appearance of an entity named "System Text Message" is taken as the
            // autosave notice. Its picture is taken ten ticks later.
            if (noticeTick < 0 && gaEntityManager::Instance().GetEntityByName("System Text Message")) {
                noticeTick = tick;
                picture(tick + 10, "game-autosave-notice.png");
            }
        };
        // A non-zero exit code stops the test here, since nothing after it would be meaningful.
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

        EXPECT_GT(loadingTick, kStartTick);
        ASSERT_GE(progress.size(), 4u);
        // Only the first four samples are compared; later loading ticks may report anything.
        EXPECT_EQ(std::vector<float>(progress.begin(), progress.begin() + 4), (std::vector<float>{0, 5, 10, 20}));
        EXPECT_GT(splashTick, loadingTick);
        EXPECT_TRUE(pausedDuringSplash);
        EXPECT_GE(playTick, splashTick + 120);   // the splash lives two seconds
        EXPECT_TRUE(levelActiveAtPlay);
        // A fresh game places the hero at the ground origin, unlike run two's restored (120, 60).
        EXPECT_EQ(heroAtPlay.x, 0.0f);
        EXPECT_EQ(heroAtPlay.y, 0.0f);
        EXPECT_EQ(zonesAtPlay, (std::vector<std::string>{"EastEdge", "QuailMeadow", "SwampSnakes", "SwampFireflies",
                                                          "SwampMushrooms", "ShoreCrocodiles", "ShoreCrabs",
                                                          "ForestGhosts", "BananaGrove", "BoarMeadow"}));
        EXPECT_TRUE(flyerMade);
        EXPECT_TRUE(informerShown);
        // The view's right edge stopped at the zone's left side.
        EXPECT_EQ(viewAtEdge.x, 1000.0f - 1024.0f);
        // 20 * 60 = 1200 ticks after play, at the sixty ticks a second that the splash check also
        // assumes.
        EXPECT_GT(noticeTick, playTick + 20 * 60);
        EXPECT_TRUE(game.Log().Contains("Starting Autosave"));
        EXPECT_TRUE(game.Log().Contains("Load level: "));
        EXPECT_FALSE(game.Log().Contains("Failed to load the map"));
        EXPECT_TRUE(fs::exists(Profiles(game)));
        EXPECT_EQ(gaGameManager::Instance().GetLastActiveProfile(), "Tester");
        // Copied after the checks, so the carried folder holds the profiles file this run wrote at
        // exit.
        game.CopyUserFolderTo(carried.Path());
        // Five pictures were requested: loading, splash, informer, zone edge and autosave notice.
        // Each written path must be non-empty.
        EXPECT_EQ(game.m_screenshotsWritten.size(), 5u);
        for (const std::string& shot : game.m_screenshotsWritten) {
            EXPECT_FALSE(shot.empty());
        }
    }

    // ---- run two: the last profile continues its saved game ----
    {
        CGameHarness game;
        // The folder must be in place before Run, so the game starts on run one's profiles.
        game.CopyUserFolderFrom(carried.Path());
        // Without m_bWindow this run has no window, and 420 ticks is enough for continuing, not
        // for a new autosave.
        game.m_iTicks = 420;

        std::string selected;
        int         playTick = -1;
        int32_t     marker = 0, slots = 0;
        bool        movieModeOff = false;
        CVector2    heroAtPlay, viewAtPlay;
        std::vector<std::string> zonesAtPlay;
        bool keptAfterStop = false;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            CBroker& broker = CBroker::Instance();
            if (tick == kStartTick) {
                // Reading sPlayerName back shows which profile the selection chose.
                gaGameManager::Instance().SelectLastActiveProfile();
                broker.GetStringSubParameter("Profile\\sPlayerName", selected);
                PostStartSequence(true);
            }
            if (GameLogicState() == CAIGameLogic::STATE_PLAY && playTick < 0) {
                playTick     = tick;
                heroAtPlay   = HeroPosition();
                zonesAtPlay  = ZoneIDs();
                marker       = broker.GetIntSubParameterRet("Game\\Demo\\iMarker", 0);
                // FindNodeNoCreate avoids adding the node while looking. If it is absent, slots
                // stays 0 and the check for 16 fails.
                if (const enXml* level2 = broker.FindNodeNoCreate("Game\\Tools\\Bag\\Level2")) {
                    level2->GetIntAttribute(hashstring("iNumSlots"), slots);
                }
                // A default of true means a missing parameter reads as movie mode on, failing the
                // check.
                movieModeOff = !broker.GetBoolSubParameterRet("Game\\bMovieModeOn", true);
            }
            // The view is read a tick after play starts, once it has been placed on the restored
            // hero; only then are stop and save posted.
            if (playTick > 0 && tick == playTick + 1) {
                viewAtPlay = View();
                // Stopping the game and saving then leaves the saved game be.
                PostAll({"StopGame", "SaveGame(true)"});
            }
            if (playTick > 0 && tick == playTick + 10) {
                const gaGameManager& manager = gaGameManager::Instance();
                const enXml* profile = manager.GetProfile(manager.FindProfile("Tester"));
                // Nine ticks after the posts, the saved profile must still hold its PlayerAI child
                // while the current topic is 0. A null profile short-circuits to false.
                keptAfterStop = profile && profile->FindChild(hashstring("PlayerAI")) && manager.iCurrentTopic == 0;
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

        EXPECT_EQ(selected, "Tester");
        ASSERT_GT(playTick, 0);
        EXPECT_EQ(heroAtPlay.x, 120.0f);
        EXPECT_EQ(heroAtPlay.y, 60.0f);
        EXPECT_EQ(viewAtPlay.x, 120.0f - 512.0f);   // centred on the restored hero
        EXPECT_EQ(viewAtPlay.y, 60.0f - 384.0f);
        // A saved game lists animal zones, then pick-up zones, then camera limits.
        EXPECT_EQ(zonesAtPlay, (std::vector<std::string>{"QuailMeadow", "SwampSnakes", "SwampFireflies",
                                                          "ShoreCrocodiles", "ShoreCrabs", "ForestGhosts",
                                                          "BoarMeadow", "SwampMushrooms", "BananaGrove",
                                                          "EastEdge"}));
        EXPECT_EQ(marker, 42);
        EXPECT_EQ(slots, 16);
        EXPECT_TRUE(movieModeOff);
        EXPECT_TRUE(keptAfterStop);
        EXPECT_FALSE(gaGameManager::Instance().HasNoSavedGame("Tester"));
        EXPECT_TRUE(fs::exists(Profiles(game) + ".bak"));
        // Clearing and recreating the folder leaves only run two's files, so run three sees run
        // two's profiles and backup.
        fs::remove_all(carried.Path());
        fs::create_directories(carried.Path());
        game.CopyUserFolderTo(carried.Path());
    }

    // ---- run three: the profiles file cut short ----
    {
        CGameHarness game;
        game.CopyUserFolderFrom(carried.Path());
        // The file is truncated to its first half; for example, 1000 bytes become the first 500.
        const std::string whole = ReadFile(Profiles(game));
        const std::string cut   = whole.substr(0, whole.size() / 2);
        {
            std::ofstream out(Profiles(game), std::ios::binary | std::ios::trunc);
            out << cut;
        }
        // With no tick callback, ten ticks only load the profiles and exit.
        game.m_iTicks = 10;
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

        const std::vector<std::string> aside = SetAside(game);
        // Exactly one file starting with the unreadable prefix must exist; a second one would mean
        // the cut file was set aside twice.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), cut);   // kept as it was, for whoever may mend it
        EXPECT_TRUE(game.Log().Contains("profiles restored from the backup"));
        // The backup still holds Tester's saved game, so the saved game survives the cut.
        EXPECT_FALSE(gaGameManager::Instance().HasNoSavedGame("Tester"));
        EXPECT_TRUE(fs::exists(Profiles(game)));   // written whole again at the exit
    }
}
