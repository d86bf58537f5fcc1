#pragma once
#include <cstdint>
#include <string>

#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/LiveWindowInstance.h"

class CEntity;
class enXml;

// The pop-ups that name and describe a new trophy, tool, ability or
// collection item while the bonus presentation holds its flying image.
// None opens from its setter: with "bAutoShow" in its data a pop-up opens
// itself on its first tick after being filled (never in story mode). Until
// the player answers it, it holds every other window back (AwaitsAnswer). While
// it fades out and once hidden it raises its kind's moving flag
// ("View\...\bMoving...2Slot"), which tells the presentation to fly the
// image on; the presentation clears the flag.
//
// Each is the one live instance of its class and its own factory: its
// entity ("NewTrophy Window", "NewTool Window", "NewAbility Window",
// "NewCollectionItem Window") is made by name.

// A trophy level or a collection item: closing the pop-up writes where the
// thing's control lies in the trophy room (or the collection window), which
// it makes when none lives; that window's opening closes the pop-up.
template <class tWindow>
class tmNewPlacedBonusWindow : public CAIWindow, public tmLiveWindowInstance<tWindow>
{
public:
    const std::string& GetShownID() const { return m_sItem; }
    bool               IsAutoShow() const { return m_bAutoShow; }

    void Tick() override;
    void OnShow() override;
    void OnHide() override;
    bool AwaitsAnswer() const override { return !m_bAnswered && (GetState() == FadingIn || GetState() == Shown); }

protected:
    explicit tmNewPlacedBonusWindow(CEntity& owner);
    explicit tmNewPlacedBonusWindow(const enXml& element);

    // The target control's place as the flight's end, in the pair of broker
    // floats at `xPath`, `yPath`.
    template <class tTarget>
    bool StoreFlightTarget(const hashstring& buttonID, const char* failedLine, const std::string& controlPrefix,
                           const char* xPath, const char* yPath);

    std::string m_sItem;

private:
    bool m_bAutoShow = false;
    bool m_bAnswered = false;   // its Close was pressed: the target window may close it
};

// A tool or an ability: it opens itself once per instance, and its help
// button shows the thing's page of the help in the entity "HelpPage Dialog".
// The help opens also when a talk line has come on behind the pop-up (the
// story waits for the pop-up's answer), and the talk waits on while the
// help is up.
template <class tWindow>
class tmNewHelpedBonusWindow : public CAIWindow, public tmLiveWindowInstance<tWindow>
{
public:
    const std::string& GetShownID() const { return m_sShownID; }
    bool               IsAutoShow() const { return m_bAutoShow; }
    int32_t            GetHelpPage() const { return m_iHelpPage; }
    int32_t            GetHelpDialogEntity() const { return m_iHelpDialogEntity; }

    void Tick() override;
    bool OnMessage(const hashstring& buttonID) override;
    void OnShow() override;
    void OnHide() override;
    // Also while its help is up: the help's Ok answers it.
    bool AwaitsAnswer() const override { return GetState() == FadingIn || GetState() == Shown || IsHelpOpen(); }

protected:
    explicit tmNewHelpedBonusWindow(CEntity& owner);
    explicit tmNewHelpedBonusWindow(const enXml& element);

    // Shows the help button only for a page to show.
    void ShowHelpButton() const;

    std::string m_sShownID;   // what the setter was last given
    int32_t     m_iHelpPage = 0;

private:
    bool IsHelpOpen() const;

    bool    m_bAutoShow         = false;
    int32_t m_iHelpDialogEntity = -1;
};

class CAINewTrophyWindow : public tmNewPlacedBonusWindow<CAINewTrophyWindow>
{
public:
    explicit CAINewTrophyWindow(CEntity& owner);
    explicit CAINewTrophyWindow(const enXml& element);

    static CAINewTrophyWindow* CreateInstance();

    // The trophy's kind line for the level, its name and its hint.
    void SetTrophy(const std::string& id, int32_t level);
    bool OnMessage(const hashstring& buttonID) override;

    int32_t GetShownLevel() const { return m_iLevel; }

private:
    int32_t m_iLevel = 0;
};

class CAINewCollectionItemWindow : public tmNewPlacedBonusWindow<CAINewCollectionItemWindow>
{
public:
    explicit CAINewCollectionItemWindow(CEntity& owner);
    explicit CAINewCollectionItemWindow(const enXml& element);

    static CAINewCollectionItemWindow* CreateInstance();

    // The item's name: its identifier is its localisation key.
    void SetItem(const std::string& id);
    bool OnMessage(const hashstring& buttonID) override;
};

class CAINewToolWindow : public tmNewHelpedBonusWindow<CAINewToolWindow>
{
public:
    explicit CAINewToolWindow(CEntity& owner);
    explicit CAINewToolWindow(const enXml& element);

    static CAINewToolWindow* CreateInstance();

    // The name from the identifier; the description and the help page from
    // the catalogue, kept as they were for a tool it does not know.
    void SetTool(const std::string& id);
};

class CAINewAbilityWindow : public tmNewHelpedBonusWindow<CAINewAbilityWindow>
{
public:
    explicit CAINewAbilityWindow(CEntity& owner);
    explicit CAINewAbilityWindow(const enXml& element);

    static CAINewAbilityWindow* CreateInstance();

    // Name, description and help page from the catalogue, kept as they were
    // for an ability it does not know.
    void SetAbility(const std::string& id);
};
