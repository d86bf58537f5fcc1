#include "Source/Scenario/SAPlayers/CSAP_Dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioAction.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/font/TextWrap.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"

namespace
{

const hashstring& WindowID()
{
    static const hashstring s_id("Windows\\Dialog");
    return s_id;
}

const hashstring& TextID()
{
    static const hashstring s_id("DialogText");
    return s_id;
}

// The room the panel leaves between the two portraits, in screen units.
constexpr float kLineWidth = 600.0f;

// The line broken into rows that fit between the portraits, measured in the
// text's own font and scale; as it is without a text entity or font.
std::string FitBetweenPortraits(const std::string& text)
{
    // Each lookup may fail. Any null along the chain returns the text unwrapped.
    const CFrontendManager*   frontend = CFrontendManager::GetLiveInstance();
    const CAIFrontendControl* control  = frontend ? frontend->FindControl(TextID(), true) : nullptr;
    const CEntity*            entity   = control ? control->GetOwner() : nullptr;
    CD3DFont*                 font     = entity ? entity->GetTextLabelFont() : nullptr;
    if (!font) {
        return text;
    }
    const CMatrix& g      = entity->GetGlobalMatrix();
    // Each scale is the length of a row of the text entity's global matrix, its x and y axes. A
    // row of (2, 0, 0) gives a scale of 2.
    const float    xScale = std::sqrt(g.m[0][0] * g.m[0][0] + g.m[0][1] * g.m[0][1] + g.m[0][2] * g.m[0][2]);
    const float    yScale = std::sqrt(g.m[1][0] * g.m[1][0] + g.m[1][1] * g.m[1][1] + g.m[1][2] * g.m[1][2]);
    return WrapTextToWidth(*font, text, kLineWidth, xScale, yScale);
}

const hashstring& ClickMarkerID()
{
    static const hashstring s_id("Dialog_Click2Continue");
    return s_id;
}

// Ticks a voiced line waits after its voice ended, from the option.
int32_t AutoswitchDelayTicks()
{
    const double ticks = double(gaGlobalOptions::Instance().fDlgAutoswitchDelay) * kTicksPerSecond;
    // The value is clamped to the int32 range before converting, since converting an out-of-range
    // double is undefined. A delay option of 1.5 s gives 90 ticks, and fractions of a tick are
    // dropped.
    return ticks >= 2147483647.0 ? INT32_MAX : ticks <= -2147483648.0 ? INT32_MIN : int32_t(ticks);
}

// A line without voice advances on its own after ten seconds.
constexpr int32_t kUnvoicedLineTicks = 600;

struct tTag
{
    size_t start;   // the "{"
    size_t end;     // just after "}:"
};

// The next tag at or after `start`: it begins at the last "{" before the
// first "}:" after a "{".
bool FindNextTag(const std::string& text, size_t start, tTag& tag)
{
    const size_t open = text.find('{', start);
    if (open == std::string::npos) {
        return false;
    }
    const size_t close = text.find("}:", open + 1);
    if (close == std::string::npos) {
        return false;
    }
    // Searching back from the "}:" skips stray braces. In "{A{B}:" the first "{" is at 0 and "}:"
    // at 4, and rfind gives 2, so the tag is "{B}:" with start 2 and end 6. The caller resumes its
    // search at end.
    tag.start = text.rfind('{', close);
    tag.end   = close + 2;
    return true;
}

bool IsCatalogueCharacter(const std::string& name)
{
    return CGameAssets::Instance().IsNPC(hashstring(name));
}

// Takes square brackets ("[" first, "]" last) off a name; true when it had
// them.
bool StripHighlight(std::string& name)
{
    // A name shorter than two characters is left unchanged. "[Ann]" becomes "Ann" and returns
    // true.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
        return true;
    }
    return false;
}

bool EqualsFalse(const std::string& value)
{
    // The check is case-insensitive and must match exactly. "FALSE" matches, but " false", "0" and
    // "no" do not, so the callers' flags, set to !EqualsFalse, become true for them.
    static const char s_false[] = "false";
    if (value.size() != sizeof(s_false) - 1) {
        return false;
    }
    for (size_t i = 0; i < value.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(value[i])) != s_false[i]) {
            return false;
        }
    }
    return true;
}

