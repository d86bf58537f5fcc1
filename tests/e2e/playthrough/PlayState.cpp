/*
 * Records the running game's state from the game, inventory, task and zone singletons, writes it
 * as line-based text and reads it back, and lists how two records differ. A stage stores its
 * per-user folder and the record's text in an artifacts folder under the build directory. A later
 * process copies that folder into its own user folder and parses the text to get the expected
 * state. Differences compares topic, money and hero place directly, and compares everything else
 * by matching the lines of the text form.
 */
#include "tests/e2e/playthrough/PlayState.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Source/GameManager/gaGameManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/Zones/CZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/files/FileIO.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/playthrough/CPlayer.h"

namespace fs = std::filesystem;

namespace {

// Only these tools and inhabitants are checked, so any other tool or task never appears in a
// captured state.
const char* const kTools[]    = {"Bag", "Spade", "Axe", "Bow", "FishingRod"};
const char* const kPeople[]   = {"Tobin", "Mara", "Gorm", "Bran", "Elder"};

// For example, the name "after-2" gives <binary dir>/e2e-artifacts/playthrough/after-2.
fs::path HandoffFolder(const std::string& name)
{
    return fs::path(OSTREL_BINARY_DIR) / "e2e-artifacts" / "playthrough" / name;
}

std::string StageFolderName(int stage) { return "after-" + std::to_string(stage); }

}  // namespace

// Slots holding the same item are summed: two "Seed" slots of 3 and 2 give bag["Seed"] = 5. Empty
// slots and slots with an amount of 0 are skipped.
tPlayState tPlayState::Capture()
{
    tPlayState         state;
    CInventoryManager& inventory = CInventoryManager::Instance();
    state.topic                  = gaGameManager::Instance().iCurrentTopic;
    state.hero                   = CPlayer::Hero();
    // Slots count from 1 ("Slot1").
    for (int32_t i = 1; i <= inventory.GetNumSlots(); ++i) {
        std::string id;
        int32_t     amount = 0;
        if (inventory.GetSlotItem(i, id, amount) && !id.empty() && amount > 0) {
            state.bag[id] += amount;
        }
    }
    // Story items keep slot order, and repeats are kept because story is a vector rather than a
    // map.
    for (int32_t i = 1; i <= inventory.GetNumScenarioSlots(); ++i) {
        std::string id;
        if (inventory.GetScenarioSlotItem(i, id) && !id.empty()) {
            state.story.push_back(id);
        }
    }
    for (const char* tool : kTools) {
        if (inventory.IsToolAvailable(tool)) {
            state.tools[tool] = inventory.GetToolLevel(tool, true);
        }
    }
    state.money = inventory.GetMoneyAmount();
    for (const char* npc : kPeople) {
        if (CTasksManager::Instance().HasTaskForNPC(npc)) {
            state.tasks[npc] = CTasksManager::Instance().IsTaskCompletedForNPC(npc);
        }
    }
    // Zones are keyed by sID, so if two zones share an ID, the last one's flag wins.
    for (const CZone* zone : CZonesManager::Instance().GetZones()) {
        state.zones[zone->sID.c_str()] = zone->bActive;
    }
    return state;
}

// Each map line puts the number before the name, so a name with blanks can take up the rest of the
// line. Flags print as 0 or 1, and maps print in key order, so equal states give equal text.
std::string tPlayState::ToText() const
{
    std::ostringstream out;
    out << "topic " << topic << "\nhero " << hero.x << " " << hero.y << "\nmoney " << money << "\n";
    for (const auto& [id, amount] : bag) {
        out << "bag " << amount << " " << id << "\n";
    }
    for (const std::string& id : story) {
        out << "story " << id << "\n";
    }
    for (const auto& [id, level] : tools) {
        out << "tool " << level << " " << id << "\n";
    }
    for (const auto& [npc, completed] : tasks) {
        out << "task " << completed << " " << npc << "\n";
    }
    for (const auto& [id, active] : zones) {
        out << "zone " << active << " " << id << "\n";
    }
    return out.str();
}

// The state is reset first, so fields missing from the text stay at their defaults. For example,
// "bag 2 Magic Herb" sets bag["Magic Herb"] to 2. An unknown key, or a keyed line with no integer,
// makes the whole parse fail.
bool tPlayState::FromText(const std::string& text, tPlayState& state)
{
    state = tPlayState();
    std::istringstream in(text);
    std::string        key;
    bool               topicSeen = false;
    while (in >> key) {
        // Names may hold blanks ("Magic Herb "): the rest of the line after
        // the single blank that follows the number.
        const auto rest = [&in] {
            std::string line;
            std::getline(in, line);
            // After "story Apple", getline returns " Apple", and substr(1) turns it into "Apple".
            return line.empty() ? line : line.substr(1);
        };
        int32_t number = 0;
        if (key == "topic") {
            topicSeen = bool(in >> state.topic);
        } else if (key == "hero") {
            in >> state.hero.x >> state.hero.y;
        } else if (key == "money") {
            in >> state.money;
        } else if (key == "story") {
            state.story.push_back(rest());
        } else if (in >> number) {
            const std::string id = rest();
            if (key == "bag") {
                state.bag[id] = number;
            } else if (key == "tool") {
                state.tools[id] = number;
            } else if (key == "task") {
                state.tasks[id] = number != 0;
            } else if (key == "zone") {
                state.zones[id] = number != 0;
            } else {
                return false;
            }
        } else {
            return false;
        }
    }
    // The parse succeeds only if a topic was read, so empty text or a file without a topic line
    // fails.
    return topicSeen;
}

