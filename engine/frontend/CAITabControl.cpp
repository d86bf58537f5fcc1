/*
 * Switches between pages, each of which pairs a button with a window. Layout hides the active
 * tab's button and shows its window, and shows the button and hides the window of every other tab.
 * The first Tick lays the tabs out from a broker index when a path is given. After that, each
 * button-pressed message whose argument matches a tab's button makes that tab active, but only
 * while the owner is visible.
 */
#include "engine/frontend/CAITabControl.h"

#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/xml/enXml.h"

CAITabControl::CAITabControl(CEntity& owner) : CAIFrontendControl(owner) {}

CAITabControl::CAITabControl(const enXml& element) : CAIFrontendControl(element)
{
    static const hashstring s_tabs("Tabs"), s_tab("Tab"), s_button("sButtonID"), s_window("sWindowID");
    static const hashstring s_brokerPath("sActiveTabBrokerPath"), s_default("iDefaultTabIndex");
    if (const enXml* tabs = element.FindChild(s_tabs)) {
        for (const enXml* child = tabs->GetFirstChild(); child; child = child->GetNext()) {
            // Children other than Tab are skipped, and tabs without a button id are dropped. The
            // indices used by the broker and by iDefaultTabIndex therefore count only the kept
            // tabs.
            if (!(child->GetTag() == s_tab)) {
                continue;
            }
            tTab tab;
            child->GetHashStringAttribute(s_button, tab.sButtonID);
            child->GetHashStringAttribute(s_window, tab.sWindowID);
            if (!tab.sButtonID.empty()) {
                m_tabs.push_back(tab);
            }
        }
    }
    element.GetStringSubParameter(s_brokerPath, m_sActiveTabBrokerPath);
    element.GetIntSubParameter(s_default, m_iDefaultTabIndex);
}

void CAITabControl::Layout(int32_t active) const
{
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        // An index outside the tabs, such as -1, shows every button and hides every window.
        const bool on = static_cast<int64_t>(i) == active;
        CAIDialog::SetControlVisible(m_tabs[i].sButtonID, !on);
        CAIDialog::SetControlVisible(m_tabs[i].sWindowID, on);
    }
}

void CAITabControl::Tick()
{
    if (m_bFirstTick) {
        m_bFirstTick = false;
        if (!m_sActiveTabBrokerPath.empty()) {
            // Without a broker path no initial layout is done. If the broker entry cannot be read,
            // iDefaultTabIndex is used.
            Layout(CBroker::Instance().GetIntSubParameterRet(m_sActiveTabBrokerPath, m_iDefaultTabIndex));
        }
    }
    const CEntity* owner = GetOwner();
    // While the owner is hidden, presses are ignored, and later ones are not replayed.
    if (!owner || !owner->IsVisibleGlobal()) {
        return;
    }
    for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
        if (message.iID != MSG_BUTTON_PRESSED) {
            continue;
        }
        const hashstring pressed(message.sArgument);
        // If two tabs share a button id, each match calls Layout, so the last one wins.
        for (size_t i = 0; i < m_tabs.size(); ++i) {
            if (m_tabs[i].sButtonID == pressed) {
                Layout(static_cast<int32_t>(i));
            }
        }
    }
}
