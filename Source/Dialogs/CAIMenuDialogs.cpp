/*
 * Runs three menu dialogs, each driven by its per-frame Tick: the main menu, the new-profile name
 * entry and the start-game choice. They share state only through the game manager (current
 * profile, topic) and broker strings such as the new player name and the last shown dialog. They
 * move between screens by switching the frontend's dialog by name. The new-profile dialog fills
 * its edit box with the system login name when the name fits the box, the font and the character
 * rules. Once a start is chosen, the start-game dialog fades out, counts off its delay in ticks,
 * posts the messages that load the game scene and kills its own entity.
 */
#include "Source/Dialogs/CAIMenuDialogs.h"

#include "Source/Dialogs/CAIMessageBox.h"

#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/base/StringUtil.h"
#include "engine/base/Utf.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "engine/frontend/CAIEditBox.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/platform/core/CPlatformUser.h"
#include "engine/xml/enXml.h"

namespace {

// What a Windows user name may be at most, in UTF-16 units.
constexpr int32_t kMaxLoginUnits = 260;
// The longest text a dialog builds.
constexpr size_t kMaxTextBytes = 1023;

// Interned once on first call and shared by the new-profile methods that read, fill and find the
// edit box.
const hashstring& EditBoxID()
{
    static const hashstring s_id("NewProfile\\EditBox");
    return s_id;
}

std::string LastShownDialog()
{
    // Empty when no dialog was recorded; the new-profile dialog then disables Cancel and goes back
    // to "Main".
    return BrokerString("Frontend\\sLastShownDialogID");
}

void SwitchTo(const std::string& dialog)
{
    CFrontendManager::Instance().SwitchDialog(hashstring(dialog));
}

// The start of `text` that fits `bytes`, cut before a partial character.
std::string CutUtf8(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes) {
        return text;
    }
    size_t end = bytes;
    // Bytes of the form 10xxxxxx continue a character, so stepping back over them lands on the
    // lead byte, which is left out. Example: a 1025-byte text whose bytes 1022..1024 form one
    // three-byte character, cut at 1023: text[1023] is a continuation, end steps to 1022, the lead
    // byte, and the result is the first 1022 bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace

// ---- main menu ----

void CAIMainDialog::Tick()
{
    CAIDialog::Tick();
    // Every profile-only button follows whether a current profile name is set; an empty name
    // disables them all.
    const bool hasProfile = !gaGameManager::Instance().GetCurrentProfileName().empty();
    for (const char* button : {"TrophyRoom", "Options", "Help", "Quit"}) {
        EnableControl(hashstring(button), hasProfile);
    }
    static const hashstring s_welcome("Main\\WelcomeMessage");
    // Play, the welcome text and ClickHere are touched only once the welcome control is
    // registered; until then the loop above is all this tick does.
    if (!CFrontendManager::Instance().IsControlRegistered(s_welcome)) {
        return;
    }
    EnableControl(hashstring("Play"), hasProfile);
    SetControlVisible(s_welcome, hasProfile);
    SetControlVisible(hashstring("ClickHere"), hasProfile);
    // The name goes through the checked formatter: a translation is data and
    // never reaches printf.
    const std::string name = BrokerString("Profile\\sPlayerName");
    const std::string  text =
        CLocalisation::Instance().FormatTranslation("ic_welc", {CLocalisation::TextArgument(name)});
    // Cut at a character boundary to the longest dialog text, so a long player name cannot push
    // the greeting past kMaxTextBytes.
    SetControlText(s_welcome, CutUtf8(text, kMaxTextBytes));
}

// ---- new profile ----

std::string CAINewGameDialog::FitLoginName(const std::string& login, int32_t maxUnits)
{
    // Empty or invalid input gives an empty result, which OfferLoginName takes as nothing to
    // offer.
    if (login.empty() || !IsValidUtf8(login)) {
        return std::string();
    }
    std::u16string units;
    if (!Utf8ToUtf16String(login, units)) {
        return std::string();
    }
    for (const char16_t unit : units) {
        // Rejects C0 controls, DEL, C1 controls and the Unicode line and paragraph separators; one
        // such unit makes the whole name unfit rather than being stripped.
        if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0) || unit == 0x2028 || unit == 0x2029) {
            return std::string();
        }
    }
    // The box's limit is capped at kMaxLoginUnits and floored at 0. A maxUnits of 300 gives 260,
    // and a negative one gives 0, which resizes the units to nothing and returns an empty name.
    size_t limit = size_t(std::max(0, std::min(maxUnits, kMaxLoginUnits)));
    if (units.size() > limit) {
        // Never half a surrogate pair.
        if (limit > 0 && units[limit - 1] >= 0xD800 && units[limit - 1] <= 0xDBFF) {
            // Example: with a limit of 5 and a high surrogate at index 4, the result keeps 4 units
            // and drops the whole pair.
            --limit;
        }
        units.resize(limit);
    }
    std::string fitted;
    if (!Utf16ToUtf8String(units, fitted, false)) {
        return std::string();
    }
    return fitted;
}

