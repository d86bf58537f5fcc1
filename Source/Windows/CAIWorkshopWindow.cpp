/*
 * Implements the workshop window, which turns one Timber or Lumber piece from the inventory into
 * arrows. Tick refreshes the shown amounts on the first tick after a fade-in, times the hint
 * balloons and reopens the window whenever it is hidden. A Timber or Lumber button press goes to
 * MakeArrows, which swaps the piece for arrows through the inventory manager, puts the piece back
 * when there is no room, then refreshes the amounts, blinks the arrows icon and checks the
 * craftsman trophy. Once arrows have been made, m_bArrowsMade makes every later close send a flyer
 * from the workshop's arrows icon to the HUD's arrows icon.
 */
#include "Source/Windows/CAIWorkshopWindow.h"

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/HUD/CAIHUDDialog.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Informers/Informers.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Trophys/CTrophysManager.h"
#include "engine/components/CAIMovers.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

// Opaque white, given back to the text and icon of a source the bag holds.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

int32_t Held(const char* item)
{
    return CInventoryManager::Instance().GetInventoryItemAmount(item);
}

// The entity of a control, looked up without a warning; null when none.
CEntity* ControlEntity(const char* id)
{
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(id), true);
    return control ? control->GetOwner() : nullptr;
}

}  // namespace

CAIWorkshopWindow::CAIWorkshopWindow(CEntity& owner) : CAIDialog(owner), CAIWindow(owner), tmLiveWindowInstance(this) {}

CAIWorkshopWindow::CAIWorkshopWindow(const enXml& element)
    : CAIDialog(element), CAIWindow(element), tmLiveWindowInstance(this)
{
    element.GetIntSubParameter(hashstring("iNumArrowsFromTimber"), m_iNumArrowsFromTimber);
    element.GetIntSubParameter(hashstring("iNumArrowsFromLumber"), m_iNumArrowsFromLumber);
    element.GetDwordSubParameter(hashstring("dwDisableColorText"), m_dwDisableColorText);
    element.GetDwordSubParameter(hashstring("dwDisableColorIcon"), m_dwDisableColorIcon);
    element.GetDwordSubParameter(hashstring("dwDisableBtnAlpha"), m_dwDisableBtnAlpha);
    WarnUnlessAutoDestroyed("CAIWorkshopWindow");
}

CAIWorkshopWindow::~CAIWorkshopWindow() = default;

void CAIWorkshopWindow::Tick()
{
    // A Shown state with the counter at zero means the fade-in has just completed, so the amounts
    // are read once more before the base tick counts on.
    if (GetState() == Shown && GetTickCounter() == 0) {
        RefreshAmounts();
    }
    CAIWindow::Tick();
    if (GetState() == Hidden) {
        // Hidden after the base tick means the window has just closed; it asks the registry to
        // open again at once, which is why WarnUnlessAutoDestroyed wants bAutoDestroyOnHidden set.
        Open();
    }
    if (GetState() == FadingIn || GetState() == Shown) {
        UpdateHints();
    }
}

void CAIWorkshopWindow::UpdateHints()
{
    CBaloonHelpManager& balloons = CBaloonHelpManager::Instance();
    // Hints are tried only when the counter reaches 5, 20, 35 and so on, and never while any
    // balloon is shown.
    if (balloons.IsAnyShown() || GetTickCounter() % 15 != 5) {
        return;
    }
    const int32_t timber = Held("Timber");
    const int32_t lumber = Held("Lumber");
    // The no-source hint needs both amounts at zero; otherwise timber is preferred to lumber, and
    // spawning one making-hint calls MarkDone on the other two hints.
    if (balloons.CanSpawn(BALOON_WORKSHOP_NO_SOURCE) && timber == 0 && lumber == 0) {
        balloons.SpawnBaloonOnEntity(BALOON_WORKSHOP_NO_SOURCE, GetOwner());
    } else if (balloons.CanSpawn(BALOON_WORKSHOP_MAKE_TIMBER) && timber > 0) {
        balloons.SpawnBaloonOnEntity(BALOON_WORKSHOP_MAKE_TIMBER, GetOwner());
        balloons.MarkDone(BALOON_WORKSHOP_NO_SOURCE);
        balloons.MarkDone(BALOON_WORKSHOP_MAKE_LUMBER);
    } else if (balloons.CanSpawn(BALOON_WORKSHOP_MAKE_LUMBER) && lumber > 0) {
        balloons.SpawnBaloonOnEntity(BALOON_WORKSHOP_MAKE_LUMBER, GetOwner());
        balloons.MarkDone(BALOON_WORKSHOP_NO_SOURCE);
        balloons.MarkDone(BALOON_WORKSHOP_MAKE_TIMBER);
    }
}

void CAIWorkshopWindow::RefreshAmounts()
{
    struct tSource
    {
        const char* item;
        const char* amount;
        const char* icon;
        const char* button;
        const char* buttonIcon;
    };
    static const tSource s_sources[] = {
        {"Timber", "Windows\\Workshop\\TimberAmount", "Windows\\Workshop\\TimberIcon", "Windows\\Workshop\\Timber",
         "Windows\\Workshop\\TimberButtonIcon"},
        {"Lumber", "Windows\\Workshop\\LumberAmount", "Windows\\Workshop\\LumberIcon", "Windows\\Workshop\\Lumber",
         "Windows\\Workshop\\LumberButtonIcon"},
    };
    CAIDialog::SetControlText(hashstring("Windows\\Workshop\\ArrowsAmount"), std::to_string(Held("Arrows")));
    for (const tSource& source : s_sources) {
        const int32_t held    = Held(source.item);
        // A source at zero or below turns its text and icon to the disable colours, disables its
        // button and lowers the button icon's alpha to m_dwDisableBtnAlpha (0x7F by default);
        // otherwise they get white and 0xFF.
        const bool    missing = held <= 0;
        CAIDialog::SetControlText(hashstring(source.amount), std::to_string(held));
        CAIDialog::SetControlColor(hashstring(source.amount), missing ? m_dwDisableColorText : kWhite, true);
        CAIDialog::SetControlColor(hashstring(source.icon), missing ? m_dwDisableColorIcon : kWhite, true);
        CAIDialog::EnableControl(hashstring(source.button), !missing);
        CAIDialog::SetControlAlpha(hashstring(source.buttonIcon), missing ? m_dwDisableBtnAlpha : 0xFFu, true);
    }
}

