#pragma once
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

#include "Source/CharacterAnimation/CAICharacterAnimation.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

// A sub-entity named `name` carrying a columns x rows animation (looped
// unless asked) with all eight facings (and `startEvent` fired by Play when
// given); the caller adds it to a character.
inline CEntity* MakeAnimationEntity(const char* name, int columns, int rows, const char* startEvent = nullptr,
                                    bool looped = true)
{
    static const char* const kDirectionNames[8] = {"Up",   "UpLeft",    "Left",  "DownLeft",
                                                   "Down", "DownRight", "Right", "UpRight"};
    enXml element("AI");
    element.SetIntSubParameter("iNumStepsU", columns);
    element.SetIntSubParameter("iNumStepsV", rows);
    element.SetBoolSubParameter("bLooped", looped);
    enXml* directions = element.AddChild("Directions");
    for (const char* direction : kDirectionNames) {
        directions->AddChild("Direction")->SetStringAttribute("Name", direction);
    }
    if (startEvent) {
        element.AddChild("Events")->SetStringSubParameter("sOnStartEvent", startEvent);
    }
    auto* sub = new CEntity();
    sub->SetName(name);
    sub->SetLifeTimeAI(new CAICharacterAnimation(element));
    return sub;
}

// Gives `character` an animation system over 4 x 2 animations of these
// names (Idle and Walk loop, the others play once), starting at Idle; the
// caller resolves it once the character's other parts are in place.
// The same with the looped animations and the first one named.
inline CAICharacterAnimationSystem* AddAnimationSystem(CEntity& character, std::initializer_list<const char*> names,
                                                       std::initializer_list<const char*> looped,
                                                       const char* initial)
{
    std::string list;
    for (const char* name : names) {
        const bool loops = std::find_if(looped.begin(), looped.end(), [&](const char* l) {
                               return std::string(l) == name;
                           }) != looped.end();
        character.AddChild(MakeAnimationEntity(name, 4, 2, nullptr, loops));
        list += (list.empty() ? "" : ",") + std::string(name);
    }
    enXml system("AI");
    system.SetStringSubParameter("sAnimations", list);
    system.SetStringSubParameter("sInitialAnimation", initial);
    auto* animations = new CAICharacterAnimationSystem(system);
    character.SetLifeTimeAI(animations);
    return animations;
}

inline CAICharacterAnimationSystem* AddAnimationSystem(CEntity& character, std::initializer_list<const char*> names)
{
    return AddAnimationSystem(character, names, {"Idle", "Walk"}, "Idle");
}
