#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/entity/C_AI.h"

// Stand-in for the game-logic component, reduced to its informer queue: the
// inventory queues its pop-ups here while a game logic lives. The game-flow
// work replaces this file.
class CAIGameLogic : public C_AI
{
public:
    using tInformer = std::pair<std::string, std::string>;   // key, text

    explicit CAIGameLogic(CEntity* owner = nullptr);
    ~CAIGameLogic() override;

    void Tick() override {}

    // The single live game logic, or null.
    static CAIGameLogic* GetLiveInstance();

    // Appends the pair; the key chooses an item, recipe or magic-recipe
    // informer (an item identifier, a recipe identifier, or empty for a loss).
    void QueueInformer(const std::string& key, const std::string& text);

    // Queued and not yet shown, oldest first.
    const std::vector<tInformer>& GetInformerQueue() const { return m_informers; }
    void                          ClearInformerQueue() { m_informers.clear(); }

private:
    std::vector<tInformer> m_informers;
};
