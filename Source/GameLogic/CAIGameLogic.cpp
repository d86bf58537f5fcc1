#include "Source/GameLogic/CAIGameLogic.h"

#include <cstdio>

#include "Source/Collection/CCollectionManager.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/InventoryManager/CBonusPresentation.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/LightSources/CLightSourcesManager.h"
#include "Source/Magic/CMagicManager.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "Source/SoundSources/CSoundSourcesManager.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Triggers/CTriggersManager.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/app/GameFrame.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enSceneLoader.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

// How long a topic start waits for bonus flights with no pop-up open before
// it gives up on them: a flight takes a second.
constexpr int32_t kFlightWaitLimit = 10 * kTicksPerSecond;
const char* const kProgress       = "View\\Loading\\fProgress";

int32_t SecondsToTicks(float seconds)
{
    return int32_t(seconds * float(kTicksPerSecond));
}

// The program's own first scene, where the menus begin.
const char* const kProgramFirstScene = "Intro.xml";

std::string& StartUpScene()
{
    static std::string s_scene = kProgramFirstScene;
    return s_scene;
}

// Where a game whose map fails goes: back to where the program started,
// unless it started in this very game scene, which would only fail again;
// then to the program's own first scene. Empty when that is this scene too.
std::string SceneAfterAFailedMap()
{
    const std::string& here = enSceneLoader::Instance().GetBaseScene();
    for (const std::string& scene : {StartUpScene(), std::string(kProgramFirstScene)}) {
        if (!EqualsNoCaseAscii(scene, here)) {
            return scene;
        }
    }
    return std::string();
}

CEntity* CreateByName(const std::string& name)
{
    return gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name));
}

// The child of `parent` with the tag, or null.
enXml* FindOrNull(enXml& parent, const char* tag)
{
    return parent.FindChild(hashstring(tag));
}

// Moves `child` to the end of `target`, replacing a child of the same tag.
void MoveReplacing(enXml& target, enXml* child)
{
    if (enXml* old = target.FindChild(child->GetTag())) {
        delete old;
    }
    target.AddChild(child);
}

}  // namespace

CAIGameLogic* CAIGameLogic::s_pLive = nullptr;

CAIGameLogic::CAIGameLogic(CEntity* owner) : C_AI(owner)
{
    s_pLive = this;
}

CAIGameLogic::CAIGameLogic(const enXml& element) : CAIGameLogic(static_cast<CEntity*>(nullptr))
{
    element.GetBoolSubParameter("bMegaSelfTestMode", m_bMegaSelfTestMode);
    float seconds = 0.0f;
    if (element.GetFloatSubParameter("fAutosavePeriod", seconds)) {
        m_iAutosavePeriod = SecondsToTicks(seconds);
    }
    if (element.GetFloatSubParameter("fAutosaveRetryPeriod", seconds)) {
        m_iAutosaveRetryPeriod = SecondsToTicks(seconds);
    }
    m_iAutosaveCountdown = m_iAutosavePeriod;
    if (const enXml* initial = element.FindChild("InitialBroker")) {
        ApplyInitialBroker(*initial);
    }
}

