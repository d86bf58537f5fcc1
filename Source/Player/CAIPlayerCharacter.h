#pragma once
#include <cstdint>
#include <string>

#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

class CAIBoot;

// Stand-in for the hero component, reduced to what the sound classes and the
// game flow ask of it: whether a hero lives, where it stands on the ground
// (its saved state, "p2Origin"), and the flying texts above it. The player
// work replaces this file.
class CAIPlayerCharacter : public C_AI
{
public:
    explicit CAIPlayerCharacter(CEntity* owner = nullptr);
    explicit CAIPlayerCharacter(const enXml& element);
    explicit CAIPlayerCharacter(CEntity& owner) : CAIPlayerCharacter(&owner) {}
    ~CAIPlayerCharacter() override;

    void Tick() override {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // Kills the pick-ups dropped at the last death; the stand-in hero never
    // dies, so there are none.
    void ClearPlayerDroppedItems() {}

    // The single live hero, or null.
    static CAIPlayerCharacter* GetLiveInstance();

    // Ground position (x, y) in level units.
    const CVector2& GetGroundPosition() const { return m_p2Ground; }
    void            SetGroundPosition(const CVector2& position) { m_p2Ground = position; }
    // Whether the hero walks or runs; the stand-in only moves when told.
    bool IsMoving() const { return m_bMoving; }
    void SetMoving(bool moving) { m_bMoving = moving; }
    // The level point under the middle of the screen; the stand-in's view
    // follows the hero.
    CVector2 GetScreenCentreLevelPoint() const { return m_p2Ground; }
    // The location number of the level's locations grid under the hero;
    // 255 off the grid.
    uint8_t GetCurrentLocation() const;

    // The footstep handler of the animation events "WalkFootStep" and
    // "RunFootStep": plays the walk or run event of the surface underfoot.
    // False when no surface lies there or the event is not one of the two.
    bool OnAnimationEvent(const char* eventName) const;

private:
    CVector2 m_p2Ground;
    bool     m_bMoving = false;
};

// A short text rising above the hero: "Flying Text Message" made 100 units
// above the hero's ground position in the text's colour (ARGB). Null without
// a hero or when the entity cannot be made.
CEntity* ShowFlyingTextAbovePlayer(const std::string& text, uint32_t color);

// Registers "CAIPlayerCharacter" with the component factory.
void RegisterPlayerCharacterClass(CAIBoot& boot);
