/*
 * Keeps the collection window's item controls in step with the collection manager: each item's
 * control is enabled exactly when the item is held. This check runs again on show, on
 * UpdateContents and during the first ticks. Tick opens the window itself when bAutoShow is set,
 * and tooltips map a control back to its item's translated name.
 */
#include "Source/Windows/CAICollectionWindow.h"

#include "Source/Collection/CCollectionManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/xml/enXml.h"

namespace
{
// Control names are this prefix plus the item's identifier, so EnableItemControls and
// GetToolTipText must build them the same way.
const std::string kControlPrefix = "Collection\\";
}  // namespace

CAICollectionWindow::CAICollectionWindow(CEntity& owner)
    : CAIDialog(owner), CAIWindow(owner), tmLiveWindowInstance(this)
{
}

CAICollectionWindow::CAICollectionWindow(const enXml& element)
    : CAIDialog(element), CAIWindow(element), tmLiveWindowInstance(this)
{
    // Stays false when the key is absent.
    element.GetBoolSubParameter(hashstring("bAutoShow"), m_bAutoShow);
}

CAICollectionWindow* CAICollectionWindow::CreateInstance()
{
    // The window is looked up only after its entity exists; a failed creation returns null.
    if (!gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("Collection Window"))) {
        return nullptr;
    }
    return GetInstance();
}

void CAICollectionWindow::EnableItemControls()
{
    const CCollectionManager& collection = CCollectionManager::Instance();
    for (const hashstring& item : collection.GetCollectionItems()) {
        EnableControl(hashstring(kControlPrefix + item.str()), collection.HasItem(item.str()));
    }
}

void CAICollectionWindow::Tick()
{
    CAIWindow::Tick();
    // With bAutoShow set, the window is opened again on any tick that finds it Hidden.
    if (m_bAutoShow && GetState() == Hidden) {
        Open();
    }
    // The counter stands still while hidden, so a hidden window keeps its
    // controls current on every tick.
    if (GetTickCounter() < 3) {
        EnableItemControls();
    }
}

void CAICollectionWindow::UpdateContents()
{
    EnableItemControls();
}

void CAICollectionWindow::OnShow()
{
    CAIWindow::OnShow();
    EnableItemControls();
}

std::string CAICollectionWindow::GetToolTipText(const hashstring& controlID) const
{
    for (const hashstring& item : CCollectionManager::Instance().GetCollectionItems()) {
        // A linear search over the items; a control with no matching item gets an empty tooltip.
        if (controlID.str() == kControlPrefix + item.str()) {
            return CLocalisation::Instance().TranslateString(item.str());
        }
    }
    return std::string();
}
