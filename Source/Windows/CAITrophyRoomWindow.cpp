/*
 * Runs the trophy room window: trophy buttons enabled by earned level, tooltips with the next
 * goal, and a publish panel where a login and password are sent through the trophy manager. The
 * password never stays in the box or in saved data, and only the login may be remembered in the
 * broker. A profile page address is built from "PublishTrophys.xml" and the login box, checked
 * part by part by MakeProfilePageUrl, then handed to the frontend.
 */
#include "Source/Windows/CAITrophyRoomWindow.h"

#include <algorithm>
#include <cctype>

#include "Source/Dialogs/CAIHelpExitDialogs.h"
#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/Dialogs/CAIPauseDialog.h"
#include "Source/Trophys/CTrophysManager.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{
const std::string kTrophyPrefix = "TrophyRoom\\";
const hashstring  kLoginBox("TrophyRoom\\Publish\\Login");
const hashstring  kPasswordBox("TrophyRoom\\Publish\\Password");
const hashstring  kRememberBox("TrophyRoom\\Publish\\Remember");
const hashstring  kOk("TrophyRoom\\Publish\\Ok");
const hashstring  kCancel("TrophyRoom\\Publish\\Cancel");
const hashstring  kBack("TrophyRoom\\Publish\\Back");
const hashstring  kProfile("TrophyRoom\\Publish\\Profile");
const hashstring  kProfile1("TrophyRoom\\Publish\\Profile1");
const hashstring  kPublish("Windows\\TrophyRoom\\Publish");
const hashstring  kHelp("Windows\\TrophyRoom\\Help");
const hashstring  kMessage("Windows\\TrophyRoom\\Message");
const char* const kLoginPath    = "Game\\Trophys\\sZirvLogin";
const char* const kTrophysPath  = "Game\\Trophys";
const int32_t     kHelpPage     = 12;

// Compares against the lower-cased text only, so the prefix must be written in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A host name or IPv4 address, or an IPv6 address in brackets, then an
// optional ":port" of 1 to 65535.
bool IsHostWithPort(const std::string& text)
{
    size_t i = 0;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        // A bracketed address needs at least two characters inside the brackets, and only hex
        // digits, ':' and '.' there; the four-character form "[::1]" passes.
        if (close == std::string::npos || close < 3) {
            return false;
        }
        for (size_t k = 1; k < close; ++k) {
            const char c = text[k];
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
                return false;
            }
        }
        i = close + 1;
    } else {
        while (i < text.size() && IsHostCharacter(text[i])) {
            ++i;
        }
        // A host must be at least one host character long and must not start with '.' or '-'.
        // Anything after it must be a port.
        if (i == 0 || text[0] == '.' || text[0] == '-') {
            return false;
        }
    }
    if (i == text.size()) {
        return true;
    }
    // At most five port digits keeps the sum below 100000, so "host:8080" passes while "host:0"
    // and "host:70000" fail the range check.
    if (text[i] != ':' || i + 1 == text.size() || text.size() - (i + 1) > 5) {
        return false;
    }
    int32_t port = 0;
    for (size_t k = i + 1; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return false;
        }
        port = port * 10 + (text[k] - '0');
    }
    return port >= 1 && port <= 65535;
}

bool IsProfilePath(const std::string& path)
{
    if (path.empty() || path[0] != '/') {
        return false;
    }
    // The path must start with '/' and hold no space, control byte, DEL, '?' or '#'.
    return std::none_of(path.begin(), path.end(), [](char c) {
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '?' || c == '#';
    });
}

std::string PercentEncoded(const std::string& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Letters, digits and "-._~" are kept. Every other byte becomes '%' and two upper-case hex
        // digits, so "a b" becomes "a%20b".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        }
    }
    return encoded;
}

// The text goes, and so does the copy of it in this string's buffer.
void Wipe(std::string& secret)
{
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

// Silent when the box is not there: the window may lack the panel.
void ClearPasswordBox()
{
    if (CFrontendManager::Instance().IsControlRegistered(kPasswordBox)) {
        CAIDialog::SetControlText(kPasswordBox, std::string());
    }
}

// No password is kept in a game: an old save may still carry one.
void ForgetStoredPassword()
{
    // Removes any "sZirvPass" child of the trophy settings node; nothing is created when the node
    // is absent.
    if (enXml* branch = CBroker::Instance().FindNode(kTrophysPath, false)) {
        delete branch->FindChild(hashstring("sZirvPass"));
    }
}

std::string LoginBoxText()
{
    std::string login;
    CAIDialog::GetControlText(kLoginBox, login);
    return login;
}

}  // namespace