CEntity* LiveEntity(int32_t id)
{
    if (id == -1) {
        return nullptr;
    }
    CEntity* const entity = gaEntityManager::Instance().GetEntityByID(id);
    // An entity that is killed but not yet deleted counts as gone, like an unknown ID or -1.
    return entity && !entity->IsKilled() ? entity : nullptr;
}

CEntity* ClickMarkerEntity()
{
    const CFrontendManager* const frontend = CFrontendManager::GetLiveInstance();
    const CAIFrontendControl* const control = frontend ? frontend->FindControl(ClickMarkerID(), false) : nullptr;
    return control ? control->GetOwner() : nullptr;
}

// Takes the window and its controls out of the registries, so that a
// dialog started before the killed entity is deleted registers its own.
void WithdrawFrontend(CEntity& entity)
{
    // Prefix, suffix and lifetime components are collected into one list so that each is
    // withdrawn. The recursion below reaches controls owned by child entities.
    std::vector<C_AI*> components = entity.GetPrefixAIs();
    components.insert(components.end(), entity.GetSuffixAIs().begin(), entity.GetSuffixAIs().end());
    components.push_back(entity.GetLifeTimeAI());
    for (C_AI* const component : components) {
        Interface::WithdrawWindow(component);
        if (auto* const dialog = dynamic_cast<CAIDialog*>(component)) {
            dialog->Withdraw();
        }
        if (auto* const control = dynamic_cast<CAIFrontendControl*>(component)) {
            control->Withdraw();
        }
    }
    for (CEntity* child = entity.GetFirstChild(); child; child = child->GetNext()) {
        WithdrawFrontend(*child);
    }
}

}  // namespace

CSAP_Dialog::CSAP_Dialog(const CScenarioActionDialog& action)
    : tmSingletonPseudo<CSAP_Dialog>(this), m_action(action)
{
    CBroker& broker = CBroker::Instance();
    // The flag records that this player switched movie mode on. A dialog started inside movie mode
    // leaves it, and its NPC's direction, alone on destruction.
    if (!broker.GetBoolSubParameterRet("Game\\bMovieModeOn", false)) {
        broker.SetBoolSubParameter("Game\\bMovieModeOn", true);
        m_bMovieModeStartedHere = true;
        CMusicManager::Instance().PlaySoundByName("story_mode_appear");
        Interface::HideShownBaloons(false);
    }
    // When creation fails the ID stays -1, and the first Update logs this and ends the action.
    if (CEntity* const window = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("Dialog Window"))) {
        m_iWindowEntity = window->GetID();
    }
    Interface::OpenWindow(WindowID(), std::string());
    Interface::HasWindow(WindowID(), false);
    ResetPortraits();
    m_lines = ParseDialogText(action.sDialogText);
}

CSAP_Dialog::~CSAP_Dialog()
{
    if (m_bMovieModeStartedHere) {
        CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);
        CMusicManager::Instance().PlaySoundByName("story_mode_disappear");
    }
    KillWindow();
    // The NPC named in sNPC is turned Down only when this player also turned it towards the hero,
    // which happens only under its own movie mode.
    if (m_bMovieModeStartedHere && !sNPC.empty()) {
        CEntity* const npc = ScenarioTopicInstance().GetObjectEntity(hashstring(sNPC), false);
        if (auto* const system = npc ? dynamic_cast<CAICharacterAnimationSystem*>(npc->GetLifeTimeAI()) : nullptr) {
            system->SetDirection(CD_Down);
        }
    }
}

void CSAP_Dialog::ResetPortraits()
{
    CBroker& broker = CBroker::Instance();
    for (const hashstring& id : CGameAssets::Instance().GetAllNPCs()) {
        broker.SetBoolSubParameter("Dialog\\bShow" + id.str() + "Left", false);
        broker.SetBoolSubParameter("Dialog\\bShow" + id.str() + "Right", false);
    }
}

