#pragma once
#include <string>

#include "engine/frontend/CAIDialog.h"

class CAIListBox;

// The list of player profiles (at most six, newest first): pick one, make
// one, or delete one after a confirmation. It also answers the new-profile
// dialog's replace confirmation. Its buttons are handled whenever it ticks,
// also while a confirmation dialog is the active one.
class CAIProfilesDialog : public CAIDialog
{
public:
    using CAIDialog::CAIDialog;

    void Tick() override;
    // Refills the list and becomes the dialog the new-profile dialog returns
    // to.
    bool CanActivate() override;

    void FillProfileList();
    // A name longer than 8 UTF-16 units: its first 8 (7 when the eighth
    // would split a surrogate pair) and ">".
    static std::string ShortenName(const std::string& name);

private:
    void UpdateControls();
    void OnButton(const std::string& pressed);
    // The selected row when it names a profile now; -1 otherwise (a list
    // left over from before a deletion).
    int SelectedProfile() const;
    static CAIListBox* FindListBox();
};
