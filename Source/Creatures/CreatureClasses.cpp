/*
 * Registers eight creature AI classes with the boot object, each under its class name as a string
 * and paired with the creators that MakeCreators builds for that type, so the boot object can make
 * that creature from the name.
 */
#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/Creatures/CAIBoar.h"
#include "Source/Creatures/CAICrab.h"
#include "Source/Creatures/CAICrocodile.h"
#include "Source/Creatures/CAIFirefly.h"
#include "Source/Creatures/CAIQuail.h"
#include "Source/Creatures/CAISnake.h"
#include "engine/entity/CAIBoot.h"

void RegisterCreatureClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIBoar", CAIBoot::MakeCreators<CAIBoar>());
    boot.RegisterAIClass("CAICrocodile", CAIBoot::MakeCreators<CAICrocodile>());
    boot.RegisterAIClass("CAIGhost", CAIBoot::MakeCreators<CAIGhost>());
    boot.RegisterAIClass("CAIQuail", CAIBoot::MakeCreators<CAIQuail>());
    boot.RegisterAIClass("CAISnake", CAIBoot::MakeCreators<CAISnake>());
    boot.RegisterAIClass("CAIFirefly", CAIBoot::MakeCreators<CAIFirefly>());
    boot.RegisterAIClass("CAIFireflySpot", CAIBoot::MakeCreators<CAIFireflySpot>());
    boot.RegisterAIClass("CAICrab", CAIBoot::MakeCreators<CAICrab>());
}