bool CSAP_Dialog::ParseTagContent(const std::string& tag, tDialogLine& line)
{
    // Drops the leading "{" and the trailing "}:". For "{A,[B]}:", of size 8, substr(1, 5) gives
    // "A,[B]"; a tag shorter than 3 gives an empty content.
    std::string content = tag.substr(1, tag.size() >= 3 ? tag.size() - 3 : 0);
    const size_t open   = content.find('<');
    const size_t close  = content.rfind('>');
    // The command runs from the first "<" to the last ">" and is cut out with its brackets.
    // "A<Voice(x.ogg)>,B" gives the micro-script "Voice(x.ogg)" and leaves the content "A,B".
    if (open != std::string::npos && close != std::string::npos && close > open) {
        line.sMicroScript = content.substr(open + 1, close - open - 1);
        content.erase(open, close - open + 1);
    }
    // Only the first "," or ";" separates the two names. Without one, the whole content is the
    // left name and the right name is empty.
    const size_t separator = content.find_first_of(",;");
    line.sLeft  = content.substr(0, separator);
    line.sRight = separator == std::string::npos ? std::string() : content.substr(separator + 1);
    line.bHighlightLeft  = StripHighlight(line.sLeft);
    line.bHighlightRight = StripHighlight(line.sRight);
    // An empty name is skipped and its side stays empty. One unknown name rejects the whole tag,
    // even if the left side was already filled.
    for (const auto& [name, side, text] : {std::make_tuple(&line.sLeft, &line.sLeftSide, "Left"),
                                           std::make_tuple(&line.sRight, &line.sRightSide, "Right")}) {
        if (name->empty()) {
            continue;
        }
        if (!IsCatalogueCharacter(*name)) {
            CDebugLog::Instance().LogLevel(1, "CSAP_Dialog::ParseTagContent: Wrong character name met: \"%s\"",
                                           name->c_str());
            return false;
        }
        *side = text;
    }
    return true;
}

std::vector<CSAP_Dialog::tDialogLine> CSAP_Dialog::ParseDialogText(const std::string& text)
{
    std::vector<tDialogLine> lines;
    std::vector<tTag>        kept;
    tTag                     tag{};
    // The first pass keeps only the tags whose content parses. A rejected tag is skipped, so its
    // text falls inside the body of the previous kept tag, and text before the first kept tag is
    // dropped.
    for (size_t from = 0; FindNextTag(text, from, tag); from = tag.end) {
        tDialogLine line;
        if (ParseTagContent(text.substr(tag.start, tag.end - tag.start), line)) {
            kept.push_back(tag);
            lines.push_back(std::move(line));
        }
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        const size_t begin = kept[i].end;
        const size_t end   = i + 1 < kept.size() ? kept[i + 1].start : text.size();
        std::string  body  = text.substr(begin, end - begin);
        // One leading space and one trailing newline are trimmed. "{A}: Hi\n{B}: Yo" gives the
        // bodies "Hi" and "Yo".
        if (!body.empty() && body.front() == ' ') {
            body.erase(0, 1);
        }
        if (!body.empty() && body.back() == '\n') {
            body.pop_back();
        }
        lines[i].sText = std::move(body);
    }
    return lines;
}

std::string CSAP_Dialog::VoicePath(const std::string& argument)
{
    std::string path = argument;
    // Forward slashes become backslashes before the check, so both separators are judged alike.
    std::replace(path.begin(), path.end(), '/', '\\');
    if (!IsDataRelativePath(path)) {
        return std::string();
    }
    return "Voice\\" + path;
}

void CSAP_Dialog::StopVoice()
{
    if (m_voice.IsPlaying()) {
        m_voice.Stop();
    }
    // A fresh channel replaces the old one, so no earlier line's voice stays attached.
    m_voice = CSoundChannel();
}

