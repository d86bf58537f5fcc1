/*
 * Turns gains into on-screen announcements. CInformerQueue holds pairs of identifier and text and,
 * stepped once per tick, makes one informer panel at a time, waiting until the entity of the last
 * one is no longer a valid hitable entity. Recipes are resolved through the shared catalogue
 * returned by InformerCatalogue, whose callbacks may be unset, and a recipe also launches an item
 * flyer. The free functions make flyers, flying texts, system texts and the single balloon
 * message, each as an entity created by name. The constructor makes the newest queue the live one,
 * which movie mode reaches through GetLiveInstance.
 */
#include "Source/Informers/Informers.h"

#include "Source/Informers/MovieMode.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/app/GameFrame.h"
#include "engine/components/CAIMovers.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"

namespace {

// The money identifier gets a blink on the heads-up money icon instead of an icon of its own, and
// its flyer homes in on that icon.
const char* const kMoney = "Pearl";

// The owner entity of a registered frontend control, or null.
CEntity* FindControlEntity(const char* id)
{
    // Null when no frontend is live or the control is not registered, so callers must check the
    // result.
    CFrontendManager* frontend = CFrontendManager::GetLiveInstance();
    CAIFrontendControl* control = frontend ? frontend->FindControl(hashstring(id), true) : nullptr;
    return control ? control->GetOwner() : nullptr;
}

CEntity* CreateByName(const std::string& name, const CMatrix& matrix = IdentityMatrix)
{
    return gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name), matrix, false);
}

// The item's icon entity, made by name and hung under `parent` as its last
// child. Null when the item has no icon entity.
CEntity* AttachIcon(const std::string& itemID, CEntity& parent)
{
    CEntity* icon = CreateByName(itemID + " Icon");
    if (icon) {
        parent.AddChild(icon);
        icon->UpdateGlobalMatrix(true);
        icon->UpdateGlobalVisibility();
    }
    return icon;
}

// False for an empty identifier or an unset callback; productItem and magic are then left as the
// caller set them.
bool FindRecipe(const std::string& id, std::string& productItem, bool& magic)
{
    const tInformerCatalogue& catalogue = InformerCatalogue();
    return !id.empty() && catalogue.FindRecipe && catalogue.FindRecipe(id, productItem, magic);
}

}  // namespace

CInformerQueue* CInformerQueue::s_pLive = nullptr;

tInformerCatalogue& InformerCatalogue()
{
    static tInformerCatalogue s_catalogue;
    return s_catalogue;
}

CInformerQueue::CInformerQueue()
{
    s_pLive = this;
}