bool MakeProfilePageUrl(const std::string& server, const std::string& path, const std::string& login,
                        std::string& url, std::string& reason)
{
    std::string host = server;
    std::string scheme = "http://";
    if (StartsWithNoCase(server, "http://") || StartsWithNoCase(server, "https://")) {
        const size_t hostStart = server.find("//") + 2;
        scheme = server.substr(0, hostStart);
        host = server.substr(hostStart);
    }
    if (!IsHostWithPort(host)) {
        reason = "\"Server\" is no host name with an optional port";
        return false;
    }
    if (!IsProfilePath(path)) {
        reason = "\"ProfilePath\" does not begin with \"/\" or holds a blank, \"?\", \"#\" or a control character";
        return false;
    }
    // The login is percent-encoded so it cannot add path, query or fragment parts to the address.
    url = scheme + host + path + PercentEncoded(login);
    return true;
}

CAITrophyRoomWindow::CAITrophyRoomWindow(CEntity& owner)
    : CAIDialog(owner), CAIWindow(owner), tmLiveWindowInstance(this)
{
}

CAITrophyRoomWindow::CAITrophyRoomWindow(const enXml& element)
    : CAIDialog(element), CAIWindow(element), tmLiveWindowInstance(this)
{
    element.GetBoolSubParameter(hashstring("bAutoShow"), m_bAutoShow);
}

// Null when the entity cannot be created; otherwise the live instance.
CAITrophyRoomWindow* CAITrophyRoomWindow::CreateInstance()
{
    if (!gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("TrophyRoom Window"))) {
        return nullptr;
    }
    return GetInstance();
}

CEntity* CAITrophyRoomWindow::Child(const char* name) const
{
    const CEntity* owner = GetOwner();
    return owner ? owner->GetChildByName(name) : nullptr;
}

void CAITrophyRoomWindow::ShowChild(const char* name, bool visible) const
{
    if (CEntity* child = Child(name)) {
        child->SetVisible(visible);
        child->UpdateGlobalVisibility();
    }
}

void CAITrophyRoomWindow::RefreshControls()
{
    const CTrophysManager& trophies = CTrophysManager::Instance();
    for (const std::string& id : trophies.GetTrophyIDs()) {
        // A trophy's button is enabled only once its level is above 0.
        EnableControl(hashstring(kTrophyPrefix + id), trophies.GetTrophyLevel(id, true) > 0);
    }
    EnableControl(kProfile1, !LoginBoxText().empty());
    const bool configured = trophies.IsPublishingEnabled();
    // Publish, Help, Profile1 and Message appear only when publishing is enabled.
    for (const hashstring* id : {&kPublish, &kHelp, &kProfile1, &kMessage}) {
        SetControlVisible(*id, configured);
    }
}

void CAITrophyRoomWindow::Tick()
{
    CAIWindow::Tick();
    if (m_bAutoShow && GetState() == Hidden) {
        Open();
    }
    // The counter stands still while hidden: a hidden room refreshes on
    // every tick.
    const int32_t counter = GetTickCounter();
    // The first three ticks of a showing refresh the controls.
    if (counter < 3) {
        RefreshControls();
    }
    const CFrontendManager& frontend = CFrontendManager::Instance();
    // Every third tick, OK follows whether a login is typed, once both controls exist.
    if (counter % 3 == 0 && frontend.IsControlRegistered(kLoginBox) && frontend.IsControlRegistered(kOk)) {
        EnableControl(kOk, !LoginBoxText().empty());
    }
}

void CAITrophyRoomWindow::UpdateContents()
{
    RefreshControls();
}

void CAITrophyRoomWindow::OnShow()
{
    CAIWindow::OnShow();
    RefreshControls();
}

void CAITrophyRoomWindow::OnHide()
{
    // The password box is emptied before the window hides.
    ClearPasswordBox();
    CAIWindow::OnHide();
}

