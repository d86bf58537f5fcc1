// The sound events the game's code plays by a name written in it, in the
// demo's built sound table, with every file they name built beside it: an
// event the table lacks plays nothing, and a player only hears the silence.
// Names made at run time (the steps by the ground) and names read from data
// (the scripts' and the animations' sounds) are not written in the code;
// the tests of what names them hold those.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "engine/xml/enXml.h"
#include "tests/support/DemoDocuments.h"

namespace
{

const std::string kGroupDir = OSTREL_DEMO_GROUP_DIR;   // what Data.grp packs

// Event name -> its "sFilesList", for every event of every category.
std::map<std::string, std::string> ReadEvents()
{
    std::map<std::string, std::string> events;
    const std::unique_ptr<enXml>       table = ReadDemoDocument(kGroupDir, "Sound\\AllSounds.xml");
    for (const enXml* category = table ? table->GetFirstChild() : nullptr; category; category = category->GetNext()) {
        for (const enXml* event = category->GetFirstChild(); event; event = event->GetNext()) {
            std::string name, files;
            event->GetStringAttribute(hashstring("Name"), name);
            event->GetStringSubParameter(hashstring("sFilesList"), files);
            events[name] = files;
        }
    }
    return events;
}

TEST(SoundsDemoData, EveryEventTheCodeNamesIsInTheTableWithItsFiles)
{
    const char* const named[] = {
        // windows, menus and movie mode
        "click", "panel_click", "error", "story_mode_appear", "story_mode_disappear",
        // the bag: the trash can and eating
        "garbage_can", "plus_hero_energy",
        // the hero and his work
        "hero_dig", "hero_plant", "object_take", "hero_hurt", "hero_chop_end", "hero_heart_attack",
        "hero_ghostforest_down",
        // fishing
        "hero_fishing_reel", "hero_fishing_reel_out", "hero_fishing_bait_splash", "hero_fishing_fail",
        "hero_fishing_catch",
        // the magics
        "clear_watch", "fast_run", "protection", "inter_world", "magic_is_over",
        // the animals
        "wild_boar_run", "wild_boar_death", "bird_run", "bird_death", "snake_move", "snake_death", "crocodile_run",
    };
    const std::map<std::string, std::string> events = ReadEvents();
    ASSERT_FALSE(events.empty()) << "the demo's sound table cannot be read";
    for (const char* name : named) {
        SCOPED_TRACE(name);
        const auto found = events.find(name);
        if (found == events.end()) {
            ADD_FAILURE() << "not in Sound\\AllSounds.xml";
            continue;
        }
        std::istringstream files(found->second);
        std::string        file;
        int                count = 0;
        while (std::getline(files, file, ';')) {
            std::replace(file.begin(), file.end(), '\\', '/');
            EXPECT_TRUE(std::filesystem::is_regular_file(kGroupDir + "/Sound/" + file)) << file << " is not built";
            ++count;
        }
        EXPECT_GT(count, 0) << "names no file";
    }
}

}   // namespace
