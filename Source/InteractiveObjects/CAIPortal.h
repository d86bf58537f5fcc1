#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "engine/base/MathTypes.h"

class CAIBoot;
class CSAP_FadeScreen;

// The screen going black and coming back around a move of the hero, with
// movie mode on in between. Whoever ends it early (its owner destroyed
// mid-way with its topic or level) leaves movie mode and removes the black
// screen, so the game is never left dark and deaf to the mouse.
class CFadeTransition
{
public:
    CFadeTransition();
    ~CFadeTransition();
    CFadeTransition(const CFadeTransition&) = delete;
    CFadeTransition& operator=(const CFadeTransition&) = delete;

    // Movie mode on (once) and the fade starting out or in.
    void Start(bool fadeOut);
    // One tick of the fade; true while it runs.
    bool Run();
    // After the fade-in: the player goes and movie mode ends.
    void Finish();
    bool IsMovieModeEntered() const { return m_bMovieModeEntered; }

private:
    std::unique_ptr<CSAP_FadeScreen> m_pFade;
    bool                             m_bMovieModeEntered = false;
};

// A portal: on the hero's arrival the screen fades out, the hero is put at
// `sDestination` (an object of the topic) and the screen fades in. A game
// saved meanwhile comes back with the portal idle.
class CAIPortal : public CAIInteractiveObject
{
public:
    enum ePortalStateValue : int32_t { PORTAL_IDLE = 0, PORTAL_FADING_OUT = 1, PORTAL_FADING_IN = 2 };

    // Keys: those of the interactive object, then "sDestination".
    explicit CAIPortal(const enXml& element);
    explicit CAIPortal(CEntity& owner);
    ~CAIPortal() override;

    void Tick() override;
    // A missing tool shows the object's text above the hero; an unknown
    // destination is logged; without a hero nothing starts.
    void Interact() override;

    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    const std::string& GetDestination() const { return sDestination; }

    std::string sDestination;
    int32_t     ePortalState = PORTAL_IDLE;
    int32_t     iTickCounter = 0;

private:
    std::unique_ptr<CFadeTransition> m_pTransition;
};

// An altar: on the hero's arrival it slides to `sSlidingPos2`; the hero
// walks into the opening towards `sWalkDestination` while the screen fades
// out; in the dark the hero is put at `sDestination` and the altar at
// `sSlidingPos1`; then the screen fades in.
class CAIAltar : public CAIInteractiveObject
{
public:
    enum eAltarStateValue : int32_t
    {
        ALTAR_IDLE = 0,
        ALTAR_SLIDING = 1,
        ALTAR_WALKING_IN = 2,
        ALTAR_FADING_IN = 3,
    };

    // Keys after the interactive object's: sDestination, sSlidingPos1,
    // sSlidingPos2, fSlideSpeed (per second), sWalkDestination.
    explicit CAIAltar(const enXml& element);
    explicit CAIAltar(CEntity& owner);
    ~CAIAltar() override;

    void Tick() override;
    void Interact() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    std::string sDestination;
    std::string sSlidingPos1;
    std::string sSlidingPos2;
    float       fSlideSpeed = 1.0f;   // per tick
    std::string sWalkDestination;
    int32_t     eAltarState = ALTAR_IDLE;
    CVector2    p2SlideTarget;
    int32_t     iTickCounter = 0;

private:
    void ReadKeys(const enXml& element);
    void Slide();

    std::unique_ptr<CFadeTransition> m_pTransition;
};

// The camp fire and the magic fire: the hero arriving may cook (or brew)
// while he stays, and the recipe window opens unless it is open already.
// Neither runs the object's data-driven interaction.
class CAICampFire : public CAIInteractiveObject
{
public:
    explicit CAICampFire(const enXml& element) : CAIInteractiveObject(element) {}
    explicit CAICampFire(CEntity& owner) : C_AI(&owner), CAIInteractiveObject(owner) {}
    void Interact() override;
};

class CAIMagicFire : public CAIInteractiveObject
{
public:
    explicit CAIMagicFire(const enXml& element) : CAIInteractiveObject(element) {}
    explicit CAIMagicFire(CEntity& owner) : C_AI(&owner), CAIInteractiveObject(owner) {}
    void Interact() override;
};

// Registers the fires, the portal, the altar, the trap and the trap button
// with the component factory.
void RegisterWorldFixtureClasses(CAIBoot& boot);