void CAIWorkshopWindow::OnShow()
{
    CAIWindow::OnShow();
    RefreshAmounts();
    // Hint balloons shown when the window opens are hidden.
    CBaloonHelpManager::Instance().HideShownBaloons(false);
}

bool CAIWorkshopWindow::OnMessage(const hashstring& buttonID)
{
    const WindowState state = GetState();
    // The workshop buttons act only while the window is fading in or shown; the press counts as
    // used even when MakeArrows made nothing.
    if (state == FadingIn || state == Shown) {
        if (buttonID.str() == "Windows\\Workshop\\Timber") {
            MakeArrows("Timber", m_iNumArrowsFromTimber);
            return true;
        }
        if (buttonID.str() == "Windows\\Workshop\\Lumber") {
            MakeArrows("Lumber", m_iNumArrowsFromLumber);
            return true;
        }
        // The flyer leaves before the base closes the window, and the base then handles the same
        // press. m_bArrowsMade is not cleared here, so every later close sends one too.
        if (m_bArrowsMade && !buttonID.empty() &&
            (buttonID == GetShowHideBtnID() || buttonID == GetCloseBtnID())) {
            FlyArrowsToHUD();
        }
    }
    return CAIWindow::OnMessage(buttonID);
}

bool CAIWorkshopWindow::MakeArrows(const std::string& source, int32_t arrows)
{
    CBaloonHelpManager& balloons = CBaloonHelpManager::Instance();
    // Any workshop hint on screen is hidden, and both making-hints are marked done even when the
    // source turns out to be missing.
    if (balloons.IsShown(BALOON_WORKSHOP_NO_SOURCE) || balloons.IsShown(BALOON_WORKSHOP_MAKE_TIMBER) || balloons.IsShown(BALOON_WORKSHOP_MAKE_LUMBER)) {
        balloons.HideShownBaloons(false);
    }
    balloons.MarkDone(BALOON_WORKSHOP_MAKE_TIMBER);
    balloons.MarkDone(BALOON_WORKSHOP_MAKE_LUMBER);
    CInventoryManager& inventory = CInventoryManager::Instance();
    // Without a source piece it returns false, with no sound and no message.
    if (inventory.GetInventoryItemAmount(source) < 1) {
        return false;
    }
    // The piece is removed before the arrows are added: with the default of 5, one Timber becomes
    // 5 Arrows. If the arrows don't fit, the piece is put back, the error sound plays, the
    // "pop_invfull" message box opens and the trash balloon is enabled.
    inventory.RemoveItemFromInventory(source, 1, false);
    if (!inventory.AddItemToInventory("Arrows", arrows, false, true)) {
        inventory.AddItemToInventory(source, 1, false, true);
        CMusicManager::Instance().PlaySoundByName("error");
        SpawnMessageBox(CLocalisation::Instance().Translate("pop_invfull"), "", "", 0);
        balloons.EnableToSpawn(BALOON_TRASH);
        return false;
    }
    RefreshAmounts();
    if (CEntity* icon = ControlEntity(kArrowsIconID)) {
        icon->SpawnChildEntity(hashstring_entityname("Icon Scale Blinker"), IdentityMatrix);
    }
    // The trophy check gets the size of this batch only.
    CTrophysManager::Instance().CheckCraftsmanTrophy(arrows);
    m_bArrowsMade = true;
    return true;
}

void CAIWorkshopWindow::FlyArrowsToHUD()
{
    const CEntity* from = ControlEntity(kArrowsIconID);
    // Each missing piece (the workshop icon, the flyer, the HUD icon or a CAIMoveByTime mover)
    // ends the flight quietly; a flyer that has already spawned is left without a destination.
    if (!from) {
        return;
    }
    const CMatrix& m     = from->GetGlobalMatrix();
    CEntity*       flyer = SpawnItemFlyer("Arrows", CVector2(m.m[3][0], m.m[3][1]));
    if (!flyer) {
        return;
    }
    CEntity* hud   = ControlEntity(CAIHUDDialog::kArrowsIconID);
    auto*    mover = dynamic_cast<CAIMoveByTime*>(flyer->GetPhysicsAI());
    if (!hud || !mover) {
        return;
    }
    const CBox& box = hud->GetWorldBB();
    // The destination is the centre of the HUD icon's world box: vMin.x 100 and vMax.x 140 give x
    // 120.
    mover->SetDestination(CVector3((box.vMin.x + box.vMax.x) * 0.5f, (box.vMin.y + box.vMax.y) * 0.5f,
                                   (box.vMin.z + box.vMax.z) * 0.5f - 0.001f));
    // The HUD icon blinks when the flyer sets off, not when it arrives.
    hud->SpawnChildEntity(hashstring_entityname("Icon Scale Blinker"), IdentityMatrix);
}