CAIGameLogic::~CAIGameLogic()
{
    CScenarioTopic::Instance().ClearTopic(true);
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

bool CAIGameLogic::SaveState(enXml& /*element*/) const
{
    return true;
}

bool CAIGameLogic::LoadState(const enXml& /*element*/)
{
    m_informers.Clear();
    m_bFirstTick   = false;
    m_iTickCounter = 1;
    return true;
}

bool CAIGameLogic::IsLoading()
{
    return s_pLive && (s_pLive->m_iSplashScreen != -1 || s_pLive->m_iState != STATE_PLAY);
}

bool CAIGameLogic::SetTopic(int32_t topic)
{
    if (!s_pLive) {
        return false;
    }
    s_pLive->m_iTopic = topic;
    s_pLive->m_iState = STATE_START_TOPIC;
    return true;
}

void CAIGameLogic::SetStartUpScene(const std::string& sceneName)
{
    StartUpScene() = sceneName;
}

void CAIGameLogic::ApplyInitialBroker(const enXml& element)
{
    CBroker& broker = CBroker::Instance();
    if (const enXml* initialGame = element.FindChild("Game")) {
        enXml* game = broker.FindNode("Game", true);
        game->DeleteChildren();
        for (const enXml* child = initialGame->GetFirstChild(); child; child = child->GetNext()) {
            game->AddChild(child->Clone().release());
        }
    }
    broker.FindNode("View", true)->DeleteChildren();

    enXml* permanent = broker.FindNode("GamePermanent", false);
    if (!permanent) {
        return;
    }
    enXml* game = broker.FindNode("Game", true);
    for (const char* tag : {"Trophys", "Collection"}) {
        if (enXml* kept = FindOrNull(*permanent, tag)) {
            MoveReplacing(*game, kept);
        }
    }
    if (enXml* flags = FindOrNull(*permanent, "Flags_Permanent")) {
        MoveReplacing(*broker.FindNode("Game\\Scenario", true), flags);
    }
    delete permanent;
}

void CAIGameLogic::Tick()
{
    m_bFirstTick = false;
    // The loading window or the topic's card, made in the tick before this
    // one, joins the drawn entities only now; until then the cover hides the
    // bare scene (the display over an empty level).
    if (!m_bStartCoverRemoved && m_iState != STATE_START_TOPIC && m_iState != STATE_START_SCENARIO) {
        RemoveStartCover();
    }
    switch (m_iState) {
    case STATE_START_TOPIC:    StartTopic(); break;
    case STATE_LOAD_MAP:       LoadMapStep(); break;
    case STATE_START_SCENARIO: StartScenarioOrLoadGame(); break;
    case STATE_SPLASH:         SplashScreen(); break;
    case STATE_PLAY:           Play(); break;
    default:                   break;
    }
    if (CMessagesBroker::Instance().HasMessage(MSG_PENDING_LOAD_GAME, true)) {
        m_bLoadLatch = true;
    }
}

bool CAIGameLogic::WaitForBonusPresentation()
{
    const bool windowOpen = Interface::IsAnyWindowOpen();
    if (!windowOpen && !IsBonusPresentationBusy()) {
        m_iFlightWait = 0;
        return false;
    }
    // An open pop-up, or the trophy room it opened, waits for the player as
    // long as it takes; flights that never end are a data fault and must not
    // hold the story back.
    if (windowOpen) {
        m_iFlightWait = 0;
    } else if (++m_iFlightWait > kFlightWaitLimit) {
        CDebugLog::Instance().LogLevel(0, "CAIGameLogic: bonus presentation still busy after %i ticks; topic %i starts.",
                                       kFlightWaitLimit, m_iTopic);
        m_iFlightWait = 0;
        return false;
    }
    UpdateBonusPresentations();
    return true;
}

void CAIGameLogic::StartTopic()
{
    // The last topic's new things are presented before the next topic's
    // card, which nothing may cover; they need the presentations' ticks.
    if (WaitForBonusPresentation()) {
        return;
    }
    if (m_iTopic == -1) {
        const int32_t current = gaGameManager::Instance().iCurrentTopic;
        m_iTopic              = current < 1 ? 1 : current;
    }
    // Compared in the normal form, loaded under the name the data gives: the
    // level's caches are named after the path they are loaded under, and a
    // lowered path would give them names of their own beside the level.
    std::string map = CScenarioTopic::GetTopicMapFile(m_iTopic);
    if (!map.empty()) {
        map = MakeAbsolutePath(map);
    }
    CLevelManager& levels = CLevelManager::Instance();
    std::string    wanted = map;
    std::string    loaded = levels.GetLevelXmlPath();
    NormalizePath(wanted);
    NormalizePath(loaded);
    if (wanted == loaded) {
        m_iState = STATE_START_SCENARIO;
        return;
    }
    CScenarioTopic::Instance().ClearTopic(true);
    CStaticGrid::Instance().DeleteDynamicEntities();
    levels.UnloadLevel();
    m_sMapPath = map;
    if (map.empty()) {
        CDebugLog::Instance().LogLevel(0, "Topic %i does not use any map!", m_iTopic);
        m_iState = STATE_START_SCENARIO;
        return;
    }
    CEntity* const window = CreateByName("LoadingProgress Window");
    if (!window) {
        if (!levels.LoadLevel(map, false)) {
            FailMap(map);
            return;
        }
        m_iState = STATE_START_SCENARIO;
        return;
    }
    m_iLoadingWindow = window->GetID();
    CBroker::Instance().SetFloatSubParameter(kProgress, 0.0f);
    levels.ContinuousLevelLoading(map);
    m_iState = STATE_LOAD_MAP;
}

void CAIGameLogic::LoadMapStep()
{
    CLevelManager& levels   = CLevelManager::Instance();
    int            progress = 0;
    if (levels.ContinuousLevelLoadingStep(progress, false)) {
        CBroker::Instance().SetFloatSubParameter(kProgress, float(progress));
        return;
    }
    // The loader ends failed loads and finished ones alike; only a finished
    // one leaves its last state behind.
    const bool failed = levels.GetLoaderState() == -1;
    levels.FinishContinuousLevelLoading();
    if (failed) {
        FailMap(m_sMapPath);
        return;
    }
    CMusicManager::Instance().PrecacheAllSoundEvents("steps");
    m_iState = STATE_START_SCENARIO;
}

void CAIGameLogic::FailMap(const std::string& mapPath)
{
    CDebugLog::Instance().LogLevelBox(0, "Failed to load the map \"%s\" of topic %i. The game cannot start.",
                                      mapPath.c_str(), m_iTopic);
    KillLoadingWindow();
    // The failed load leaves its path behind; forgotten, a later start of
    // the topic loads the map again instead of playing on an empty level.
    CLevelManager::Instance().UnloadLevel();
    m_bLoadLatch = false;
    m_iState     = STATE_FAILED;
    CMessagesBroker& board = CMessagesBroker::Instance();
    board.PostMessageText("ClearLevel", -1);
    const std::string back = SceneAfterAFailedMap();
    if (back.empty()) {
        return;
    }
    board.PostMessageText("ResetScene", -1);
    board.PostMessageText("LoadScene(" + back + ")", -1);
}

void CAIGameLogic::StartScenarioOrLoadGame()
{
    gaGameManager& manager = gaGameManager::Instance();
    if (m_bLoadLatch &&
        (manager.HasNoSavedGame(manager.GetCurrentProfileName()) || !manager.LoadGame(-1))) {
        // Nothing to restore: restored, the topic would never start.
        CDebugLog::Instance().LogLevel(0, "CAIGameLogic: no saved game to continue; topic %i starts anew.", m_iTopic);
        m_bLoadLatch = false;
    }
    if (!m_bLoadLatch && !CScenarioTopic::Instance().LoadTopic(m_iTopic, false)) {
        m_iState = STATE_PLAY;
        CLevelManager::Instance().SetLevelActive(true);
        return;
    }
    char splashName[64];
    std::snprintf(splashName, sizeof(splashName), "Topic%i SplashScreen", m_iTopic);
    CEntity* const splash = CreateByName(splashName);
    CreateByName("FadeIn Screen NonPausable");
    if (!splash) {
        EnterPlay();
        KillLoadingWindow();
        return;
    }
    m_iSplashScreen                        = splash->GetID();
    gaGameManager::Instance().bGamePaused = true;
    m_iState                               = STATE_SPLASH;
}

void CAIGameLogic::SplashScreen()
{
    KillLoadingWindow();
    CSAP_FadeScreen::KillFadeEntity();
    if (gaEntityManager::Instance().GetEntityByID(m_iSplashScreen)) {
        return;
    }
    gaGameManager::Instance().bGamePaused = false;
    m_iSplashScreen                        = -1;
    EnterPlay();
}

void CAIGameLogic::EnterPlay()
{
    if (!m_bLoadLatch) {
        CScenarioTopic::Instance().StartTopic();
    }
    m_bLoadLatch = false;
    m_iState     = STATE_PLAY;
    CLevelManager::Instance().SetLevelActive(true);
}

void CAIGameLogic::KillLoadingWindow()
{
    if (m_iLoadingWindow == -1) {
        return;
    }
    if (CEntity* window = gaEntityManager::Instance().GetEntityByID(m_iLoadingWindow)) {
        window->Kill();
    }
    m_iLoadingWindow = -1;
}

void CAIGameLogic::RemoveStartCover()
{
    // Once: the cover is made with the game logic and never again.
    m_bStartCoverRemoved = true;
    CEntity* const owner = GetOwner();
    CEntity* const cover = owner ? owner->GetChildByName("Start Cover") : nullptr;
    if (cover && !cover->IsKilled()) {
        cover->Kill();
    }
}

void CAIGameLogic::Play()
{
    CScenarioTopic::Instance().Update();
    CZonesManager::Instance().Update();
    CSoundSourcesManager::Instance().Update();
    CTriggersManager::Instance().Update();
    CLightSourcesManager::Instance().Update();
    CCollectionManager::Instance().Update();
    CInventoryManager::Instance().Update();
    CTrophysManager::Instance().Update();
    CMagicManager::Instance().Update();
    UpdateInformers();
    ++m_iTickCounter;
    Interface::UpdateTutorialHints(*this);
    UpdateAutosave();
}

void CAIGameLogic::UpdateAutosave()
{
    gaGameManager& manager = gaGameManager::Instance();
    if (!gaGlobalOptions::Instance().bEnableAutoSave || manager.bGamePaused) {
        return;
    }
    if (--m_iAutosaveCountdown >= 0) {
        return;
    }
    if (!manager.IsSavingAllowed() || CAIInteractiveMusic::IsDangerLevelHigh()) {
        m_iAutosaveCountdown = m_iAutosaveRetryPeriod;
        return;
    }
    if (m_iAutosavePhase == 0) {
        // Drawn before the next tick saves, which blocks that tick.
        COverlayRenderer& overlay = COverlayRenderer::Instance();
        const uint32_t    before  = overlay.m_color;
        overlay.m_color           = 0xFFFFFFFFu;
        overlay.AddText(kVirtualScreenWidth / 2.0f, kVirtualScreenHeight * 5.0f / 6.0f, 1.0f, 1.0f,
                        CLocalisation::Instance().TranslateString("pop_autosaving"), "Large", 0x25);
        overlay.m_color  = before;
        m_iAutosavePhase = 1;
        CDebugLog::Instance().LogLevel(1, "Starting Autosave");
        return;
    }
    m_iAutosavePhase = 0;
    // Only a save that reached the disk is announced; a failed one tries
    // again after the retry period rather than the full one.
    if (!manager.SaveCurrentGame(false)) {
        m_iAutosaveCountdown = m_iAutosaveRetryPeriod;
        return;
    }
    m_iAutosaveCountdown = m_iAutosavePeriod;
    ShowSystemTextMessage(CLocalisation::Instance().TranslateString("pop_autosaved"), 0);
}

void RegisterGameLogicClass(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIGameLogic", CAIBoot::MakeCreators<CAIGameLogic>());
}
