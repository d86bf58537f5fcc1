#pragma once
#include <string>

#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/LiveWindowInstance.h"

class CEntity;
class enXml;

// The collection on screen: one control per collection item, named
// "Collection\" + the item's identifier, enabled once the hero has found the
// item (the collection manager's got flags) and in its disabled look before.
// The new-collection-item pop-up flies the found item to its control here.
//
// At most one lives: its entity is "Collection Window" of the entity index.
class CAICollectionWindow : public CAIWindow, public tmLiveWindowInstance<CAICollectionWindow>
{
public:
    explicit CAICollectionWindow(CEntity& owner);
    // The window keys, then "bAutoShow".
    explicit CAICollectionWindow(const enXml& element);

    // Makes the entity "Collection Window" and returns the live window
    // afterwards (null when it brought none).
    static CAICollectionWindow* CreateInstance();

    void        Tick() override;
    std::string GetToolTipText(const hashstring& controlID) const override;
    void        UpdateContents() override;
    void        OnShow() override;

    bool IsAutoShow() const { return m_bAutoShow; }

private:
    // Enables the found items' controls and disables the others.
    static void EnableItemControls();

    bool m_bAutoShow = false;
};
