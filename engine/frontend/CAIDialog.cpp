/*
 * Implements the dialog base: the XML constructor registers with the frontend manager, and the
 * destructor or Withdraw unregisters, with m_bWithdrawn keeping the destructor from repeating a
 * withdrawal. Tick only watches Escape while the dialog is active and switches to the configured
 * target. The three listed dialog kinds kill their owner entity on tick.
 */
#include "engine/frontend/CAIDialog.h"

#include "engine/entity/CEntity.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/xml/enXml.h"

CAIDialog::CAIDialog(CEntity& owner) : CAIFrontendElement(owner) {}

CAIDialog::CAIDialog(const enXml& element) : CAIFrontendElement(element)
{
    static const hashstring s_escapeKey("sSwitchToByEscape");
    element.GetHashStringSubParameter(s_escapeKey, m_sSwitchToByEscape);
    CFrontendManager::Instance().RegisterDialog(this);
}

CAIDialog::~CAIDialog()
{
    if (m_bWithdrawn) {
        return;
    }
    // The manager is used only when GetLiveInstance returns one; an empty ID skips unregistering.
    if (CFrontendManager* manager = CFrontendManager::GetLiveInstance()) {
        if (!m_sID.empty()) {
            manager->UnregisterDialog(this);
        }
    }
}

void CAIDialog::Withdraw()
{
    if (m_bWithdrawn) {
        return;
    }
    m_bWithdrawn = true;
    CFrontendManager* manager = CFrontendManager::GetLiveInstance();
    // Unregisters only when the manager maps the ID to this dialog, so another dialog registered
    // under the same ID stays.
    if (manager && !m_sID.empty() && manager->FindDialog(m_sID) == this) {
        manager->UnregisterDialog(this);
    }
}

void CAIDialog::Tick()
{
    HandleEscape();
}

bool CAIDialog::SetActive(bool on)
{
    // Always accepts, for activation and deactivation alike.
    m_bActive = on;
    return true;
}

std::string CAIDialog::GetToolTipText(const hashstring& /*controlID*/) const
{
    return std::string();
}

void CAIDialog::HandleEscape()
{
    if (!m_bActive || m_sSwitchToByEscape.empty()) {
        return;
    }
    const CInputDeviceKeyboard* keyboard = CInputDeviceKeyboard::Current();
    // Only the press edge switches, and only when the keyboard device exists.
    if (keyboard && keyboard->IsKeyPressed(KEY_ESCAPE)) {
        CFrontendManager::Instance().SwitchDialog(m_sSwitchToByEscape);
    }
}

void CAIDialog::SetAlpha(uint32_t alpha)
{
    if (CEntity* owner = GetOwner()) {
        // True applies the alpha to the whole subtree.
        owner->SetAlphaFactor(alpha, true);
    }
}

void CAIProfilerDialog::Tick()
{
    if (CEntity* owner = GetOwner()) {
        owner->Kill();
    }
}

void CAIStatisticsDialog::Tick()
{
    if (CEntity* owner = GetOwner()) {
        owner->Kill();
    }
}

void CAIGameStatisticsDialog::Tick()
{
    if (CEntity* owner = GetOwner()) {
        owner->Kill();
    }
}