// Overwrites the box only when every check passes: the fitted name is not empty, the Medium font
// has a file and is loaded, and it can draw the name. Otherwise the box keeps what it had.
void CAINewGameDialog::OfferLoginName()
{
    int32_t limit = kMaxLoginUnits;
    if (auto* box = dynamic_cast<CAIEditBox*>(CFrontendManager::Instance().FindControl(EditBoxID(), true))) {
        // When the box is not found, the system-wide cap stands as the limit.
        limit = box->GetMaxCharacters();
    }
    const std::string name = FitLoginName(CPlatformUser::LoginName(), limit);
    if (name.empty()) {
        return;
    }
    CFontManager& fonts = CFontManager::Instance();
    std::string   fontFile;
    static const hashstring s_font("Medium");
    if (!fonts.GetFontFileName(s_font, fontFile)) {
        return;
    }
    CD3DFont* font = fonts.GetFont(s_font);
    if (!font || !font->CanRenderText(name.c_str())) {
        return;
    }
    SetControlText(EditBoxID(), name);
}

bool CAINewGameDialog::CanActivate()
{
    // On a later activation the box is reset to the text it had from data before the login name is
    // offered, so a cancelled entry does not carry over. Before the first tick nothing is touched,
    // because m_sDataName is still empty.
    if (!m_bFirstTick) {
        SetControlText(EditBoxID(), m_sDataName);
        OfferLoginName();
    }
    return true;
}

void CAINewGameDialog::Tick()
{
    gaGameManager& games = gaGameManager::Instance();
    if (m_bFirstTick) {
        // Captures the box's text from data before OfferLoginName can overwrite it, so that
        // CanActivate can restore it later.
        GetControlText(EditBoxID(), m_sDataName);
        OfferLoginName();
        // When profiles exist, the last active one is selected and the dialog gives way to the
        // main menu without ever running a normal tick.
        if (games.GetProfileCount() > 0) {
            games.SelectLastActiveProfile();
            SwitchTo("Main");
        }
        m_bFirstTick = false;
        return;
    }
    CAIDialog::Tick();
    const std::string newName = BrokerString("Profile\\sNewPlayerName");
    // Ok needs a name with at least one character other than a space; Cancel needs a dialog to go
    // back to.
    EnableControl(hashstring("NewProfile\\Ok"), newName.find_first_not_of(' ') != std::string::npos);
    EnableControl(hashstring("NewProfile\\Cancel"), !LastShownDialog().empty());
    std::string pressed;
    if (FirstButtonPress(pressed)) {
        HandleButton(pressed);
    }
}

void CAINewGameDialog::HandleButton(const std::string& pressed)
{
    gaGameManager& games = gaGameManager::Instance();
    // Falls back to "Main" when no dialog was last shown, although Cancel is disabled in that
    // case.
    const std::string back = LastShownDialog().empty() ? std::string("Main") : LastShownDialog();
    if (pressed == "NewProfile\\Ok") {
        const std::string name = BrokerString("Profile\\sNewPlayerName");
        // An existing name hands over to the replace dialog and creates nothing here.
        if (games.ProfileExists(name)) {
            SwitchTo("ReplaceProfile");
            return;
        }
        games.CreateProfile(name);
        games.SelectProfile(0);
        games.iCurrentTopic = 1;
        SwitchTo(back);
    } else if (pressed == "NewProfile\\Cancel") {
        SwitchTo(back);
    }
}

// ---- start game ----

