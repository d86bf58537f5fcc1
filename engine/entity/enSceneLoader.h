#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Creates the entities of a scene file ("Scenes\<name>" in the program
// folder) through the entity manager, and acts on the board's "ResetScene"
// and "LoadScene(<name>)" messages once per tick. Holds no state.
class enSceneLoader
{
public:
    static enSceneLoader& Instance();

    // Adds the scene's entities to those present (no reset); with `ids`, the
    // identifier of each entity made is appended in creation order. False
    // only when the scene file cannot be read.
    bool LoadScene(const std::string& name, std::vector<int32_t>* ids = nullptr);
    // Deletes every entity of the entity manager. Always true.
    bool ResetScene(const std::string& argument);
    // Handles the current messages of the board, in order; called by the
    // application right after the entity manager's update.
    void ProcessMessages();

    // The first scene loaded since the last reset, or into an empty entity
    // manager: the scene that others, such as an in-game menu, were added
    // to. Empty after a reset until a scene loads.
    const std::string& GetBaseScene() const { return m_sBaseScene; }

private:
    enSceneLoader() = default;

    std::string m_sBaseScene;
};
