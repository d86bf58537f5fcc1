/*
 * Fills the profile list from the game manager's profile records and turns its buttons into
 * game-manager calls. Each tick the base dialog runs first, then Escape may switch back to the
 * main dialog, the controls are enabled to match the profile count, and the first button press of
 * the tick is handled. Row indices double as profile indices, so SelectedProfile checks a row
 * against both the list and the manager before OnButton acts on it. Deletion and replacement go
 * through broker string parameters: one button stores a name, and a later confirmation button
 * reads it back.
 */
#include "Source/Dialogs/CAIProfilesDialog.h"

#include "Source/GameManager/gaGameManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/base/Utf.h"
#include "engine/broker/CBroker.h"
#include "engine/frontend/CAIListBox.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/xml/enXml.h"

namespace {

// Names keep this many UTF-16 units before ShortenName cuts them; a ten-unit name shows its first
// eight and ">".
constexpr size_t kShownNameUnits = 8;

}  // namespace

CAIListBox* CAIProfilesDialog::FindListBox()
{
    static const hashstring s_list("Profiles\\ListBox");
    // Looked up again on each call; callers get null when no list box has this path.
    return dynamic_cast<CAIListBox*>(CFrontendManager::Instance().FindControl(s_list, false));
}

std::string CAIProfilesDialog::ShortenName(const std::string& name)
{
    std::u16string units;
    // Names that fail to convert are shown whole, as are names of eight units or fewer.
    if (!Utf8ToUtf16String(name, units) || units.size() <= kShownNameUnits) {
        return name;
    }
    size_t cut = kShownNameUnits;
    // A high surrogate in the last kept place would lose its pair, so the cut moves back one unit
    // and 7 units are kept instead of 8.
    if (units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) {
        --cut;
    }
    units.resize(cut);
    std::string shown;
    if (!Utf16ToUtf8String(units, shown)) {
        return name;
    }
    return shown + ">";
}

void CAIProfilesDialog::FillProfileList()
{
    CAIListBox* list = FindListBox();
    if (!list) {
        return;
    }
    list->Clear();
    const gaGameManager& games = gaGameManager::Instance();
    for (size_t i = 0; i < games.GetProfileCount(); ++i) {
        const enXml* profile = games.GetProfile(int(i));
        std::string  name;
        std::string  time;
        // Profiles without an iTopic attribute show topic 1.
        int32_t      topic = 1;
        profile->GetStringAttribute(hashstring("Name"), name);
        profile->GetIntAttribute(hashstring("iTopic"), topic);
        profile->GetStringAttribute(hashstring("sTime"), time);
        const int32_t row = list->AddRow();
        list->SetCellText(row, 0, ShortenName(name));
        // Column 1 shows the topic number, or the translated completed text for any topic above 7.
        list->SetCellText(row, 1,
                          topic > 7 ? CLocalisation::Instance().TranslateString("ic_profcompleted")
                                    : std::to_string(topic));
        list->SetCellText(row, 2, time);
    }
    list->SetCursorVisible(true);
    // The last active profile is selected again; when it is no longer found, the first row is
    // selected.
    const int last = games.FindProfile(games.GetLastActiveProfile());
    list->SetSelectedRow(last >= 0 ? last : 0);
}

bool CAIProfilesDialog::CanActivate()
{
    FillProfileList();
    CBroker::Instance().SetStringSubParameter("Frontend\\sLastShownDialogID", "Profiles");
    return true;
}

void CAIProfilesDialog::UpdateControls()
{
    const size_t count       = gaGameManager::Instance().GetProfileCount();
    const bool   hasProfiles = count != 0;
    // Without profiles only New stays usable and the table gives way to the message; New turns off
    // once the manager holds kMaxProfiles.
    EnableControl(hashstring("Profiles\\Ok"), hasProfiles);
    EnableControl(hashstring("Profiles\\Cancel"), hasProfiles);
    EnableControl(hashstring("Profiles\\Delete"), hasProfiles);
    EnableControl(hashstring("Profiles\\New"), count < gaGameManager::kMaxProfiles);
    SetControlVisible(hashstring("Profiles\\Table"), hasProfiles);
    SetControlVisible(hashstring("Profiles\\Message"), !hasProfiles);
}

int CAIProfilesDialog::SelectedProfile() const
{
    const CAIListBox* list = FindListBox();
    if (!list || list->GetRowCount() == 0) {
        return -1;
    }
    const int32_t row = list->GetSelectedRow();
    if (row < 0 || row >= list->GetRowCount() || size_t(row) >= gaGameManager::Instance().GetProfileCount()) {
        return -1;
    }
    return row;
}

void CAIProfilesDialog::OnButton(const std::string& pressed)
{
    gaGameManager& games  = gaGameManager::Instance();
    CBroker&       broker = CBroker::Instance();
    if (pressed == "Profiles\\Ok") {
        const int row = SelectedProfile();
        if (row >= 0) {
            games.SelectProfile(row);
        }
    } else if (pressed == "Profiles\\Delete") {
        const int row = SelectedProfile();
        if (row >= 0) {
            // Delete only records the name; nothing is removed until DeleteProfile\Yes reads the
            // name back from the broker.
            broker.SetStringSubParameter("Profile\\sProfileToDelete", games.GetProfileName(row));
        }
    } else if (pressed == "DeleteProfile\\Yes") {
        games.DeleteProfile(BrokerString("Profile\\sProfileToDelete"));
    } else if (pressed == "ReplaceProfile\\Yes") {
        const std::string name = BrokerString("Profile\\sNewPlayerName");
        games.CreateProfile(name);
        // The new profile's index is looked up by name; if it is not found, the selection is left
        // as it was.
        const int index = games.FindProfile(name);
        if (index >= 0) {
            games.SelectProfile(index);
        }
    }
}

void CAIProfilesDialog::Tick()
{
    CAIDialog::Tick();
    const CInputDeviceKeyboard* keyboard = CInputDeviceManager::Instance().GetKeyboard();
    // Escape leaves for the main dialog only when at least one profile exists and only while this
    // dialog is the active one, so a player with no profiles has to create one first.
    if (keyboard && keyboard->IsKeyPressed(KEY_ESCAPE) && gaGameManager::Instance().GetProfileCount() > 0 && IsActive()) {
        CFrontendManager::Instance().SwitchDialog(hashstring("Main"));
    }
    // Refreshed every tick, so a creation or deletion shows in the buttons on the next tick.
    UpdateControls();
    std::string pressed;
    // Only the first press of a tick is handled.
    if (FirstButtonPress(pressed)) {
        OnButton(pressed);
    }
}
