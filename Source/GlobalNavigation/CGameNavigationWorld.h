#pragma once
#include "Source/GlobalNavigation/CGlobalNavigationManager.h"

// The running game as trips see it: portal objects are the interactive
// objects registered under their IDs, and tags are the scenario topic's.
class CGameNavigationWorld : public CNavigationWorld
{
public:
    // The process's one instance; the start-up hands it to the navigation.
    static CGameNavigationWorld& Instance();

    // Unusable: disabled, without an owner, or the owner hidden by its own
    // flag. The flag it inherits is not asked: the level hides every object
    // off the screen that way, and a far ferry must still carry the hero.
    eObjectState GetObjectState(const hashstring& objectID) const override;
    // The object's own walk (not a global one); false when it has none.
    bool WalkHeroToObject(const hashstring& objectID) override;
    // The topic's tag or object position (silent when unknown).
    bool GetTagPosition(const hashstring& tag, CVector2& out) const override;
};
