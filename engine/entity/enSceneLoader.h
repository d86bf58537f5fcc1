#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the scene loader until the entity files are read: it reads a
// scene file ("Scenes\<name>" in the program folder) and logs the entities
// the scene lists, but creates none. The scene-loading work replaces this
// file; the application's calls stay as they are.
class enSceneLoader
{
public:
    static enSceneLoader& Instance();

    // False when the scene file cannot be read; true otherwise, also for a
    // scene without entities. `ids` receives nothing while no entity is made.
    bool LoadScene(const std::string& name, std::vector<int32_t>* ids = nullptr);
    // Deletes every entity. Always true.
    bool ResetScene(const std::string& argument);
    // Once per game tick, right after the entity update: "ResetScene" and
    // "LoadScene(name)" of the message board's current list.
    void ProcessMessages();
};