CAIStartGameDialog::CAIStartGameDialog(const enXml& element) : CAIDialog(element)
{
    // The delay is read in seconds and stored as ticks, which Tick counts off one per call.
    ReadSecondsAsTicks(element, "fSceneResetDelay", m_iStartDelay);
    element.GetBoolSubParameter(hashstring("bSilentMode"), m_bSilentMode);
}

void CAIStartGameDialog::StartGame()
{
    // Creating the fade-out entity starts the screen fading, and m_bStarting then makes Tick count
    // the delay instead of reading buttons.
    gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("FadeOut Screen"));
    m_bStarting = true;
}

bool CAIStartGameDialog::CanActivate()
{
    // Silent mode never shows the dialog: it acts as if Continue were pressed and refuses
    // activation.
    if (m_bSilentMode) {
        OnButton("Load\\Continue");
        return false;
    }
    gaGameManager& games = gaGameManager::Instance();
    // A saved game lets the dialog show. With none there is nothing to continue, so the game
    // starts at once and the dialog stays hidden.
    if (!games.HasNoSavedGame(games.GetCurrentProfileName())) {
        return true;
    }
    StartGame();
    return false;
}

void CAIStartGameDialog::OnButton(const std::string& pressed)
{
    // While the question is up its answer decides: the buttons under the
    // box do nothing.
    if (CAIMessageBox::GetInstance()) {
        return;
    }
    gaGameManager&    games   = gaGameManager::Instance();
    const std::string current = games.GetCurrentProfileName();
    if (EqualsNoCaseAscii(pressed, "Load\\AskNew")) {
        // A new game replaces the saved one for good: the box asks first,
        // and its Yes is the new game.
        SpawnMessageBoxYesNo(CLocalisation::Instance().TranslateString("menu_newgame_ask"), "Load\\New",
                             std::string(), std::string(), std::string(), 0);
    } else if (EqualsNoCaseAscii(pressed, "Load\\Continue")) {
        // A story finished (topics after 7, but 12) starts anew; the
        // trophies, collection and permanent flags stay.
        const int index = games.FindProfile(current);
        int32_t   topic = 0;
        // Example: a saved topic of 9 resets to topic 1 and a new game. Topics 1..7 and 12, a
        // profile not found, or one without the attribute continue as saved.
        if (index >= 0 && games.GetProfile(index)->GetIntAttribute(hashstring("iTopic"), topic) && topic > 7 &&
            topic != 12) {
            games.iCurrentTopic = 1;
            games.CreateProfileForNewGame(current, true);
            games.SelectLastActiveProfile();
        }
        StartGame();
    } else if (EqualsNoCaseAscii(pressed, "Load\\New")) {
        // The same reset that Continue applies to a finished story, done here without condition.
        games.iCurrentTopic = 1;
        games.CreateProfileForNewGame(current, true);
        games.SelectLastActiveProfile();
        StartGame();
    }
}

void CAIStartGameDialog::Tick()
{
    CAIDialog::Tick();
    if (m_bStarting) {
        // Counts up to the delay and stays there. Example: with a delay of 3, the counter reads 1
        // and 2 on the next two ticks and returns, and the sequence goes out on the third tick
        // after the one that called StartGame. A delay of 0 posts on the first such tick.
        if (m_iDelayCounter < m_iStartDelay) {
            ++m_iDelayCounter;
        }
        if (m_iDelayCounter < m_iStartDelay) {
            return;
        }
        // Posted only once. The owner is killed right after, and any later ticks before it goes
        // return here without posting again.
        if (!m_bSequencePosted) {
            m_bSequencePosted = true;
            CBaloonHelpManager::Instance().Reset();
            PostMessageTexts({"ResetScene", "ClearLevel", "FrontendStop", "LoadScene(Game.xml)"});
            gaGameManager& games = gaGameManager::Instance();
            // With a saved game, the load request follows the scene load; with none, the game
            // scene starts fresh.
            if (!games.HasNoSavedGame(games.GetCurrentProfileName())) {
                PostMessageTexts({"PendingLoadGame"});
            }
            if (GetOwner()) {
                GetOwner()->Kill();
            }
        }
        return;
    }
    // Handles this tick's presses in order, but stops at the first one that starts the game, so a
    // later press cannot start it a second time or reset the profile.
    for (const std::string& pressed : CurrentButtonPresses()) {
        OnButton(pressed);
        if (m_bStarting) {
            break;
        }
    }
}
