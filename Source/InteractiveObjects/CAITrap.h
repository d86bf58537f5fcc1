#pragma once
#include <cstdint>
#include <string>

#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/Scenario/SAPlayers/CSAPlayer.h"
#include "engine/base/MathTypes.h"
#include "engine/frontend/CAIButton.h"

class CAIBoot;
class CModel;

// The hero's one crab trap (the entity "Trap"): idle and hidden, following
// the mouse while the player picks a spot, set down while the hero carries
// it there, lying open, or lying closed with a crab inside. The trap button,
// a landing thrown trap and the crabs reach it through GetLiveInstance and
// make the entity only when there is none. Its looks are the children
// "Transparent", "Open" and "Closed".
//
// While it follows the mouse the entity is in the "Hitable" hit group, so
// the picking never finds the trap itself under the cursor; only lying on
// the ground (open or closed) is it in "Mouse".
class CAITrap : public CAIInteractiveObject, public tmSingletonPseudo<CAITrap>
{
public:
    enum eTrapStateValue : int32_t
    {
        TRAP_IDLE = 0,
        TRAP_FOLLOWS_MOUSE,
        TRAP_CARRIED,
        TRAP_OPEN,
        TRAP_CLOSED,
        TRAP_FINISHED,
    };
    static constexpr int32_t kLandingTicks = 5;
    static constexpr const char* kEntityName = "Trap";

    // Extra keys: sDragEnableMouseCursor, sDragDisableMouseCursor,
    // sPickUpMouseCursor, iMinCrabsCatched, iMaxCrabsCatched, fCatchTime
    // (seconds); the pick-up cursor becomes the object's cursor.
    explicit CAITrap(const enXml& element);
    explicit CAITrap(CEntity& owner);
    ~CAITrap() override;

    void Tick() override;
    bool SaveState(enXml& element) const override;
    // A trap lying on the ground comes back with its collision stamped; any
    // other comes back idle.
    bool LoadState(const enXml& element) override;

    void OnClick() override;
    void Interact() override;
    void OnWalkFailed() override;

    // State, counter, looks, cursor and hit group.
    void SetState(int32_t state);
    // The trap follows the pointer, and the player is told how to set it.
    void StartPlacement();
    // A thrown trap has landed: the trap (made when there is none) lies at
    // the level point, closed with one crab when `caught`, and the hero sets
    // out to fetch it.
    static void PlaceAt(const CVector2& point, bool caught);
    // The five ticks after a thrown trap landed.
    bool IsJustLanded() const { return iLandingCountdown > 0; }
    bool LiesOnGround() const { return eTrapState == TRAP_OPEN || eTrapState == TRAP_CLOSED; }
    // The hero is routed to the trap through the global navigation.
    bool SendHeroToTrap();
    // The trap's entity, made and filed in the "Dynamic" layer when there is
    // no trap yet; null when none can be made.
    static CAITrap* FindOrCreate();

    // Whether the trap may be set at its current position: nothing under
    // the mouse, on the map grid, one terrain layer of pattern 2, and its
    // collision model over open cells only.
    bool IsSpotFree() const;
    bool IsCollisionStamped() const { return m_bCollisionStamped; }

    // The pick-up animation has finished; the context is the trap as a
    // CAIInteractiveObject (null: nothing).
    static void OnTaken(void* context);

    std::string sDragEnableMouseCursor = "HandDrag";
    std::string sDragDisableMouseCursor = "HandNoDrop";
    std::string sPickUpMouseCursor = "Hand";
    int32_t     iMinCrabsCatched = 1;
    int32_t     iMaxCrabsCatched = 3;
    int32_t     iCatchTime = 30;   // ticks; carried in files and saves only
    int32_t     eTrapState = TRAP_IDLE;
    int32_t     iTickCounter = 0;
    int32_t     iLandingCountdown = 0;   // not saved
    bool        bCrabEaten = false;
    int32_t     iCrabsCatched = 0;

private:
    void ReadKeys(const enXml& element, bool saved);
    void Place();
    void Refuse();
    void Take();
    // The looks, cursor and hit group of a state.
    void ShowState();
    void StampCollision();
    void RemoveCollision();
    CVector2 Position() const;

    bool          m_bCollisionStamped = false;
    const CModel* m_pCollisionModel = nullptr;   // the owner's, not owned
};

// The HUD's trap button: pressing it, or dragging more than 5 screen units
// off it, makes the idle trap follow the mouse; while the trap lies on the
// ground it sends the hero there instead.
class CAITrapButton : public CAIButton, public tmSingletonPseudo<CAITrapButton>
{
public:
    static constexpr float kDragThreshold = 5.0f;

    explicit CAITrapButton(const enXml& element);
    explicit CAITrapButton(CEntity& owner);

    void Tick() override;
    void OnPressed() override;

    bool IsDragging() const { return m_bDragging; }

private:
    int32_t m_iDragStartX = 0;
    int32_t m_iDragStartY = 0;
    bool    m_bDragging = false;
};
