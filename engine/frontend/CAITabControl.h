#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/frontend/CAIFrontendControl.h"

// Ties tab buttons to pages on one dialog: a ButtonPressed naming a tab's
// button shows that tab's page and hides its button, and shows the other
// tabs' buttons and hides their pages. It holds neither: both are named by
// control identifier. It never takes the focus and never writes the active
// tab back.
class CAITabControl : public CAIFrontendControl
{
public:
    struct tTab
    {
        hashstring sButtonID;
        hashstring sWindowID;
    };

    explicit CAITabControl(CEntity& owner);
    explicit CAITabControl(const enXml& element);

    void Tick() override;

    const std::vector<tTab>& GetTabs() const { return m_tabs; }

private:
    // An index outside the tabs shows every button and hides every page.
    void Layout(int32_t active) const;

    std::string       m_sActiveTabBrokerPath;
    int32_t           m_iDefaultTabIndex = 0;
    std::vector<tTab> m_tabs;
    bool              m_bFirstTick = true;
};