CInformerQueue::~CInformerQueue()
{
    // Only the live queue clears the pointer, so destroying an older queue leaves a newer live one
    // in place.
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

void CInformerQueue::Clear()
{
    m_queue.clear();
    m_iShownInformer = -1;
}

void CInformerQueue::Update()
{
    if (m_queue.empty() || IsMovieModeOn()) {
        return;
    }
    gaEntityManager& entities = gaEntityManager::Instance();
    // The shown informer counts as up while its ID names a valid entity; once that entity removes
    // itself, the next pair goes.
    if (m_iShownInformer != -1 && entities.IsValidHitableEntityID(m_iShownInformer)) {
        return;
    }
    // Copied rather than referenced, because pop_front destroys the front element and id and
    // message are used after it.
    const std::pair<std::string, std::string> next = m_queue.front();
    m_queue.pop_front();
    const std::string& id      = next.first;
    const std::string& message = next.second;

    std::string productItem;
    bool        magic    = false;
    const bool  isRecipe = FindRecipe(id, productItem, magic);
    const char* informerName = "Item Informer";
    if (isRecipe) {
        // Flyers live on the screen: the hero's place there, not his level point.
        const CAIPlayerCharacter* hero  = CAIPlayerCharacter::GetLiveInstance();
        const CEntity*            owner = hero ? hero->GetOwner() : nullptr;
        // Example: a hero at (400, 300) starts the flyer at (400, 200); without a hero it starts
        // at the virtual screen's centre.
        const CVector2 start = owner ? CVector2(owner->GetGlobalMatrix().m[3][0], owner->GetGlobalMatrix().m[3][1] - 100.0f)
                                     : CVector2(kVirtualScreenWidth / 2.0f, kVirtualScreenHeight / 2.0f);
        SpawnItemFlyer(id, start);
        informerName = magic ? "MagicRecipe Informer" : "Recipe Informer";
    }
    CEntity* const informer = CreateByName(informerName);
    if (!informer) {
        m_iShownInformer = -1;
        return;
    }
    // Recorded before the icon is attached, so even a hidden panel holds back the queue until its
    // entity is gone.
    m_iShownInformer = informer->GetID();
    // A recipe shows its product's icon, anything else its own identifier's.
    const std::string& iconID = isRecipe ? productItem : id;
    bool               shown = false;
    // Pearls blink the money icon and leave `shown` false, so their panel stays hidden.
    if (iconID == kMoney) {
        if (CEntity* moneyIcon = FindControlEntity("MoneyIcon")) {
            moneyIcon->SpawnChildEntity(hashstring_entityname("Icon Scale Blinker"), IdentityMatrix);
        }
    } else if (!iconID.empty()) {
        shown = AttachIcon(iconID, *informer) != nullptr;
    }
    // A panel with no icon (an item taken away, pearls, a fishing remark)
    // would announce a new item it does not show: it only keeps the pace,
    // unseen, while the text above the hero says what happened.
    if (!shown) {
        informer->SetVisible(false);
        informer->UpdateGlobalVisibility();
    }
    // The text needs a live hero; without one it is dropped, though the panel has already been
    // made.
    if (!message.empty() && CAIPlayerCharacter::GetLiveInstance()) {
        ShowFlyingTextAbovePlayer(message, 0xFFFFFFFFu);
    }
}

CEntity* SpawnItemFlyer(const std::string& id, const CVector2& start, const std::string& entityName)
{
    if (IsMovieModeOn()) {
        return nullptr;
    }
    const tInformerCatalogue& catalogue = InformerCatalogue();
    // Collection items get no flyer here, as decided by the catalogue's callback.
    if (catalogue.IsCollectionItem && catalogue.IsCollectionItem(id)) {
        return nullptr;
    }
    std::string productItem;
    bool        magic    = false;
    const bool  isRecipe = FindRecipe(id, productItem, magic);
    std::string name     = entityName;
    if (name.empty()) {
        name = isRecipe ? (magic ? "MagicRecipe Flyer" : "Recipe Flyer") : "Item Flyer";
    }
    CEntity* const flyer = CreateByName(name);
    if (!flyer) {
        return nullptr;
    }
    // Only x and y are set; z keeps the value from the entity's data.
    flyer->Matrix().m[3][0] = start.x;
    flyer->Matrix().m[3][1] = start.y;
    if (id == kMoney) {
        CEntity* const moneyIcon = FindControlEntity("MoneyIcon");
        // Homing needs both a money icon and a mover of type CAIMoveByTime; otherwise the flyer
        // keeps the course its data gives it.
        auto* const    mover     = dynamic_cast<CAIMoveByTime*>(flyer->GetPhysicsAI());
        if (moneyIcon && mover) {
            const CBox& box = moneyIcon->GetWorldBB();
            // The target is the centre of the icon's world box, with z lowered by 0.001.
            mover->SetDestination(CVector3((box.vMin.x + box.vMax.x) * 0.5f, (box.vMin.y + box.vMax.y) * 0.5f,
                                           (box.vMin.z + box.vMax.z) * 0.5f - 0.001f));
        }
    }
    const std::string& iconID = isRecipe ? productItem : id;
    if (!iconID.empty()) {
        // The trace hangs under the icon, not the flyer, and only when an icon entity exists.
        if (CEntity* icon = AttachIcon(iconID, *flyer)) {
            icon->SpawnChildEntity(hashstring_entityname("Item Flyer Trace"), IdentityMatrix);
        }
    }
    return flyer;
}

void SpawnFlyingTextAt(const std::string& text, const CVector3& position, uint32_t color)
{
    if (CEntity* entity = CreateByName("Flying Text Message", MatrixTranslation(position.x, position.y, position.z))) {
        entity->SetText(text);
        entity->SetTextColor(color);
    }
}

CEntity* ShowSystemTextMessage(const std::string& text, uint32_t color)
{
    CEntity* const entity = CreateByName("System Text Message");
    if (entity) {
        entity->SetText(text);
        // A colour of 0 keeps the colour from the entity data.
        if (color != 0) {
            entity->SetTextColor(color);
        }
    }
    return entity;
}

void ShowMessageEntity(const std::string& entityName, CEntity* parent)
{
    if (CFrontendManager* frontend = CFrontendManager::GetLiveInstance()) {
        CAIFrontendControl* const old = frontend->FindControl(hashstring("BaloonMessage"), true);
        // Deleting here could pull the entity out from under the update that
        // runs this call; hidden and unregistered, it goes at the update's end.
        if (old) {
            frontend->UnregisterControl(old);
            if (CEntity* entity = old->GetOwner()) {
                entity->SetVisible(false);
                entity->UpdateGlobalVisibility();
                entity->Kill();
            }
        }
    }
    // With a parent the message is made as its child; otherwise it is made on its own at the
    // identity matrix.
    if (parent) {
        parent->SpawnChildEntity(hashstring_entityname(entityName), IdentityMatrix);
    } else {
        CreateByName(entityName);
    }
}
