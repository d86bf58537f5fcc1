#pragma once
#include <cstdint>
#include <vector>

#include "Source/Player/CAICharacterAnimationSystem.h"

class CAIBoot;

// The inhabitants' animation set: the character animation system with idle
// specials (played now and then while the inhabitant faces the viewer
// outside a movie, one of the list at random, after a random pause) and an
// action animation the scenario sets. Outside a movie the action animation
// is taken on only while the hero is more than 600 units away, so nobody
// sees the switch. Every switch of animation or direction restarts the
// pause. Times are ticks; the files hold seconds.
class CAINPCAnimationSystem : public CAICharacterAnimationSystem
{
public:
    explicit CAINPCAnimationSystem(CEntity& owner);
    explicit CAINPCAnimationSystem(const enXml& element);
    ~CAINPCAnimationSystem() override;

    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    bool SwitchAnimation(const hashstring& name) override;
    void SetDirection(int32_t direction) override;

    // The empty name clears it and returns the inhabitant to "Idle".
    void SetActionAnimation(const hashstring& name);

    const std::vector<hashstring>& GetIdleSpecialAnimations() const { return m_sIdleSpecialAnimations; }
    int32_t           GetIdleSpecialWaitTimeMin() const { return m_fIdleSpecialWaitTimeMin; }
    int32_t           GetIdleSpecialWaitTimeMax() const { return m_fIdleSpecialWaitTimeMax; }
    int32_t           GetIdleSpecialWaitTime() const { return m_fIdleSpecialWaitTime; }
    const hashstring& GetIdleSpecialAnimationSet() const { return m_sIdleSpecialAnimationSet; }
    const hashstring& GetActionAnimationSet() const { return m_sActionAnimationSet; }
    int32_t           GetTickCounter() const { return m_iTickCounter; }

    // Beyond this ground distance from the hero an action animation may
    // switch outside a movie.
    static constexpr float kActionSwitchDistance = 600.0f;

private:
    // A pause between min and max (both included) into the wait time and
    // the counter.
    void DrawPause();

    std::vector<hashstring> m_sIdleSpecialAnimations;
    int32_t    m_fIdleSpecialWaitTimeMin = 10;
    int32_t    m_fIdleSpecialWaitTimeMax = 10;
    int32_t    m_fIdleSpecialWaitTime    = 10;
    hashstring m_sIdleSpecialAnimationSet;
    hashstring m_sActionAnimationSet;
    int32_t    m_iTickCounter = 0;
};

// Registers "CAINPCAnimationSystem" with the component factory.
void RegisterInhabitantClasses(CAIBoot& boot);