std::string CAITrophyRoomWindow::GetToolTipText(const hashstring& controlID) const
{
    const CTrophysManager& trophies = CTrophysManager::Instance();
    for (const std::string& id : trophies.GetTrophyIDs()) {
        if (controlID.str() != kTrophyPrefix + id) {
            continue;
        }
        // What was earned, then what the next level takes. A trophy not yet
        // earned says so: its first goal alone under its name read as won.
        std::string   text  = trophies.GetTrophyDisplayText(id, 0);
        const int32_t level = trophies.GetTrophyLevel(id, false);
        // The hint is for the level after the current one; an empty hint adds no second line.
        const std::string next = trophies.GetTrophyHint(id, level + 1);
        if (!next.empty()) {
            text += "\n" + CLocalisation::Instance().FormatTranslation(level == 0 ? "trophy_toearn" : "trophy_next",
                                                                       {CLocalisation::TextArgument(next)});
        }
        return text;
    }
    return std::string();
}

bool CAITrophyRoomWindow::OnMessage(const hashstring& buttonID)
{
    if (buttonID == kPublish) {
        ShowPublishPanel();
        return true;
    }
    if (buttonID == kCancel || buttonID == kBack) {
        // Both panels close and the password box is emptied, whichever of the two buttons was
        // pressed.
        ShowChild(kPublishPanel, false);
        ShowChild(kSuccessPanel, false);
        ClearPasswordBox();
        return true;
    }
    if (buttonID == kOk) {
        Publish();
        return true;
    }
    if (buttonID == kProfile || buttonID == kProfile1) {
        OpenProfilePage();
        return true;
    }
    if (buttonID == kHelp) {
        CFrontendManager& frontend = CFrontendManager::Instance();
        // Outside the running frontend, help opens through the pause dialog; inside it, the help
        // dialog is switched to page 12.
        if (!frontend.IsRunning()) {
            CAIPauseDialog::ShowHelp(kHelpPage);
        } else {
            CAIHelpDialog::SetActivePage(kHelpPage);
            frontend.SwitchDialog(hashstring("Help"));
        }
        return true;
    }
    return CAIWindow::OnMessage(buttonID);
}

void CAITrophyRoomWindow::ShowPublishPanel()
{
    if (!Child(kPublishPanel)) {
        return;
    }
    // A password left in old saved data is dropped before the panel opens. Only the remembered
    // login is filled in.
    ForgetStoredPassword();
    std::string login;
    CBroker::Instance().GetStringSubParameter(kLoginPath, login);
    SetControlText(kLoginBox, login);
    SetControlText(kPasswordBox, std::string());
    ShowChild(kPublishPanel, true);
}

bool CAITrophyRoomWindow::Publish()
{
    const std::string login = LoginBoxText();
    std::string password;
    GetControlText(kPasswordBox, password);
    // Emptied before the upload: whatever happens next, the box no longer
    // holds it.
    ClearPasswordBox();
    // The checkbox is read after the box is cleared and before the upload, so the login is stored
    // only if it was ticked and the upload succeeds.
    const bool  remember = IsCheckBoxChecked(kRememberBox, false);
    std::string error;
    const bool  ok = CTrophysManager::Instance().PublishTrophys(login, password, error);
    // The local copy is zeroed right after the upload, on failure as well.
    Wipe(password);
    ForgetStoredPassword();
    if (!ok) {
        // On failure the error is translated and shown; the login is not stored and the success
        // panel stays hidden.
        SpawnMessageBox(CLocalisation::Instance().TranslateString(error), "", "", 1);
        return false;
    }
    if (remember) {
        CBroker::Instance().SetStringSubParameter(kLoginPath, login);
    }
    RefreshControls();
    ShowChild(kSuccessPanel, true);
    return true;
}

void CAITrophyRoomWindow::OpenProfilePage()
{
    enXml config;
    if (!config.Load(MakeAbsolutePath("PublishTrophys.xml"))) {
        return;
    }
    std::string server, path;
    config.GetStringSubParameter(hashstring("Server"), server);
    config.GetStringSubParameter(hashstring("ProfilePath"), path);
    const std::string login = LoginBoxText();
    // Any of the three missing leaves the page closed without a message.
    if (server.empty() || path.empty() || login.empty()) {
        return;
    }
    std::string url, reason;
    if (!MakeProfilePageUrl(server, path, login, url, reason)) {
        // A refused server or path is logged at level 1 with the reason from MakeProfilePageUrl.
        CDebugLog::Instance().LogLevel(1, "CAITrophyRoomWindow::OpenProfilePage: Refused the profile page: %s.",
                                       reason.c_str());
        return;
    }
    // The frontend checks the address once more and hands it to its
    // launcher, which logs a refusal itself.
    CFrontendManager::Instance().OpenWebLink(url);
}
