#pragma once
#include <cstdint>

#include "engine/frontend/CAIDialog.h"

// Pages through the help: the owner's children "Page 1", "Page 2", ... with
// Next and Previous and a title that tells the page and the count. The page
// lives in the broker ("Dialog\Help\iActivePage"), so others can open help
// at a page. Without trophy publishing the last page (about publishing) is
// not offered.
class CAIHelpDialog : public CAIDialog
{
public:
    explicit CAIHelpDialog(CEntity& owner) : CAIDialog(owner) {}
    // "iNumPages" (1 when absent), one less without publishing.
    explicit CAIHelpDialog(const enXml& element);

    void Tick() override;
    bool SetActive(bool on) override;
    bool CanActivate() override;

    static void    SetActivePage(int32_t page);
    static int32_t GetActivePage();
    // Shows "Page <page>" alone and writes the title; a page outside the
    // count shows the nearest one.
    void ShowPage(int32_t page);

    int32_t GetNumPages() const { return m_iNumPages; }

private:
    // The stored page, brought within the count and stored back.
    void    ShowStoredPage();
    int32_t OfferedPage(int32_t page) const;

    int32_t m_iNumPages = 1;
};

// Confirms leaving the program and shows the trophy levels earned. Without
// trophy publishing, asking for it ends the program at once (saving a game
// under way first).
class CAIExitDialog : public CAIDialog
{
public:
    using CAIDialog::CAIDialog;

    void Tick() override;
    // Asks CanActivate first, also to deactivate; refused when it refuses.
    bool SetActive(bool on) override;
    bool CanActivate() override;
};
