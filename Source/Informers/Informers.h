#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "engine/base/MathTypes.h"

class CEntity;

// The informers of a game: panels announcing a newly gained item or recipe,
// shown one at a time. Each queued pair is an item or recipe identifier (may
// be empty) and a text shown above the hero (may be empty). The game logic
// holds the one queue of a game and steps it once per tick of play; the
// queue it holds is the live one, which movie mode empties.
class CInformerQueue
{
public:
    CInformerQueue();
    ~CInformerQueue();
    CInformerQueue(const CInformerQueue&) = delete;
    CInformerQueue& operator=(const CInformerQueue&) = delete;

    // The most recently made queue still alive, or null.
    static CInformerQueue* GetLiveInstance() { return s_pLive; }

    void Queue(const std::string& id, const std::string& message) { m_queue.emplace_back(id, message); }
    // Empties the queue and forgets the shown informer.
    void Clear();
    // Shows the next informer once the shown one is gone; nothing while the
    // queue is empty or movie mode is on. An informer whose entity cannot be
    // made is dropped.
    void Update();

    size_t  GetCount() const { return m_queue.size(); }
    // Queued and not yet shown, oldest first.
    const std::deque<std::pair<std::string, std::string>>& GetQueued() const { return m_queue; }
    int32_t GetShownInformer() const { return m_iShownInformer; }

private:
    std::deque<std::pair<std::string, std::string>> m_queue;   // oldest first
    int32_t                                          m_iShownInformer = -1;

    static CInformerQueue* s_pLive;
};

// What the informers and flyers ask of the game catalogues. The program
// connects them at start-up; unset, nothing is a recipe or a collection item.
struct tInformerCatalogue
{
    // True and the recipe's product item and magic flag for a recipe that
    // is no item (an identifier naming both is the item).
    std::function<bool(const std::string& id, std::string& productItem, bool& magic)> FindRecipe;
    // True for an item the collection presents itself.
    std::function<bool(const std::string& id)> IsCollectionItem;
};
tInformerCatalogue& InformerCatalogue();

// Presentation services of the game flow, done through entities made by name
// from the entity index (their look and self-removal are data).

// An icon that flies from `start` toward the heads-up display: "Item Flyer",
// "Recipe Flyer" or "MagicRecipe Flyer" unless `entityName` names another,
// carrying the item's icon ("<item> Icon") with an "Item Flyer Trace". A
// "Pearl" flyer homes in on the money icon. Null in movie mode, for a
// collection item, or when the entity cannot be made.
CEntity* SpawnItemFlyer(const std::string& id, const CVector2& start, const std::string& entityName = "");

// "Flying Text Message" at `position` with the text in the colour (ARGB).
void SpawnFlyingTextAt(const std::string& text, const CVector3& position, uint32_t color);

// "System Text Message" with the text; a colour of 0 keeps the entity's own.
CEntity* ShowSystemTextMessage(const std::string& text, uint32_t color);

// The single message of the "BaloonMessage" slot: the shown one is hidden,
// its control unregistered and its entity killed (it may be mid-update), then
// the named entity is made under `parent` (or alone).
void ShowMessageEntity(const std::string& entityName, CEntity* parent);
