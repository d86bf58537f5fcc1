#pragma once
#include <string>

#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/LiveWindowInstance.h"

class CEntity;
class enXml;

// The trophy room: one control per trophy ("TrophyRoom\" + its identifier),
// enabled once a level of it is committed, and the panel that publishes the
// earned trophies to the online trophy service. The new-trophy pop-up flies
// a trophy to its control here.
//
// The account's password is typed for one attempt only: it is never written
// to the broker (so never saved) and its box is emptied after each attempt
// and whenever the panel or the window hides. "Remember" keeps the login.
//
// At most one lives: its entity is "TrophyRoom Window" of the entity index.
class CAITrophyRoomWindow : public CAIWindow, public tmLiveWindowInstance<CAITrophyRoomWindow>
{
public:
    // The panels looked up by name; the room does without them quietly.
    static constexpr const char* kPublishPanel = "Publish Panel";
    static constexpr const char* kSuccessPanel = "Success Panel";

    explicit CAITrophyRoomWindow(CEntity& owner);
    // The window keys, then "bAutoShow".
    explicit CAITrophyRoomWindow(const enXml& element);

    // Makes the entity "TrophyRoom Window" and returns the live window
    // afterwards (null when it brought none).
    static CAITrophyRoomWindow* CreateInstance();

    void        Tick() override;
    std::string GetToolTipText(const hashstring& controlID) const override;
    void        UpdateContents() override;
    bool        OnMessage(const hashstring& buttonID) override;
    void        OnShow() override;
    void        OnHide() override;

    // The trophies' controls, "Profile1" and what shows only with publishing.
    void RefreshControls();
    // Fills the login from the remembered one and shows "Publish Panel";
    // nothing without that child.
    void ShowPublishPanel();
    // One attempt with the boxes' login and password; the game stands still
    // until the service answers. False, with the error in a message box, when
    // it was not accepted.
    bool Publish();
    // The profile page of the login box's account, through the frontend's
    // launcher; nothing without a login or a configured service, and refused
    // with a log line when the configuration does not make a safe address.
    void OpenProfilePage();

    bool IsAutoShow() const { return m_bAutoShow; }

private:
    CEntity* Child(const char* name) const;
    void     ShowChild(const char* name, bool visible) const;

    bool m_bAutoShow = false;
};

// The address of an account's profile page: "http://" + server + path + the
// login percent-encoded (every byte but letters, digits, "-", ".", "_" and
// "~"); a server that begins with "http://" or "https://" is used as given.
// The server must be a host name or address with an optional port, the path
// must begin with "/" and hold no blank, "?", "#" or control character.
// False (with `reason` telling why) otherwise.
bool MakeProfilePageUrl(const std::string& server, const std::string& path, const std::string& login,
                        std::string& url, std::string& reason);
