#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Windows/LiveWindowInstance.h"
#include "engine/app/GameFrame.h"
#include "engine/frontend/CAIDialog.h"

// The in-game menu on a hidden panel of the game scene. Escape, Pause,
// Space, a "Menu" button or a few ticks away from the program's window open
// it: the game pauses, the game windows hide, "IngameFrontend.xml" is
// loaded, and the panel slides in under a fading shade (the child "Fade
// Screen"). From there the player continues, slides over to the options
// and back, opens help or the exit dialog, or leaves to the main menu,
// which saves first. The one created last is the instance the static calls
// answer for.
class CAIPauseDialog : public CAIDialog, public tmLiveWindowInstance<CAIPauseDialog>
{
public:
    enum ePauseMenuState : int32_t
    {
        Closed = 0,
        Opening = 1,
        Open = 2,
        Closing = 3,
        SubDialogRequested = 4,
        SlidingToSubDialog = 5,
        SubDialogShown = 6,
        SlidingBack = 7,
        BackToMenu = 8,
    };

    explicit CAIPauseDialog(CEntity& owner);
    // "iPanelMoveTime", "fMoveAmount", "sWindowAppearSound",
    // "sWindowHideSound", "iFadeWindowStartAlpha", "iFadeWindowEndAlpha",
    // "sDontBreakDialogs" (cut at ';' and ','; empty pieces kept).
    explicit CAIPauseDialog(const enXml& element);
    ~CAIPauseDialog() override;

    void Tick() override;
    // The menu handles Escape itself.
    void HandleEscape() override {}

    // True when no pause dialog exists or its menu is closed. While false,
    // windows refuse to open and a message box closes itself.
    static bool IsClosed();
    // Opens the menu on the help at `page`; false without a pause dialog.
    static bool ShowHelp(int32_t page);
    // GetInstance: the live pause dialog, or null.

    int32_t GetState() const { return m_iState; }
    int32_t GetInactiveTicks() const { return m_iInactiveTicks; }
    const std::vector<hashstring>& GetDontBreakList() const { return m_dontBreak; }
    const std::vector<int32_t>&    GetFrontendEntityIDs() const { return m_frontendIDs; }

    // The panel's resting y: the middle of the 768-line logical screen.
    static constexpr float kVerticalCentre = kVirtualScreenHeight * 0.5f - 0.5f;

private:
    void SetState(int32_t state);
    void StepClosed();
    void StepOpening();
    void StepOpen();
    void StepClosing();
    void StepSlidingToSubDialog();
    void StepSubDialogShown();
    void StepSlidingBack();
    void OnButton(const std::string& pressed);
    // Pause off, panel and shade hidden, frontend entities gone: Closed.
    void CloseNow();
    void DestroyFrontendEntities();
    bool MayOpen() const;
    bool Linear() const { return m_iPanelMoveTime <= 3; }
    CEntity* Shade() const;
    CEntity* DialogEntity(const hashstring& id) const;
    void PlaySound(const std::string& name) const;

    int32_t                 m_iState = Closed;
    int32_t                 m_iPanelMoveTime = 0;
    float                   m_fMoveAmount = 0.0f;
    int32_t                 m_iFadeWindowStartAlpha = 255;
    int32_t                 m_iFadeWindowEndAlpha = 255;
    std::string             m_sWindowAppearSound;
    std::string             m_sWindowHideSound;
    std::vector<hashstring> m_dontBreak;
    std::string             m_sSubDialogID;
    bool                    m_bClosingAll = false;
    std::vector<int32_t>    m_frontendIDs;
    int32_t                 m_iStateTicks = 0;
    int32_t                 m_iInactiveTicks = 0;
    bool                    m_bHelp = false;
};
