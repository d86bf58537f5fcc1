/*
 * Implements the base game window as a four-state machine (Hidden, FadingIn, Shown, FadingOut)
 * that Tick advances once per frame. The XML constructor reads the window keys and registers with
 * the windows manager; the registration flag then decides whether the destructor unregisters.
 * Fades step the owner entity's alpha; finishing one sets visibility and activates or deactivates
 * the frontend dialog, and a finished fade-out calls OnHide, which may kill the entity and
 * unpauses the game. SetState first completes a fade under way, while ShowNow and HideNow jump
 * straight to Shown or Hidden. While shown, button presses reach OnMessage and a press on the
 * window starts a drag that follows the mouse, clamps to the margins, snaps to pixel centres and
 * stores the position in the broker.
 */
#include "Source/Windows/CAIWindow.h"

#include <algorithm>
#include <cmath>

#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/log/CDebugLog.h"
#include "Source/GameManager/gaGameManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/model/CModel.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

void PlaySoundByName(const std::string& name)
{
    // The handle is dropped at once: the sound plays on to its end.
    CMusicManager::Instance().PlaySoundByName(name);
}

// The mouse as the broker holds it; a missing key reads as 0.
CVector2 MousePosition()
{
    const CBroker& broker = CBroker::Instance();
    return CVector2(broker.GetFloatSubParameterRet("Mouse\\fXPosition", 0.0f),
                    broker.GetFloatSubParameterRet("Mouse\\fYPosition", 0.0f));
}

// Halves away from zero, then onto the pixel's centre.
float OnPixelCentre(float value)
{
    // 12.4 becomes 12.5, 12.5 becomes 13.5 and -2.5 becomes -2.5.
    return std::round(value) + 0.5f;
}

}  // namespace

CAIWindow::CAIWindow(CEntity& owner) : CAIDialog(owner) {}

CAIWindow::CAIWindow(const enXml& element) : CAIDialog(element)
{
    element.GetHashStringSubParameter(hashstring("sShowHideBtnID"), m_sShowHideBtnID);
    element.GetHashStringSubParameter(hashstring("sCloseBtnID"), m_sCloseBtnID);
    ReadSecondsAsTicks(element, "fShowFadeInTime", m_iFadeInTicks);
    ReadSecondsAsTicks(element, "fHideFadeOutTime", m_iFadeOutTicks);
    element.GetStringSubParameter(hashstring("sWindowShowSound"), m_sWindowShowSound);
    element.GetStringSubParameter(hashstring("sWindowHideSound"), m_sWindowHideSound);
    element.GetStringSubParameter(hashstring("sPositionBrokerPath"), m_sPositionBrokerPath);
    element.GetBoolSubParameter(hashstring("bAllowMovement"), m_bAllowMovement);
    element.GetBoolSubParameter(hashstring("bAutoDestroyOnHidden"), m_bAutoDestroyOnHidden);
    // Margins are distances from the screen edges, turned into absolute limits: fMarginRight 20
    // gives a right limit of kVirtualScreenWidth - 20. A limit changes only when its key is read,
    // so otherwise it stays at the screen edge.
    float margin = 0.0f;
    if (element.GetFloatSubParameter(hashstring("fMarginLeft"), margin)) {
        m_fLeftLimit = margin;
    }
    if (element.GetFloatSubParameter(hashstring("fMarginRight"), margin)) {
        m_fRightLimit = kVirtualScreenWidth - margin;
    }
    if (element.GetFloatSubParameter(hashstring("fMarginTop"), margin)) {
        m_fTopLimit = margin;
    }
    if (element.GetFloatSubParameter(hashstring("fMarginBottom"), margin)) {
        m_fBottomLimit = kVirtualScreenHeight - margin;
    }
    element.GetBoolSubParameter(hashstring("bPauseGame"), m_bPauseGame);
    // The registry's answer is kept, so the destructor and WithdrawFromRegistry unregister only a
    // window the registry accepted.
    m_bRegistered = CWindowsManager::Instance().RegisterWindow(this);
}

CAIWindow::~CAIWindow()
{
    // A refused duplicate is no registered window: destroying it must not
    // take the original's place in the registry.
    if (m_bRegistered) {
        CWindowsManager::Instance().UnregisterWindow(this);
    }
}

void CAIWindow::WithdrawFromRegistry()
{
    // Clearing the flag keeps the destructor from unregistering a second time.
    if (m_bRegistered) {
        CWindowsManager::Instance().UnregisterWindow(this);
        m_bRegistered = false;
    }
}

void CAIWindow::WarnUnlessAutoDestroyed(const char* className) const
{
    if (!m_bAutoDestroyOnHidden) {
        CDebugLog::Instance().LogLevel(0, "%s: \"%s\" does not set bAutoDestroyOnHidden.", className,
                                       GetID().c_str());
    }
}

bool CAIWindow::Open()
{
    return CWindowsManager::Instance().OpenWindow(GetID(), "");
}

void CAIWindow::Close()
{
    CWindowsManager::Instance().CloseWindow(GetID());
}