bool CSAP_Dialog::ProcessMicroScript(const std::string& command)
{
    CDebugLog&   log   = CDebugLog::Instance();
    const size_t open  = command.find('(');
    const size_t close = command.rfind(')');
    // The name ends at the first "(". Without one, or with "(" at position 0, the whole command is
    // the name, so "(x)" is an unknown command. The arguments lie between the first "(" and the
    // last ")", and are empty when either is missing.
    const std::string name = open == std::string::npos || open == 0 ? command : command.substr(0, open);
    const std::string arguments =
        open != std::string::npos && close != std::string::npos && close > open
            ? command.substr(open + 1, close - open - 1)
            : std::string();
    if (name.empty()) {
        log.LogLevel(0, "CSAP_Dialog::ProcessMicroScript: Empty command met.");
        return false;
    }
    if (name == "Voice") {
        // The previous voice stops even when voiceover is off. A rejected path is only logged and
        // still returns true, so the line is not reported as failed.
        StopVoice();
        if (gaGlobalOptions::Instance().bEnableVoiceover) {
            // Topics and saved graphs carry the name: nothing outside the
            // voice folder is opened.
            const std::string path = VoicePath(arguments);
            if (path.empty()) {
                log.LogLevel(1, "CSAP_Dialog::ProcessMicroScript: Voice file must stay under Sound\\Voice\\: \"%s\".",
                             arguments.c_str());
            } else {
                m_voice = CMusicManager::Instance().CreateSoundStream(path, 100, 0, 0.0f, false, true);
            }
        }
        return true;
    }
    if (name != "CreateEntity") {
        log.LogLevel(0, "CSAP_Dialog::ExecuteMicroScript: Unknown command met: \"%s\"", name.c_str());
        return false;
    }
    tDialogEntity record;
    size_t        start = 0;
    // Arguments are split on "," or ";". Each piece needs exactly one "=", and a bad piece is
    // logged and skipped. Empty arguments yield one empty piece, which is logged, and sName stays
    // empty. Quotes are removed from sName, and each flag is true unless its value equals "false".
    while (true) {
        const size_t      end  = arguments.find_first_of(";,", start);
        const std::string pair = arguments.substr(start, end == std::string::npos ? end : end - start);
        const size_t      eq   = pair.find('=');
        if (eq == std::string::npos || pair.find('=', eq + 1) != std::string::npos) {
            log.LogLevel(0, "CSAP_Dialog::ProcessMicroScript: Incorrect argument pair met: \"%s\". Skipping.",
                         pair.c_str());
        } else {
            const std::string key   = pair.substr(0, eq);
            std::string       value = pair.substr(eq + 1);
            if (key == "sName") {
                value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
                record.sName = value;
            } else if (key == "bWaitForSelfKill") {
                record.bWaitForSelfKill = !EqualsFalse(value);
            } else if (key == "bKillOnClick") {
                record.bKillOnClick = !EqualsFalse(value);
            } else if (key == "bAutoContinueOnSelfKill") {
                record.bAutoContinueOnSelfKill = !EqualsFalse(value);
            } else {
                log.LogLevel(0, "CSAP_Dialog::ProcessMicroScript: Incorrect argument name met: \"%s\". Skipping.",
                             key.c_str());
            }
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    CEntity* const entity =
        gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(record.sName));
    if (!entity) {
        log.LogLevel(0, "CSAP_Dialog::ProcessMicroScript: Failed to create entity by name: \"%s\".",
                     record.sName.c_str());
        return false;
    }
    // An entity with no flags is created and left alone, untracked.
    if (!record.bWaitForSelfKill && !record.bKillOnClick && !record.bAutoContinueOnSelfKill) {
        return true;
    }
    // Tracked entities are found later through GetHitableEntityByID. An entity with no hit group
    // could never be found, so it is killed and the command fails.
    if (entity->GetHitGroupMask() == 0) {
        log.LogLevel(0, "CSAP_Dialog::ProcessMicroScript: Entity must be hitable to track its state: \"%s\". Skipping.",
                     record.sName.c_str());
        entity->Kill();
        return false;
    }
    record.iID = entity->GetID();
    m_tracked.push_back(record);
    // Clicks cannot move such a line on while the entity lives, so the click marker is hidden.
    if (record.bWaitForSelfKill && record.bAutoContinueOnSelfKill && !record.bKillOnClick) {
        CAIDialog::SetControlVisible(ClickMarkerID(), false);
    }
    return true;
}

void CSAP_Dialog::ResetClickMarker(bool show)
{
    CEntity* const marker = ClickMarkerEntity();
    if (!marker) {
        return;
    }
    // Resetting restarts the marker's lifetime component. Only with show true is the marker made
    // visible again.
    if (C_AI* const lifetime = marker->GetLifeTimeAI()) {
        lifetime->Reset();
    }
    if (show) {
        marker->SetVisible(true);
        marker->UpdateGlobalVisibility();
    }
}

void CSAP_Dialog::ShowNextLine()
{
    StopVoice();
    // The index passes the last line once, which switches the player to closing.
    ++m_iCurrentLine;
    if (m_iCurrentLine >= 0 && size_t(m_iCurrentLine) < m_lines.size()) {
        const tDialogLine& line   = m_lines[size_t(m_iCurrentLine)];
        CBroker&           broker = CBroker::Instance();
        ResetPortraits();
        // For the tag "{Bob,[Ann]}:" this sets "Dialog\bShowBobLeft" and "Dialog\bShowAnnRight" to
        // true, Ann's highlight to true and Bob's to false. Every other portrait was just cleared.
        broker.SetBoolSubParameter("Dialog\\bShow" + line.sLeft + line.sLeftSide, true);
        broker.SetBoolSubParameter("Dialog\\bShow" + line.sRight + line.sRightSide, true);
        broker.SetBoolSubParameter("Dialog\\bHighLight" + line.sLeft, line.bHighlightLeft);
        broker.SetBoolSubParameter("Dialog\\bHighLight" + line.sRight, line.bHighlightRight);
        CAIDialog::SetControlText(TextID(), FitBetweenPortraits(line.sText));
        ResetClickMarker(true);
        // The command runs after the marker is shown, so a CreateEntity can still hide the marker
        // for this line.
        if (!line.sMicroScript.empty() && !ProcessMicroScript(line.sMicroScript)) {
            CDebugLog::Instance().LogLevel(0, "Failed to proces a micro-script:\n%s", line.sMicroScript.c_str());
        }
        // The countdown is set after the command because a Voice command starts the voice. A
        // voiced line gets the option's delay, and any other line gets 600 ticks.
        m_iCountdown = m_voice.IsPlaying() ? AutoswitchDelayTicks() : kUnvoicedLineTicks;
        return;
    }
    // Past the last line the text is cleared and closing begins. Update then waits for the window
    // to be hidden.
    Interface::CloseAllWindows();
    CAIDialog::SetControlText(TextID(), std::string());
    m_bClosing = true;
}

bool CSAP_Dialog::CanAdvance(bool requested)
{
    // Without tracked entities, a request advances, and so does an empty text control.
    if (m_tracked.empty()) {
        std::string text;
        CAIDialog::GetControlText(TextID(), text);
        return requested || text.empty();
    }
    // The verdict starts as the request. A live entity that dies on click is killed, dropped, and
    // lets the line advance. A live entity waiting for its own death blocks it. A dead entity is
    // dropped, and its auto-continue flag lets the line advance. A later entry overrides an
    // earlier one, so a waiting entity listed after a killed one still blocks.
    bool verdict = requested;
    for (auto it = m_tracked.begin(); it != m_tracked.end();) {
        CEntity* const entity = gaEntityManager::Instance().GetHitableEntityByID(it->iID);
        if (entity && !entity->IsKilled()) {
            if (requested && it->bKillOnClick) {
                entity->Kill();
                verdict = true;
                it      = m_tracked.erase(it);
                continue;
            }
            if (it->bWaitForSelfKill) {
                verdict = false;
            }
            ++it;
            continue;
        }
        if (it->bAutoContinueOnSelfKill) {
            verdict = true;
        }
        it = m_tracked.erase(it);
    }
    return verdict;
}

void CSAP_Dialog::TurnNPCTowardsHero() const
{
    if (sNPC.empty()) {
        return;
    }
    CEntity* const            npc  = ScenarioTopicInstance().GetObjectEntity(hashstring(sNPC), false);
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    auto* const system = npc ? dynamic_cast<CAICharacterAnimationSystem*>(npc->GetLifeTimeAI()) : nullptr;
    if (!system || !hero) {
        return;
    }
    // The NPC switches to idle and then faces the vector from its matrix translation to the hero's
    // ground position.
    system->SwitchAnimation(hashstring("Idle"));
    const CMatrix&  matrix = npc->GetMatrix();
    const CVector2& target = hero->GetGroundPosition();
    system->SetDirection(GetDirectionFromVector(CVector2(target.x - matrix.m[3][0], target.y - matrix.m[3][1])));
}

bool CSAP_Dialog::HasDialogWindow() const
{
    const CEntity* const entity = LiveEntity(m_iWindowEntity);
    // The window entity must be alive and also own the registered dialog window.
    return entity && Interface::GetWindowOwner(WindowID(), true) == entity;
}

void CSAP_Dialog::KillWindow()
{
    CEntity* const entity = LiveEntity(m_iWindowEntity);
    if (!entity) {
        return;
    }
    // The registry entries go before the kill, and a window already gone is left untouched.
    WithdrawFrontend(*entity);
    entity->Kill();
}

bool CSAP_Dialog::Update()
{
    CDebugLog& log = CDebugLog::Instance();
    // Turning the NPC happens once, on the first update, and only under this player's own movie
    // mode.
    if (m_bFirstUpdate) {
        m_bFirstUpdate = false;
        if (m_bMovieModeStartedHere) {
            TurnNPCTowardsHero();
        }
    }
    const bool window = HasDialogWindow();
    // This test comes before the failure checks, so a closing dialog whose window vanished ends
    // silently.
    if (!window && m_bClosing) {
        return false;   // a window gone counts as hidden
    }
    if (m_iWindowEntity == -1) {
        log.LogLevel(0, "CSAP_Dialog: Failed to create dialog window entity!");
        return false;
    }
    if (!window) {
        log.LogLevel(0, "CSAP_Dialog: Failed to obtain dialog window!");
        return false;
    }
    if (m_lines.empty()) {
        log.LogLevel(0, "CSAP_Dialog: Empty dialog met!");
        return false;
    }
    // Once closing, the player waits for the window to be hidden, then kills its entity and ends.
    if (m_bClosing && Interface::IsWindowHidden(WindowID())) {
        KillWindow();
        return false;
    }
    if (m_iCurrentLine >= int32_t(m_lines.size())) {
        return true;
    }
    Interface::OpenWindow(WindowID(), std::string());
    // While the window is hidden no line advances and the countdown does not run.
    if (Interface::IsWindowHidden(WindowID())) {
        return true;
    }
    if (m_iCurrentLine >= 0) {
        // While the voice plays the countdown is restarted every tick. It therefore only runs down
        // once the voice has ended: with a delay of 90 ticks, the line moves on about 90 ticks
        // after the voice stops.
        if (m_voice.IsPlaying()) {
            ResetClickMarker(false);
            m_iCountdown = AutoswitchDelayTicks();
        }
        CAIInteractiveMusic::Suppress();
        const CInputDeviceMouse* const mouse = CInputDeviceMouse::Current();
        const bool clicked =
            mouse && (mouse->IsButtonPressed(0) || mouse->IsButtonPressed(1) || mouse->IsButtonPressed(2));
        const gaGlobalOptions& options = gaGlobalOptions::Instance();
        // The countdown decrements only when the earlier conditions hold. With the window
        // inactive, or voiceover or autoswitch off, it freezes, and even an unvoiced line waits
        // for a click or a tracked entity.
        const bool automatic = !options.bWindowInactive && options.bEnableVoiceover && options.bEnableDlgAutoswitch &&
                               --m_iCountdown < 1;
        if (!CanAdvance(clicked || automatic)) {
            return true;
        }
    }
    ShowNextLine();
    return true;
}
