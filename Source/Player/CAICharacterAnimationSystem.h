#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Source/CharacterAnimation/CAICharacterAnimation.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CAIBoot;

// The set of a character's animations: one sub-entity per animation, named in
// "sAnimations", each carrying a CAICharacterAnimation in its lifetime slot.
// Keeps exactly one of them visible (the active one), one facing for the
// whole character, and forwards queries and commands to the active one.
// Every operation but the constructors, the destructor and SaveState first
// finds the sub-entities (once), so a call before the first tick sees them.
class CAICharacterAnimationSystem : public C_AI
{
public:
    explicit CAICharacterAnimationSystem(CEntity& owner);
    explicit CAICharacterAnimationSystem(const enXml& element);
    ~CAICharacterAnimationSystem() override;

    void Tick() override;
    void Reset() override {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // True when `name` is active afterwards: the active one is not restarted;
    // a name not in the list is logged and changes nothing.
    virtual bool SwitchAnimation(const hashstring& name);
    virtual void SetDirection(int32_t direction);

    bool  IsAnimationPlaying();
    float GetAnimationPosition();
    bool  SetAnimationPosition(float position);
    int32_t GetAnimationFrame();
    bool  SetAnimationFrame(int32_t frame);
    // (0, 0) without an active animation.
    const CVector2& GetCurrentAnchor();
    void  SetInWater(bool inWater);
    void  RestartAnimation();
    void  ApplyAnimationFrame();
    // To every listed animation of that name, or to all with the empty name.
    void  AddEventListener(CAICharacterAnimation::CEventListener* listener, const hashstring& name);

    int32_t           GetDirection() const { return m_eDirection; }
    const hashstring& GetActiveAnimationName() const { return m_sActiveName; }
    int32_t           GetActiveIndex() const { return m_iActiveAnimation; }
    bool              IsResolved() const { return m_bResolved; }
    // The active animation, or null.
    CAICharacterAnimation* GetActiveAnimation();

    // Finds the sub-entities; does nothing after its first run.
    void ResolveAnimations();

private:
    void ShowSubEntity(CAICharacterAnimation* animation, bool visible);

    std::string m_sAnimations;
    std::string m_sInitialAnimation;
    std::vector<std::pair<hashstring, CAICharacterAnimation*>> m_animations;   // not owned
    int32_t    m_eDirection = CD_None;
    int32_t    m_iActiveAnimation = -1;
    hashstring m_sActiveName;
    bool       m_bResolved = false;
    bool       m_bApplyInitial = true;
};

// The facing of an angle in degrees, measured from screen-down (0) toward
// screen-right (+90); clamped to -180..180.
CharacterDirection GetDirectionFromAngle(float angle);
// The facing of a screen vector (y down); the zero vector faces Right.
CharacterDirection GetDirectionFromVector(const CVector2& vector);

// Registers "CAICharacterAnimationSystem" with the component factory.
void RegisterCharacterAnimationSystemClass(CAIBoot& boot);
