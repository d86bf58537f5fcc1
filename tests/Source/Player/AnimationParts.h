#pragma once
#include <memory>

#include "Source/CharacterAnimation/CAICharacterAnimation.h"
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
