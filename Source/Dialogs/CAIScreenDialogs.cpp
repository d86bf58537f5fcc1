/*
 * Screen dialogs for loading, the finish splash, game over and victory. The loading screen starts
 * a continuous level load on its first tick, steps it once per tick while writing progress to the
 * broker, and on success posts its on-load messages; if another load is already running it only
 * waits for that load to end. The finish splash posts its start messages, then ends on input or,
 * with auto finish, once its scrolling text is done. The game-over panel slides in under a fading
 * shade and waits for Ok, and the victory dialog launches randomly placed firework entities at
 * random intervals while it is active.
 */
#include "Source/Dialogs/CAIScreenDialogs.h"

#include <cmath>
#include <cstdlib>

#include "Source/Dialogs/PanelSlide.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/app/GameFrame.h"
#include "engine/base/CRandom.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CAIScrollingTextStatic.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

// Broker float that the loading screen sets to 0 on its first tick and to the loader's progress
// afterwards.
constexpr const char* kProgressPath = "View\\Loading\\fProgress";

void PostToAll(const std::vector<tMessage>& messages)
{
    CMessagesBroker::Instance().PostMessages(messages, -1);
}

void KillOwner(const C_AI& component)
{
    // A component without an owner ends nothing.
    if (CEntity* owner = component.GetOwner()) {
        owner->Kill();
    }
}

// r x count / 32768 for a fresh draw r: an index below `count`.
int32_t DrawBelow(int64_t count)
{
    // The product is formed in 64 bits before the division; a count of 3 gives 0, 1 or 2, and a
    // count of 0 always gives 0.
    return int32_t(int64_t(CRandom::Next()) * count / (int64_t(CRandom::kMax) + 1));
}

}  // namespace

// ---- loading ----

CAILoadingDialog::CAILoadingDialog(const enXml& element) : CAIDialog(element)
{
    CMessagesBroker::ReadMessageList(element, hashstring("sOnLoadMessage"), m_onLoad);
}

void CAILoadingDialog::End(bool post)
{
    // Set before the owner is killed, so any later Tick returns at once.
    m_bEnded = true;
    if (post) {
        PostToAll(m_onLoad);
    }
    KillOwner(*this);
}

void CAILoadingDialog::Tick()
{
    CAIDialog::Tick();
    if (m_bEnded) {
        return;
    }
    CLevelManager& levels = CLevelManager::Instance();
    // The first tick starts the load; each later tick steps it.
    if (m_iTickCounter++ == 0) {
        CBroker::Instance().SetFloatSubParameter(kProgressPath, 0.0f);
        // A loader state other than -1 means a load is already running, so this screen does not
        // start its own.
        if (levels.GetLoaderState() != -1) {
            CDebugLog::Instance().LogLevel(1, "CAILoadingDialog: the level loader is busy; waiting for it to end.");
            m_bForeignLoad = true;
            return;
        }
        const int32_t topic = gaGameManager::Instance().iCurrentTopic;
        // Topics below 1 load topic 1's map.
        std::string   map   = CScenarioTopic::GetTopicMapFile(topic < 1 ? 1 : topic);
        // Not lowered: the level's caches take their names from this path.
        if (!map.empty()) {
            map = MakeAbsolutePath(map);
        }
        levels.ContinuousLevelLoading(map);
        return;
    }
    if (m_bForeignLoad) {
        // The owner of that load steps it; the screen only waits for it.
        if (levels.GetLoaderState() == -1) {
            End(false);
        }
        return;
    }
    int progress = 0;
    // A true result means loading goes on; the progress goes to the broker and the next tick steps
    // again.
    if (levels.ContinuousLevelLoadingStep(progress, false)) {
        CBroker::Instance().SetFloatSubParameter(kProgressPath, float(progress));
        return;
    }
    // Stepping stopped with the loader back at -1: the load failed.
    if (levels.GetLoaderState() == -1) {
        const std::string map = levels.GetLevelXmlPath();
        CDebugLog::Instance().LogLevelBox(0, "Failed to load the map \"%s\". The game cannot start.", map.c_str());
        // Forgotten, so that a later start loads it again instead of playing
        // on an empty level.
        levels.UnloadLevel();
        // End(false) withholds the on-load messages, while these messages take the game back to
        // the startup scene.
        PostMessageTexts({"ClearLevel", "ResetScene", "LoadScene(StartUp.xml)"});
        End(false);
        return;
    }
    // On success the level is finished, the last progress is written, sound events tagged "steps"
    // are precached, and the on-load messages are posted.
    levels.FinishContinuousLevelLoading();
    CBroker::Instance().SetFloatSubParameter(kProgressPath, float(progress));
    CMusicManager::Instance().PrecacheAllSoundEvents("steps");
    End(true);
}

