#pragma once
#include <cstdint>
#include <string>

#include "engine/app/GameFrame.h"
#include "engine/base/MathTypes.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/xml/enXml.h"   // CBox

// The states of a game window. A window counts as open in every state but
// Hidden.
enum WindowState : int32_t
{
    Hidden    = 0,
    FadingIn  = 1,
    Shown     = 2,
    FadingOut = 3,
};

// The base of every game window: a dialog (a virtual base, so that a window
// that is also another kind of dialog has one dialog part) on the window's
// entity, opened and closed through the window registry, which keeps at most
// one window open. It fades its entity's subtree in and out, reacts to its
// show/hide and close buttons, may be dragged inside screen limits (the
// position kept in the broker), may pause the game while open and kill its
// entity once hidden.
class CAIWindow : public virtual CAIDialog
{
public:
    // Defaults only: not registered with the registry (a restored window,
    // whose loading then fails as for every component without a loader).
    explicit CAIWindow(CEntity& owner);
    // Reads the window keys and registers with the registry; a duplicate
    // identifier stays unregistered with a warning.
    explicit CAIWindow(const enXml& element);
    ~CAIWindow() override;

    void Tick() override;
    // The frontend manager's activation: Shown when active, Hidden when not,
    // without touching the entity.
    bool SetActive(bool on) override;

    // Re-reads the contents from the game state; the base has none.
    virtual void UpdateContents() {}
    // True while the window waits for the player's answer (a pop-up fading
    // in or shown): the registry then holds other windows back rather than
    // close it unread. The base never waits.
    virtual bool AwaitsAnswer() const { return false; }
    // A window waiting for its answer keeps the pointer: the display's
    // buttons and the windows behind it show no tooltips over it.
    bool HoldsThePointer() const override { return AwaitsAnswer(); }
    // One pressed button; true when the window used it.
    virtual bool OnMessage(const hashstring& buttonID);
    // The first tick of the fade-in.
    virtual void OnShow();
    // The window has become hidden. May run twice for one close (closing all
    // windows while one fades out), so overrides must be safe to repeat.
    virtual void OnHide();

    bool Open();
    void Close();
    // Starts a fade (the registry's way); a fade under way is completed
    // first.
    void SetState(WindowState state);
    void ShowNow();
    void HideNow();

    WindowState GetState() const { return m_eState; }
    bool        IsOpen() const { return m_eState != Hidden; }
    int32_t     GetTickCounter() const { return m_iTickCounter; }
    bool        IsDragging() const { return m_bDragging; }
    int32_t     GetFadeInLength() const { return m_iFadeInTicks; }
    int32_t     GetFadeOutLength() const { return m_iFadeOutTicks; }
    const hashstring&  GetShowHideBtnID() const { return m_sShowHideBtnID; }
    const hashstring&  GetCloseBtnID() const { return m_sCloseBtnID; }
    const std::string& GetHideSound() const { return m_sWindowHideSound; }
    bool               IsAutoDestroyOnHidden() const { return m_bAutoDestroyOnHidden; }
    // A window that opens itself whenever it is hidden must go with its
    // entity once hidden, or it comes back every tick and shuts the others
    // out: a level-0 line names the window when its data forgets that.
    void WarnUnlessAutoDestroyed(const char* className) const;

    // The registry forgets this window now; the destructor then says nothing.
    void WithdrawFromRegistry();
    bool IsRegistered() const { return m_bRegistered; }

    // The frontend control in the life-time slot of `entity` takes `id` and
    // is registered again under it. False when there is no such control.
    static bool SetEntityControlID(CEntity* entity, const std::string& id);

    // The screen is the virtual screen's units, x to the right, y downwards.

protected:
    // The rectangle the drag keeps inside the limits: the 2D hit mask's
    // under the local matrix when the entity has one, else the world box.
    CBox GetScreenRectangle() const;

private:
    void PassButtonMessages();
    void StepFadeIn();
    void StepFadeOut();
    void StepDrag();
    void CompleteFadeIn();
    void CompleteFadeOut();
    void SetEntityVisible(bool visible);
    void SetEntityAlpha(uint32_t alpha);

    WindowState m_eState = Hidden;
    hashstring  m_sShowHideBtnID;
    hashstring  m_sCloseBtnID;
    std::string m_sWindowShowSound;
    std::string m_sWindowHideSound;
    std::string m_sPositionBrokerPath;
    int32_t     m_iFadeInTicks  = 10;
    int32_t     m_iFadeOutTicks = 10;
    bool        m_bAllowMovement = true;
    bool        m_bAutoDestroyOnHidden = false;
    float       m_fLeftLimit   = 0.0f;
    float       m_fRightLimit  = kVirtualScreenWidth;
    float       m_fTopLimit    = 0.0f;
    float       m_fBottomLimit = kVirtualScreenHeight;
    bool        m_bPauseGame = false;
    bool        m_bDragging  = false;
    CVector2    m_p2DragOffset;
    int32_t     m_iTickCounter = 0;
    bool        m_bRegistered  = false;
};
