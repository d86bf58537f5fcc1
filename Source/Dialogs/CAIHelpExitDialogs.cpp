/*
 * Runs the help and exit dialogs. The help dialog keeps its current page in the broker, so it
 * stays the same across openings and other code can set it. Each showing clamps the page to the
 * count, shows only that page's child and sets the title. The exit dialog either saves and closes
 * at once, when trophy publishing is off, or shows the trophy totals and waits for its Exit
 * button, which saves and closes the same way.
 */
#include "Source/Dialogs/CAIHelpExitDialogs.h"

#include <algorithm>
#include <cstdio>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/app/CD3DApplication.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/xml/enXml.h"

namespace {

constexpr const char* kActivePagePath = "Dialog\\Help\\iActivePage";

// The game under way (the frontend is stopped during play) is saved first.
void SaveAndClose()
{
    // A game is saved only when the frontend is not running; the application then closes if there
    // is one.
    if (!CFrontendManager::Instance().IsRunning()) {
        gaGameManager::Instance().SaveCurrentGame(true);
    }
    if (CD3DApplication* app = CD3DApplication::GetLive()) {
        app->Close();
    }
}

}  // namespace

// ---- help ----

CAIHelpDialog::CAIHelpDialog(const enXml& element) : CAIDialog(element)
{
    element.GetIntSubParameter(hashstring("iNumPages"), m_iNumPages);
    if (!CTrophysManager::Instance().IsPublishingEnabled()) {
        // With publishing off one fewer page is counted, so the page loop and Next/Prev never
        // reach the highest-numbered page.
        --m_iNumPages;
    }
}

void CAIHelpDialog::SetActivePage(int32_t page)
{
    CBroker::Instance().SetIntSubParameter(kActivePagePath, page);
}

int32_t CAIHelpDialog::GetActivePage()
{
    // The broker's stored page, with 1 passed as the default.
    return CBroker::Instance().GetIntSubParameterRet(kActivePagePath, 1);
}

void CAIHelpDialog::ShowPage(int32_t page)
{
    page = OfferedPage(page);
    if (CEntity* owner = GetOwner()) {
        // Only the page matching the clamped number is visible; e.g. with 5 pages, asking for 7
        // shows page 5.
        for (int32_t i = 1; i <= m_iNumPages; ++i) {
            if (CEntity* child = owner->GetChildByName("Page " + std::to_string(i))) {
                child->SetVisible(i == page);
                child->UpdateGlobalVisibility();
            }
        }
    }
    const std::string title = CLocalisation::Instance().FormatTranslation(
        "ic_help", {CLocalisation::NumberArgument(page), CLocalisation::NumberArgument(m_iNumPages)});
    SetControlText(hashstring("Help\\Title"), title);
}

bool CAIHelpDialog::CanActivate()
{
    ShowStoredPage();
    // Activation is never refused; it only shows the stored page first.
    return true;
}

bool CAIHelpDialog::SetActive(bool on)
{
    if (on) {
        // The page is set before the base dialog activates, so it appears already showing the
        // right page.
        ShowStoredPage();
    }
    return CAIDialog::SetActive(on);
}

void CAIHelpDialog::ShowStoredPage()
{
    const int32_t page = OfferedPage(GetActivePage());
    ShowPage(page);
    // Next and Previous go on from the page shown.
    SetActivePage(page);
}

int32_t CAIHelpDialog::OfferedPage(int32_t page) const
{
    // A page asked for from outside (a catalogue's help page, the trophy
    // room's publishing page while publishing is off) may lie beyond the
    // count: the nearest page is shown rather than none.
    return std::clamp(page, int32_t(1), std::max(m_iNumPages, int32_t(1)));
}

void CAIHelpDialog::Tick()
{
    CAIDialog::Tick();
    std::string pressed;
    if (!FirstButtonPress(pressed)) {
        return;
    }
    int32_t page = GetActivePage();
    if (pressed == "Help\\Next") {
        // Next wraps: page 5 of 5 goes to 1, and Prev from 1 goes to 5; other buttons change
        // nothing.
        page = page >= m_iNumPages ? 1 : page + 1;
    } else if (pressed == "Help\\Prev") {
        page = page <= 1 ? m_iNumPages : page - 1;
    } else {
        return;
    }
    ShowPage(page);
    SetActivePage(page);
}

// ---- exit ----

bool CAIExitDialog::CanActivate()
{
    const CTrophysManager& trophies = CTrophysManager::Instance();
    if (!trophies.IsPublishingEnabled()) {
        // With publishing off, the exit dialog never opens: the game is saved and the application
        // closes.
        SaveAndClose();
        return false;
    }
    int32_t       total  = 0;
    // The earned count is returned and the total is written through the argument.
    const int32_t earned = trophies.GetTrophyTotals(total);
    char          text[128];
    std::snprintf(text, sizeof(text), "Trophies: %i of %i\nEarn trophies\nto get your ZIRV bonus!", int(earned),
                  int(total));
    SetControlText(hashstring("Exit\\Message"), text);
    return true;
}

bool CAIExitDialog::SetActive(bool on)
{
    // The base activation runs only if CanActivate agrees, and this check is made for every call,
    // whatever on is.
    if (!CanActivate()) {
        return false;
    }
    return CAIDialog::SetActive(on);
}

void CAIExitDialog::Tick()
{
    CAIDialog::Tick();
    // Buttons are read only while the dialog is globally visible.
    if (!GetOwner() || !GetOwner()->IsVisibleGlobal()) {
        return;
    }
    std::string pressed;
    if (FirstButtonPress(pressed) && pressed == "Exit\\Exit") {
        SaveAndClose();
    }
}