// ---- the finish screen ----

CAIFinishSplashScreenDialog::CAIFinishSplashScreenDialog(CEntity& owner) : CAIDialog(owner)
{
    ClearActiveFlag();
}

CAIFinishSplashScreenDialog::CAIFinishSplashScreenDialog(const enXml& element) : CAIDialog(element)
{
    ClearActiveFlag();
    CMessagesBroker::ReadMessageList(element, hashstring("sStartMessage"), m_start);
    CMessagesBroker::ReadMessageList(element, hashstring("sMessage"), m_finish);
    element.GetBoolSubParameter(hashstring("bAutoFinish"), m_bAutoFinish);
}

void CAIFinishSplashScreenDialog::Finish()
{
    // Input and the end of the text may come in one tick: one end.
    if (m_bFinished) {
        return;
    }
    m_bFinished = true;
    PostToAll(m_finish);
    KillOwner(*this);
}

void CAIFinishSplashScreenDialog::Tick()
{
    CAIDialog::Tick();
    // The start messages go out once, on the first tick.
    if (m_bFirstTick) {
        PostToAll(m_start);
        m_bFirstTick = false;
    }
    const CInputDeviceManager&  devices  = CInputDeviceManager::Instance();
    const CInputDeviceKeyboard* keyboard = devices.GetKeyboard();
    const bool alt = keyboard && (keyboard->IsKeyDown(KEY_LEFTALT) || keyboard->IsKeyDown(KEY_RIGHTALT));
    // Any input ends the screen, except while Alt is held.
    if (devices.IsAnyInputActive() && !alt) {
        Finish();
    }
    if (!m_bAutoFinish) {
        return;
    }
    // A function-level static, so every finish screen shares one count; it runs from 1 to 16, the
    // text is checked, and it restarts from 0, so the check comes every 16th tick.
    static int32_t s_counter = 0;
    if (++s_counter > 15) {
        s_counter = 0;
        CFrontendManager* frontend = CFrontendManager::GetLiveInstance();
        const auto*       text     = frontend ? dynamic_cast<const CAIScrollingTextStatic*>(
                                                   frontend->FindControl(hashstring("WorldSplash\\ScrollingText"), true))
                                              : nullptr;
        // Finish is guarded, so if input already finished the screen this tick, this call does
        // nothing.
        if (text && text->IsFinished()) {
            Finish();
        }
    }
}

// ---- game over ----

CAIGameOverDialog::CAIGameOverDialog(const enXml& element) : CAIDialog(element)
{
    element.GetIntSubParameter(hashstring("iPanelMoveTime"), m_iPanelMoveTime);
    element.GetFloatSubParameter(hashstring("fMoveAmount"), m_fMoveAmount);
    element.GetStringSubParameter(hashstring("sWindowAppearSound"), m_sWindowAppearSound);
    element.GetIntSubParameter(hashstring("iFadeWindowStartAlpha"), m_iFadeWindowStartAlpha);
    element.GetIntSubParameter(hashstring("iFadeWindowEndAlpha"), m_iFadeWindowEndAlpha);
    // Negative move times become 0, which skips the slide.
    m_iPanelMoveTime = m_iPanelMoveTime < 0 ? 0 : m_iPanelMoveTime;
}