bool CAIWindow::SetActive(bool on)
{
    // The counter restarts, so a window activated here counts its shown ticks from zero, just as
    // it would after a fade.
    m_eState       = on ? Shown : Hidden;
    m_iTickCounter = 0;
    return CAIDialog::SetActive(on);
}

void CAIWindow::SetEntityVisible(bool visible)
{
    CEntity* owner = GetOwner();
    if (owner) {
        owner->SetVisible(visible);
        owner->UpdateGlobalVisibility();
    }
}

void CAIWindow::SetEntityAlpha(uint32_t alpha)
{
    if (CEntity* owner = GetOwner()) {
        owner->SetAlphaFactor(alpha, true);
    }
}

void CAIWindow::CompleteFadeIn()
{
    // A finished fade-in leaves the entity fully opaque and visible, and the frontend's active
    // dialog becomes this window.
    SetEntityAlpha(255);
    SetEntityVisible(true);
    CFrontendManager::Instance().ActivateDialog(GetID());
}

void CAIWindow::CompleteFadeOut()
{
    SetEntityAlpha(0);
    SetEntityVisible(false);
    CFrontendManager& frontend = CFrontendManager::Instance();
    // Deactivates only when this window is the active dialog, so hiding one window never takes
    // activation from another; an empty identifier never deactivates.
    if (!GetID().empty() && frontend.GetActiveDialogID() == GetID()) {
        frontend.DeactivateDialog();
    }
}

void CAIWindow::SetState(WindowState state)
{
    // OnShow and the show sound belong to the fade-in's first step, so a
    // fade-in cut short before it ran skips them.
    if (m_eState == FadingIn) {
        CompleteFadeIn();
    } else if (m_eState == FadingOut) {
        CompleteFadeOut();
        m_eState = Hidden;
        OnHide();
    }
    m_eState       = state;
    m_iTickCounter = 0;
}

void CAIWindow::ShowNow()
{
    // Skips OnShow and the show sound, which run only on the first step of a fade-in.
    CompleteFadeIn();
    m_eState       = Shown;
    m_iTickCounter = 0;
}

void CAIWindow::HideNow()
{
    CompleteFadeOut();
    m_eState       = Hidden;
    m_iTickCounter = 0;
    // Runs OnHide whatever the previous state was, so a window that was already hidden gets it
    // again.
    OnHide();
}

bool CAIWindow::SetEntityControlID(CEntity* entity, const std::string& id)
{
    if (!entity) {
        return false;
    }
    auto* control = dynamic_cast<CAIFrontendControl*>(entity->GetLifeTimeAI());
    if (!control) {
        return false;
    }
    control->SetID(hashstring(id), true);
    return true;
}

bool CAIWindow::OnMessage(const hashstring& buttonID)
{
    // An empty press is refused first, so it can never match a show/hide or close button ID left
    // empty.
    if (buttonID.empty()) {
        return false;
    }
    // While hidden, only the show/hide button counts, and it opens the window through the
    // registry; in every other state, fading ones included, either button closes the window and
    // plays the hide sound.
    if (m_eState == Hidden) {
        if (buttonID == m_sShowHideBtnID) {
            CWindowsManager::Instance().OpenWindow(GetID(), "");
            return true;
        }
        return false;
    }
    if (buttonID == m_sShowHideBtnID || buttonID == m_sCloseBtnID) {
        CWindowsManager::Instance().CloseWindow(GetID());
        PlaySoundByName(m_sWindowHideSound);
        return true;
    }
    return false;
}

void CAIWindow::OnShow()
{
    CEntity* owner = GetOwner();
    CVector3 position;
    if (owner && !m_sPositionBrokerPath.empty() &&
        CBroker::Instance().GetVector3SubParameter(m_sPositionBrokerPath, position)) {
        // Only the translation row is replaced, so rotation and scale stay; without the broker key
        // the position from the data stands.
        CMatrix& m = owner->Matrix();
        m.m[3][0]  = position.x;
        m.m[3][1]  = position.y;
        m.m[3][2]  = position.z;
        owner->UpdateGlobalMatrix(false);
    }
    if (m_bPauseGame) {
        gaGameManager::Instance().bGamePaused = true;
    }
}

void CAIWindow::OnHide()
{
    // The IsKilled check lets a repeated OnHide run without killing the entity twice.
    if (m_bAutoDestroyOnHidden && GetOwner() && !GetOwner()->IsKilled()) {
        GetOwner()->Kill();
    }
    if (m_bPauseGame) {
        gaGameManager::Instance().bGamePaused = false;
    }
}

void CAIWindow::Tick()
{
    // Hidden windows still pass presses so that their show/hide button can open them, while fading
    // windows ignore presses altogether.
    CAIDialog::Tick();
    switch (m_eState) {
    case Hidden:
        PassButtonMessages();
        break;
    case FadingIn:
        StepFadeIn();
        break;
    case Shown:
        // The workshop reads this counter at zero to recognise the first tick after a fade-in.
        ++m_iTickCounter;
        PassButtonMessages();
        StepDrag();
        break;
    case FadingOut:
        StepFadeOut();
        break;
    }
}

