// The game scene's lively props over two runs of the program: in the first,
// the signpost's pennant steps through its sheet, the crate's mark shows and
// pulses with a broker flag, the board switches texture with a broker text,
// the display follows the money, the surf fades in and the hum follows the
// ghost forest's flag on the silent device; a glint on the water is saved
// mid-blink. Between the runs the saved game's blink is given link messages;
// the second run continues it, the blink ends, and no link is launched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Informers/Informers.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Main/CMyD3DApplication.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/components/CAIAlphaComponents.h"
#include "engine/components/CAIAnimateTextureCoordinates.h"
#include "engine/components/CAISoundComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/sound/SoundEnvironment.h"
#include "engine/texture/CTexture.h"
#include "engine/xml/BinaryXml.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/support/CTempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStartTick = 5;

int32_t State()
{
    const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
    return logic ? logic->GetState() : -1;
}

// The output's volume of a channel, -1 when it cannot be read.
float OutputVolume(const CSoundChannel& channel)
{
    float volume = -1.0f;
    CPlatformAudio* audio = CSoundDevice::Get();
    if (!audio || !audio->GetAttribute(channel.GetHandle(), AUDIOATTR_VOLUME, volume)) {
        return -1.0f;
    }
    return volume;
}

// The file name of the texture the board shows now, lower case; "" for none.
std::string BoardTexture()
{
    const CEntity* board = Entity("GameSignpostBoard");
    const CModel*  model = board ? board->GetModel() : nullptr;
    CD3DFile* const file = model ? model->GetXFile() : nullptr;
    std::shared_ptr<CTexture> texture;
    if (file) {
        file->EnumMeshes(
            [](CD3DMesh& mesh, void* context) {
                auto& first = *static_cast<std::shared_ptr<CTexture>*>(context);
                if (!first && !mesh.Textures().empty()) {
                    first = mesh.Textures().front().lock();
                }
                return true;
            },
            &texture);
    }
    if (!texture) {
        return "";
    }
    std::string key = texture->GetKey().str();
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const size_t slash = key.find_last_of("\\/");
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first element below `root` whose "Name" attribute is `name`.
enXml* FindNamed(enXml& root, const std::string& name)
{
    static const hashstring   s_name("Name");
    static const std::string  s_none;
    for (enXml* child = root.GetFirstChild(); child; child = child->GetNext()) {
        if (child->GetStringAttributeRet(s_name, s_none) == name) {
            return child;
        }
        if (enXml* found = FindNamed(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Gives the saved glint's blink finish messages: three that would open links
// and one that would not. False when the saved blink is not found.
bool AddLinkMessagesToTheSavedBlink(const std::string& profilesFile)
{
    const std::vector<uint8_t> bytes = ReadBytes(profilesFile);
    std::unique_ptr<enXml>     root  = BinaryXmlReadDocument(bytes.data(), bytes.size());
    if (!root) {
        return false;
    }
    enXml* const glint = FindNamed(*root, "Shore Glint");
    enXml* const blink = glint ? FindNamed(*glint, "CAIBlinkAlpha") : nullptr;
    if (!blink) {
        return false;
    }
    static const hashstring s_message("sFinishMessage");
    for (const char* text : {"OpenWebLink(https://example.org/prize)", "OpenLocalLink(Readme.txt)",
                             "OpenHighScoreLink", "TextMessage(The glint fades)"}) {
        blink->AddChild(s_message)->SetStringValue(text);
    }
    std::vector<uint8_t> written;
    if (!BinaryXmlWriteDocument(*root, written)) {
        return false;
    }
    std::ofstream out(profilesFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
    return bool(out);
}

}  // namespace

TEST(E2ELookComponents, PropsFollowTheBrokerAndASavedBlinkOpensNoLink)
{
    CTempFolder carried;

    // ---- run one: a new game, its props driven through the broker ----
    {
        CGameHarness game;
        game.m_bWindow = true;
        game.m_iTicks  = 900;

        int   playTick = -1, fadeInTick = -1;
        bool  fadeInPartway = false;
        float flagU[2] = {-1, -1}, flagV[2] = {-1, -1};
        int32_t flagStep[2] = {-1, -1};
        bool  flagMatrixInUse = false;
        bool  markHiddenAtPlay = false, markShown = false, markHiddenAgain = false;
        std::vector<float> markAlphas;
        std::vector<std::string> boards;
        std::string money;
        float wavesEarly = -1, wavesLate = -1, wavesTarget = -1;
        float humBefore = -1, humRising = -1, humFull = -1, humTarget = -1;
        bool  humPausedAfterSilence = false;
        bool  glintSpawned = false;
        bool  saved = false;

        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            CBroker& broker = CBroker::Instance();
            const auto picture = [&game](int at, const char* name) { game.m_screenshotsAt.push_back({at, name}); };
            if (tick == kStartTick) {
                PostNewGame();
            }
            if (fadeInTick < 0 && Entity("FadeIn Screen NonPausable")) {
                fadeInTick = tick;
                picture(tick + 12, "look-fade-in.png");
            }
            if (fadeInTick > 0 && tick == fadeInTick + 12) {
                const CEntity* shade = Entity("FadeIn Screen NonPausable");
                const uint32_t alpha = shade && shade->GetModel() ? shade->GetModel()->GetAlpha() : 0;
                fadeInPartway = alpha > 60 && alpha < 200;
            }
            // The surf's first tick with its stream: the fade-in has just begun.
            if (wavesEarly < 0.0f) {
                const auto* waves = Component<CAIPlayStreamSound>("GameWaves");
                if (waves && waves->GetStream().IsValid()) {
                    wavesEarly = OutputVolume(waves->GetStream());
                }
            }
            if (State() == CAIGameLogic::STATE_PLAY && playTick < 0) {
                playTick = tick;
                const CEntity* mark = Entity("GameCrateMark");
                markHiddenAtPlay = mark && !mark->IsVisible();
                boards.push_back(BoardTexture());
                if (const auto* hum = Component<CAIPlayStreamSoundByBroker>("GameHum")) {
                    humBefore = hum->GetCurrentVolume();
                }
                broker.SetStringSubParameter("Game\\Demo\\sSignpost", "Shore");
                broker.SetBoolSubParameter("Game\\Demo\\bCrateMarked", true);
                broker.SetIntSubParameter("Game\\iMoney", 37);
                broker.SetBoolSubParameter("View\\Terrain\\GhostForest\\bVisible", true);
            }
            if (playTick < 0) {
                return;
            }
            const int t = tick - playTick;
            // Two frames of the pennant six ticks apart: one sheet cell on.
            for (int i = 0; i < 2; ++i) {
                if (t != 20 + 6 * i) {
                    continue;
                }
                const CEntity* flag = Entity("GameSignpostFlag");
                const auto*    sheet = Component<CAIAnimateTextureCoordinates>("GameSignpostFlag");
                if (flag && flag->GetModel() && sheet) {
                    flagU[i]        = flag->GetModel()->m4x4Texture[0].m[2][0];
                    flagV[i]        = flag->GetModel()->m4x4Texture[0].m[2][1];
                    flagStep[i]     = sheet->GetStepU() + 4 * sheet->GetStepV();
                    flagMatrixInUse = flag->GetModel()->bTextureTransform[0];
                }
            }
            if (t == 2) {
                const CEntity* mark = Entity("GameCrateMark");
                markShown = mark && mark->IsVisible();
                boards.push_back(BoardTexture());
                if (const CEntity* count = Entity("HUDMoney")) {
                    money = count->GetText();
                }
                SpawnFlyingTextAt("A fine day", CVector3(512.0f, 300.0f, 0.34f), 0xffffe0a0);
                ShowSystemTextMessage("The shore is near", 0);
            }
            if (t >= 10 && t < 70) {
                if (const auto* blink = Component<CAIBlinkAlpha>("GameCrateMark")) {
                    markAlphas.push_back(blink->GetCurrentAlpha());
                }
            }
            if (t == 40) {
                picture(tick, "look-props.png");
            }
            if (t == 60) {
                if (const auto* hum = Component<CAIPlayStreamSoundByBroker>("GameHum")) {
                    humRising = hum->GetCurrentVolume();
                }
                broker.SetStringSubParameter("Game\\Demo\\sSignpost", "Maze");
            }
            if (t == 62) {
                boards.push_back(BoardTexture());
                broker.SetStringSubParameter("Game\\Demo\\sSignpost", "Nowhere");
                broker.SetBoolSubParameter("Game\\Demo\\bCrateMarked", false);
            }
            if (t == 64) {
                boards.push_back(BoardTexture());
                const CEntity* mark = Entity("GameCrateMark");
                markHiddenAgain = mark && !mark->IsVisible();
            }
            if (t == 200) {
                const tSoundOptions options = SoundOptions();
                if (const auto* waves = Component<CAIPlayStreamSound>("GameWaves")) {
                    wavesLate   = OutputVolume(waves->GetStream());
                    wavesTarget = options.IsSilenced() ? 0.0f : float(options.iSoundVolume * 50 / 100) * 0.01f;
                }
                if (const auto* hum = Component<CAIPlayStreamSoundByBroker>("GameHum")) {
                    humFull   = OutputVolume(hum->GetStream());
                    humTarget = options.IsSilenced() ? 0.0f : float(options.iSoundVolume) * 60.0f * 0.01f * 0.01f;
                }
                broker.SetBoolSubParameter("View\\Terrain\\GhostForest\\bVisible", false);
            }
            if (t == 200 + 3 * 60 + 5) {
                if (const auto* hum = Component<CAIPlayStreamSoundByBroker>("GameHum")) {
                    humPausedAfterSilence = hum->GetCurrentVolume() == 0.0f && hum->GetStream().IsPaused();
                }
            }
            if (t == 400) {
                // A glint appears on the water among the level's dynamic
                // objects, and the game is saved while it blinks.
                CEntity* layer = CStaticGrid::Instance().GetDynamicLayer();
                CEntity* glint = layer ? gaEntityManager::Instance().CreateEntityByName(
                                             hashstring_entityname("Shore Glint"))
                                       : nullptr;
                if (glint) {
                    layer->AddChild(glint);
                    glintSpawned = true;
                }
            }
            if (t == 405) {
                Post("SaveGame(true)");
            }
            // The next run starts from this save, not from the one closing
            // the window writes later.
            if (t == 410) {
                saved = !gaGameManager::Instance().HasNoSavedGame("Tester");
                game.CopyUserFolderTo(carried.Path());
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

        ASSERT_GT(playTick, 0);
        EXPECT_TRUE(fadeInPartway);
        // The pennant: the texture matrix in use, one cell on after six ticks,
        // its offsets those of the cell the sheet is at.
        EXPECT_TRUE(flagMatrixInUse);
        EXPECT_EQ((flagStep[0] + 1) % 8, flagStep[1]);
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(flagU[i], 0.25f * float(flagStep[i] % 4)) << i;
            EXPECT_FLOAT_EQ(flagV[i], 0.5f * float(flagStep[i] / 4)) << i;
        }
        EXPECT_TRUE(markHiddenAtPlay);
        EXPECT_TRUE(markShown);
        EXPECT_TRUE(markHiddenAgain);
        // The mark pulses between 120 and 255 at 5 a tick (300 a second),
        // turning at the bounds.
        ASSERT_EQ(markAlphas.size(), 60u);
        int falling = 0, rising = 0;
        for (size_t i = 0; i < markAlphas.size(); ++i) {
            EXPECT_GE(markAlphas[i], 120.0f);
            EXPECT_LE(markAlphas[i], 255.0f);
            if (i > 0) {
                const float step = markAlphas[i] - markAlphas[i - 1];
                falling += std::fabs(step + 5.0f) < 1e-3f;
                rising += std::fabs(step - 5.0f) < 1e-3f;
            }
        }
        EXPECT_GE(falling, 20);
        EXPECT_GE(rising, 20);
        EXPECT_EQ(boards, (std::vector<std::string>{"gamesignpost.tga", "gamesignpostshore.tga", "gamesignpostmaze.tga",
                                                    "gamesignpost.tga"}));
        EXPECT_EQ(money, "37");
        // The surf rises from silence over two seconds to half volume.
        EXPECT_GE(wavesEarly, 0.0f);
        EXPECT_LT(wavesEarly, wavesTarget * 0.5f);
        EXPECT_NEAR(wavesLate, wavesTarget, 1e-4f);
        // The hum: silent until the forest shows, 60 / 120 a tick up, full
        // volume after two seconds, paused once silent again.
        EXPECT_EQ(humBefore, 0.0f);
        EXPECT_NEAR(humRising, 60.0f * 60.0f / 120.0f, 1.0f);
        EXPECT_NEAR(humFull, humTarget, 1e-4f);
        EXPECT_TRUE(humPausedAfterSilence);
        EXPECT_FALSE(game.Log().Contains("Failed to load Sound"));
        EXPECT_TRUE(glintSpawned);
        EXPECT_TRUE(saved);
        EXPECT_EQ(game.m_screenshotsWritten.size(), 2u);
    }

    ASSERT_TRUE(AddLinkMessagesToTheSavedBlink(carried.Path() + "/Profiles/Profiles.lbm"));

    // ---- run two: the saved game continues; its blink ends without a launch ----
    {
        CGameHarness game;
        game.CopyUserFolderFrom(carried.Path());
        game.m_bWindow = true;
        game.m_iTicks  = 700;

        std::vector<std::string> launched;
        int  playTick = -1;
        bool glintRestored = false, glintGone = false, glintPictured = false;
        std::vector<std::string> kept;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            if (tick == kStartTick) {
                CFrontendManager::Instance().SetLauncher([&launched](const std::string& target) {
                    launched.push_back(target);
                    return true;
                });
                gaGameManager::Instance().SelectLastActiveProfile();
                PostStartSequence(true);
            }
            if (State() == CAIGameLogic::STATE_PLAY && playTick < 0) {
                playTick      = tick;
                glintRestored = Entity("Shore Glint") != nullptr;
                if (const auto* blink = Component<CAIBlinkAlpha>("Shore Glint")) {
                    for (const tMessage& message : blink->GetFinishMessages()) {
                        kept.push_back(CMessagesBroker::FormatMessage(message));
                    }
                }
            }
            // A picture of the restored glint at a bright moment of its blink.
            if (playTick > 0 && !glintPictured) {
                const auto* blink = Component<CAIBlinkAlpha>("Shore Glint");
                if (blink && blink->GetCurrentAlpha() > 200.0f) {
                    game.m_screenshotsAt.push_back({tick, "look-restored-glint.png"});
                    glintPictured = true;
                }
            }
            if (playTick > 0 && tick == playTick + 400) {
                glintGone      = Entity("Shore Glint") == nullptr;
                // The hook itself still launches what the player asks for.
                Post("OpenWebLink(https://example.org/asked)");
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

        ASSERT_GT(playTick, 0);
        EXPECT_TRUE(glintRestored);
        EXPECT_TRUE(glintGone);
        EXPECT_TRUE(glintPictured);
        EXPECT_EQ(kept, (std::vector<std::string>{"TextMessage(The glint fades)"}));
        EXPECT_EQ(game.Log().Count("would open a link; it is dropped."), 3);
        EXPECT_EQ(launched, (std::vector<std::string>{"https://example.org/asked"}));
    }
}