void CAIGameOverDialog::Tick()
{
    CAIDialog::Tick();
    // The game is paused on every tick, whatever the state; only OnOk lifts it.
    gaGameManager::Instance().bGamePaused = true;
    // State 1: the panel is in place and only the Ok button matters; every press in the tick is
    // checked.
    if (m_iState == 1) {
        for (const std::string& pressed : CurrentButtonPresses()) {
            if (pressed == "GameOver\\Ok") {
                OnOk();
            }
        }
        return;
    }
    // n counts ticks from 1 since the slide began.
    const int32_t n     = ++m_iTickCounter;
    CEntity*      panel = GetOwner();
    CEntity*      shade = panel ? panel->GetChildByName("Fade Screen") : nullptr;
    const float   y = kVerticalCentre, m = m_fMoveAmount;
    // First tick: the panel is shown, the dialog is activated when it has an ID, the sound plays,
    // the shade starts at its start alpha and the panel at y − m.
    if (n == 1) {
        ShowEntity(panel, true);
        if (!GetID().empty()) {
            CFrontendManager::Instance().ActivateDialog(GetID());
        }
        CMusicManager::Instance().PlaySoundByName(m_sWindowAppearSound);
        SetPanelAlpha(shade, m_iFadeWindowStartAlpha);
        SetPanelY(panel, y - m);
    }
    const int32_t t = m_iPanelMoveTime;
    if (t != 0) {
        // The panel moves by the fraction SlideIn gives for tick n of t, and the shade's alpha
        // follows FadeAlpha between the two configured alphas; with t = 10 the slide ends on tick
        // 10.
        SetPanelY(panel, y - m + m * SlideIn(n, t, false));
        SetPanelAlpha(shade, FadeAlpha(m_iFadeWindowStartAlpha, m_iFadeWindowEndAlpha, n, t));
        if (n < t) {
            return;
        }
    }
    // With a move time of 0 the panel stays at y − m, and waiting for Ok begins after the first
    // tick.
    m_iState       = 1;
    m_iTickCounter = 0;
}

void CAIGameOverDialog::OnOk()
{
    CBroker& broker = CBroker::Instance();
    // Lives are set to -1 before the save, then the pause is lifted and the broker flags for
    // auto-activating the continue and high-score dialogs are set before the startup scene loads.
    broker.SetIntSubParameter("Game\\iLives", -1);
    gaGameManager::Instance().SaveCurrentGame(false);
    gaGameManager::Instance().bGamePaused = false;
    broker.SetBoolSubParameter("Frontend\\bAutoActivateContinueDialog", true);
    broker.SetBoolSubParameter("Frontend\\bAutoActivateHighScoreDialog", true);
    PostMessageTexts({"ResetScene", "LoadScene(StartUp.xml)"});
    KillOwner(*this);
}

// ---- victory ----

CAIVictoryDialog::CAIVictoryDialog(const enXml& element) : CAIDialog(element)
{
    // Without a FireWork child the entity list stays empty and Tick never launches anything.
    const enXml* firework = element.FindChild(hashstring("FireWork"));
    if (!firework) {
        return;
    }
    std::string list;
    if (firework->GetStringSubParameter(hashstring("sFireWorkEntities"), list)) {
        m_entities = SplitNameList(list);
    }
    if (firework->GetStringSubParameter(hashstring("sFireWorkSounds"), list)) {
        m_sounds = SplitNameList(list);
    }
    firework->GetIntSubParameter(hashstring("iFireWorkDelayMin"), m_iDelayMin);
    firework->GetIntSubParameter(hashstring("iFireWorkDelayMax"), m_iDelayMax);
    firework->GetFloatSubParameter(hashstring("fFireworkMarginLeft"), m_fMarginLeft);
    firework->GetFloatSubParameter(hashstring("fFireworkMarginRight"), m_fMarginRight);
    firework->GetFloatSubParameter(hashstring("fFireworkMarginTop"), m_fMarginTop);
    firework->GetFloatSubParameter(hashstring("fFireworkMarginBottom"), m_fMarginBottom);
    firework->GetFloatSubParameter(hashstring("fRestrictCenterWidth"), m_fCenterWidth);
    firework->GetFloatSubParameter(hashstring("fRestrictCenterHeight"), m_fCenterHeight);
    if (const enXml* table = firework->FindChild(hashstring("VertexColorsTable"))) {
        for (const enXml* entry = table->GetFirstChild(); entry; entry = entry->GetNext()) {
            const enXmlAttribute* value = entry->FindAttribute(hashstring("Value"));
            // Each entry's Value is read as hexadecimal; an entry without one adds 0xFFFFFFFF, and
            // text strtoul cannot parse gives 0.
            m_colors.push_back(value ? uint32_t(std::strtoul(value->sValue.c_str(), nullptr, 16)) : 0xFFFFFFFFu);
        }
    }
}