void CAIWindow::PassButtonMessages()
{
    // Copied first: a window's answer may post, and the board's list must
    // not change under the walk.
    for (const std::string& press : CurrentButtonPresses()) {
        OnMessage(hashstring(press));
    }
}

void CAIWindow::StepFadeIn()
{
    // With a length of 10: tick 1 runs OnShow, shows the entity, plays the sound and sets alpha to
    // 25; tick 5 sets 127; tick 10 sets 255 and completes to Shown. A length of 0 or less does the
    // first-tick setup and completes on that same tick.
    ++m_iTickCounter;
    const int32_t k      = m_iTickCounter;
    const int32_t length = std::max(m_iFadeInTicks, 0);
    if (k == 1) {
        OnShow();
        SetEntityVisible(true);
        PlaySoundByName(m_sWindowShowSound);
        SetEntityAlpha(0);
    }
    if (length > 0) {
        // The product is taken in 64 bits before the division, and the min caps alpha at 255.
        SetEntityAlpha(static_cast<uint32_t>(std::min<int64_t>(int64_t(k) * 255 / length, 255)));
    }
    if (k >= length) {
        CompleteFadeIn();
        m_eState       = Shown;
        m_iTickCounter = 0;
    }
}

void CAIWindow::StepFadeOut()
{
    // With a length of 10: tick 1 sets alpha 230 and tick 10 sets 0, hides the entity and calls
    // OnHide; a length of 0 or less completes on the first tick.
    ++m_iTickCounter;
    const int32_t k      = m_iTickCounter;
    const int32_t length = std::max(m_iFadeOutTicks, 0);
    if (length > 0) {
        SetEntityAlpha(static_cast<uint32_t>(255 - std::min<int64_t>(int64_t(k) * 255 / length, 255)));
    }
    if (k >= length) {
        CompleteFadeOut();
        m_eState       = Hidden;
        m_iTickCounter = 0;
        OnHide();
    }
}

CBox CAIWindow::GetScreenRectangle() const
{
    const CEntity* owner = GetOwner();
    if (const CModel* mask = Get2DHitMaskModel(owner)) {
        return mask->GetWorldBoundingBox(owner->GetMatrix());
    }
    return owner->GetWorldBB();
}

void CAIWindow::StepDrag()
{
    CEntity* owner = GetOwner();
    if (!m_bAllowMovement || !owner) {
        return;
    }
    const CInputDeviceMouse* mouse = CInputDeviceManager::Instance().GetMouse();
    const bool pressed  = mouse && mouse->IsButtonPressed(0);
    const bool down     = mouse && mouse->IsButtonDown(0);
    const bool released = mouse && mouse->IsButtonReleased(0);
    CMatrix&   m        = owner->Matrix();

    // A drag starts only on a press while this entity is the topmost mouse hit and the mouse is
    // visible; the stored offset keeps the grabbed point under the cursor.
    if (!m_bDragging) {
        const bool hover = enHitManager::Instance().GetTopmostMouseHit() == owner;
        if (hover && pressed && CBroker::Instance().GetBoolSubParameterRet("Mouse\\bVisible", false)) {
            const CVector2 mousePosition = MousePosition();
            m_p2DragOffset = CVector2(mousePosition.x - m.m[3][0], mousePosition.y - m.m[3][1]);
            m_bDragging    = true;
        }
        return;
    }
    // Releasing the button, or the button no longer being down, ends the drag without moving the
    // window on that tick.
    if (!down || released) {
        m_bDragging = false;
        return;
    }
    const CVector2 mousePosition = MousePosition();
    m.m[3][0] = mousePosition.x - m_p2DragOffset.x;
    m.m[3][1] = mousePosition.y - m_p2DragOffset.y;
    owner->UpdateGlobalMatrix(false);
    // The world box is refreshed before GetScreenRectangle reads it.
    owner->UpdateWorldBoundingBox(true);

    // The left and top limits are checked first: with a left limit of 0 and vMin.x at -30, dx
    // becomes 30. A rectangle wider than the span between the limits is therefore pinned to the
    // left or top.
    const CBox rect = GetScreenRectangle();
    float dx = 0.0f;
    if (rect.vMin.x < m_fLeftLimit) {
        dx = m_fLeftLimit - rect.vMin.x;
    } else if (rect.vMax.x > m_fRightLimit) {
        dx = m_fRightLimit - rect.vMax.x;
    }
    float dy = 0.0f;
    if (rect.vMin.y < m_fTopLimit) {
        dy = m_fTopLimit - rect.vMin.y;
    } else if (rect.vMax.y > m_fBottomLimit) {
        dy = m_fBottomLimit - rect.vMax.y;
    }
    m.m[3][0] = OnPixelCentre(m.m[3][0] + dx);
    m.m[3][1] = OnPixelCentre(m.m[3][1] + dy);
    owner->UpdateGlobalMatrix(false);
    // OnShow reads this position back, so a dragged window reopens where it was left.
    if (!m_sPositionBrokerPath.empty()) {
        CBroker::Instance().SetVector3SubParameter(m_sPositionBrokerPath,
                                                   CVector3(m.m[3][0], m.m[3][1], m.m[3][2]));
    }
}