std::vector<std::string> tPlayState::Differences(const tPlayState& other, float heroSlack) const
{
    std::vector<std::string> out;
    const auto               differ = [&out](const std::string& what, const std::string& a, const std::string& b) {
        if (a != b) {
            out.push_back(what + ": " + a + " then " + b);
        }
    };
    differ("topic", std::to_string(topic), std::to_string(other.topic));
    // With the default slack of 8, a move from (0,0) to (5,5) covers about 7.07 and counts as the
    // same place, while (6,6) covers about 8.49 and is reported.
    if (std::hypot(hero.x - other.hero.x, hero.y - other.hero.y) > heroSlack) {
        std::ostringstream a, b;
        a << hero.x << "," << hero.y;
        b << other.hero.x << "," << other.hero.y;
        out.push_back("hero at " + a.str() + " then " + b.str());
    }
    differ("money", std::to_string(money), std::to_string(other.money));
    // The rest compared line by line through the text form.
    tPlayState lhs = *this, rhs = other;
    lhs.topic = rhs.topic = 0;
    lhs.hero = rhs.hero = CVector2();
    lhs.money = rhs.money = 0;
    std::istringstream a(lhs.ToText()), b(rhs.ToText());
    std::string        lineA, lineB;
    std::vector<std::string> linesA, linesB;
    while (std::getline(a, lineA)) {
        linesA.push_back(lineA);
    }
    while (std::getline(b, lineB)) {
        linesB.push_back(lineB);
    }
    for (const std::string& line : linesA) {
        if (std::find(linesB.begin(), linesB.end(), line) == linesB.end()) {
            out.push_back("lost: " + line);
        }
    }
    for (const std::string& line : linesB) {
        if (std::find(linesA.begin(), linesA.end(), line) == linesA.end()) {
            out.push_back("new: " + line);
        }
    }
    return out;
}

void CaptureAtStop(CPlayer& player, tPlayState& atStop)
{
    // The step has no action, and its check records the state and succeeds on its first run.
    player.Step(
        "the state at the stop", [](CPlayer&, int) {},
        [&atStop](CPlayer&) {
            atStop = tPlayState::Capture();
            return true;
        },
        1);
}

int32_t SavedTopic(const CGameHarness& game)
{
    std::vector<uint8_t> bytes;
    // The result is 0 in three cases: the file cannot be read, the document does not parse, or it
    // has no first child. It also stays 0 if the attribute is absent. Only the first child element
    // is read.
    if (!ReadWholeFile(game.UserFile("Profiles/Profiles.lbm"), bytes)) {
        return 0;
    }
    const std::unique_ptr<enXml> root    = BinaryXmlReadDocument(bytes.data(), bytes.size());
    const enXml*                 profile = root ? root->GetFirstChild() : nullptr;
    int32_t                      topic   = 0;
    if (profile) {
        profile->GetIntAttribute(hashstring("iTopic"), topic);
    }
    return topic;
}

bool LeaveHandoff(const CGameHarness& game, int stage, const tPlayState& state)
{
    // For example, stage 3 leaves its hand-off under "after-3".
    return LeaveHandoff(game, StageFolderName(stage), state);
}

bool LeaveHandoff(const CGameHarness& game, const std::string& name, const tPlayState& state)
{
    const fs::path  folder = HandoffFolder(name);
    std::error_code error;
    // Removing the folder first keeps files from an earlier run out of the new hand-off.
    fs::remove_all(folder, error);
    fs::create_directories(folder / "user", error);
    fs::copy(game.UserFolder(), folder / "user", fs::copy_options::recursive, error);
    if (error) {
        return false;
    }
    // state.txt is written after the folder copy, and the result reflects the stream's state after
    // the write.
    std::ofstream out(folder / "state.txt");
    out << state.ToText();
    return bool(out);
}

bool TakeHandoff(CGameHarness& game, int stage, tPlayState& state)
{
    const fs::path folder = HandoffFolder(StageFolderName(stage));
    // state.txt is read before anything is copied, so a missing hand-off leaves the user folder
    // untouched.
    std::ifstream  in(folder / "state.txt");
    if (!in) {
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::error_code error;
    // Existing files are overwritten. The copy happens before parsing, so the user folder has
    // already changed even when the text then fails to parse.
    fs::copy(folder / "user", game.UserFolder(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    return !error && tPlayState::FromText(text.str(), state);
}
