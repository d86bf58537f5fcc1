#pragma once
#include <cstdint>
#include <string>

#include "engine/frontend/CAIDialog.h"

// The main menu: its buttons follow whether a profile is current, and the
// welcome text greets the player by name.
class CAIMainDialog : public CAIDialog
{
public:
    using CAIDialog::CAIDialog;
    void Tick() override;
};

// The name of a new player profile. On its first tick it offers the login
// name of the system's user and, when profiles exist already, gives way to
// the main menu at once. Each later switch to it offers the default name
// again, whatever a cancelled entry left in the box.
class CAINewGameDialog : public CAIDialog
{
public:
    using CAIDialog::CAIDialog;
    void Tick() override;
    bool CanActivate() override;

    // The login name as the edit box may show it: valid UTF-8 without
    // control characters, cut at a code point to `maxUnits` UTF-16 units
    // (and never more than 260). Empty when the name is unfit.
    static std::string FitLoginName(const std::string& login, int32_t maxUnits);

private:
    void OfferLoginName();
    void HandleButton(const std::string& pressed);

    bool        m_bFirstTick = true;
    std::string m_sDataName;   // the box's text from data, before any offer
};

// Continue the saved game or begin anew, then leave the menus for the game
// scene after a short delay (the screen fades out meanwhile).
class CAIStartGameDialog : public CAIDialog
{
public:
    explicit CAIStartGameDialog(CEntity& owner) : CAIDialog(owner) {}
    // "fSceneResetDelay" (seconds), "bSilentMode".
    explicit CAIStartGameDialog(const enXml& element);

    void Tick() override;
    bool CanActivate() override;

    // "Load\Continue" and "Load\New", in any letter case; "Load\AskNew"
    // (the New game button) asks in a message box whose Yes is "Load\New".
    // Nothing while a message box is up.
    void OnButton(const std::string& pressed);

    bool    IsStarting() const { return m_bStarting; }
    int32_t GetStartDelay() const { return m_iStartDelay; }

private:
    void StartGame();

    bool    m_bStarting   = false;
    int32_t m_iStartDelay = 0;
    int32_t m_iDelayCounter = 0;
    bool    m_bSilentMode = false;
    bool    m_bSequencePosted = false;
};