void CAIVictoryDialog::Tick()
{
    CAIDialog::Tick();
    if (!IsActive() || m_entities.empty()) {
        return;
    }
    // Launch runs once the countdown reaches 0 or below.
    if (--m_iCountdown > 0) {
        return;
    }
    Launch();
}

void CAIVictoryDialog::Launch()
{
    // The next delay is drawn first, even when this launch places nothing: with a minimum of 10
    // and a maximum of 30 it is 10 to 30 ticks.
    m_iCountdown = m_iDelayMin + DrawBelow(int64_t(m_iDelayMax) - m_iDelayMin + 1);
    const std::string& name = m_entities[size_t(DrawBelow(int64_t(m_entities.size())))];
    // Margins beyond the area leave a span of 0: the firework starts at the
    // margin.
    const auto span = [](float size) { return size > 0.0f && std::isfinite(size) ? int64_t(size) : int64_t(0); };
    // Example: top and bottom margins of 50 and 100 on a height H leave a span of H − 150, and y
    // lands from 50 to 50 + span inclusive, because DrawBelow gets span + 1.
    const int64_t width  = span(kVirtualScreenWidth - m_fMarginLeft - m_fMarginRight);
    const int64_t height = span(kVirtualScreenHeight - m_fMarginTop - m_fMarginBottom);
    const float   halfW = m_fCenterWidth * 0.5f, halfH = m_fCenterHeight * 0.5f;
    float         x = 0.0f, y = 0.0f;
    bool          placed = false;
    // Points inside the centre rectangle of fRestrictCenterWidth by fRestrictCenterHeight are
    // drawn again, up to kMaxRedraws + 1 draws in all; a width or height of 0 restricts nothing.
    for (int draw = 0; draw <= kMaxRedraws && !placed; ++draw) {
        x      = m_fMarginLeft + float(DrawBelow(width + 1));
        y      = m_fMarginTop + float(DrawBelow(height + 1));
        placed = !(std::fabs(x - kVirtualScreenWidth * 0.5f) < halfW &&
                   std::fabs(y - kVirtualScreenHeight * 0.5f) < halfH);
    }
    // If every draw hit the centre, neither a firework nor a sound is made this time.
    if (!placed) {
        return;
    }
    CMatrix matrix    = IdentityMatrix;
    matrix.m[3][0]    = x;
    matrix.m[3][1]    = y;
    matrix.m[3][2]    = 0.16f;
    CEntity* firework = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name), matrix, false);
    if (firework) {
        // Drawn before the empty check; DrawBelow(0) is 0, and the index is used only when colours
        // exist and the firework has a model.
        const int32_t color = DrawBelow(int64_t(m_colors.size()));
        if (!m_colors.empty() && firework->GetModel()) {
            firework->GetModel()->dwTextureFactor = m_colors[size_t(color)];
        }
    }
    if (!m_sounds.empty()) {
        // The sound is drawn separately from the entity and plays even when no entity was created.
        CMusicManager::Instance().PlaySoundByName(m_sounds[size_t(DrawBelow(int64_t(m_sounds.size())))]);
    }
}
