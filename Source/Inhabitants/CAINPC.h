#pragma once
#include <cstdint>
#include <string>

#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

// The land's inhabitants. Each has an exclamation value in the broker,
// "View\Exclamations\<name>": "Yellow", "Red", "Green", or empty (nothing to
// say), written by the scenario player.

// The broker path of an inhabitant's exclamation value.
std::string ExclamationPath(const std::string& name);

// An inhabitant the hero talks to: a click walks him there and the arrival
// tells the scenario (the base's contact) and may open a game window. A
// plain talker (no window entity) is clickable only while he has something
// to say, checked every 10th tick.
class CAINPC : public CAIInteractiveObject
{
public:
    static constexpr int32_t kEnableCheckPeriod = 10;

    // Keys after the interactive object's: sIdleMouseCursor,
    // sSpawnWindowEntityName, sSpawnWindowID.
    explicit CAINPC(const enXml& element);
    explicit CAINPC(CEntity& owner);

    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // The idle cursor while he has nothing to say, else the object's.
    void OnHover() override;
    // Opens the window by its identifier, else (not open and not known)
    // makes the window entity by name.
    void Interact() override;

    const std::string& GetExclamationPath() const { return m_sExclamationPath; }

    std::string sIdleMouseCursor;
    std::string sSpawnWindowID;
    std::string sSpawnWindowEntityName;

private:
    void ReadKeys(const enXml& element);
    void BuildExclamationPath();
    bool HasSomethingToSay() const;

    std::string m_sExclamationPath;
    CBrokerPath m_exclamationPath;
    int32_t     m_iTickCounter = 0;   // not saved
};

// Shows the one child of the owner's "Exclamations" entity named after the
// inhabitant's exclamation value ("Neutral" for none), every 5th tick while
// the owner is visible; during a movie the marks go unless forced.
class CAIExclamationsManager : public C_AI
{
public:
    static constexpr int32_t kPeriod = 5;

    // Key: "sBrokerPath", the path of the exclamation value.
    explicit CAIExclamationsManager(const enXml& element);
    explicit CAIExclamationsManager(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    std::string sBrokerPath;

private:
    CBrokerPath m_path;
    int32_t     m_iTickCounter = 0;   // not saved
};

// An inhabitant's marker on the map window: a cursor while hovered, and a
// click sends the hero to the inhabitant (the interactive object registered
// under the marker entity's name) across the locations and closes the map.
// With bDeactivateOnNeutralState it is inactive while the inhabitant has
// nothing to say.
class CAINPCMapMarker : public C_AI
{
public:
    enum eMarkerState : int32_t { MARKER_NORMAL = 0, MARKER_HOVERED = 1, MARKER_INACTIVE = 2 };

    // Keys: "sID" (the inhabitant's name; empty: the marker entity's),
    // "sMouseCursor", "bDeactivateOnNeutralState" (true when missing).
    explicit CAINPCMapMarker(const enXml& element);
    explicit CAINPCMapMarker(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    void OnClick();

    int32_t GetMarkerState() const { return m_eMarkerState; }
    bool    IsHovered() const { return m_bHovered; }

    std::string sID;
    std::string sMouseCursor;
    bool        bDeactivateOnNeutralState = true;

private:
    std::string m_sExclamationPath;
    CBrokerPath m_exclamationPath;
    int32_t     m_iTickCounter = 0;
    int32_t     m_eMarkerState = MARKER_NORMAL;
    bool        m_bHovered = false;
};

// Part of the dialogue screens' character info card: raises
// "Dialog\bShowInfoCard" when made and lowers it when "InfoCard\Proceed" is
// pressed. Only entity data and scripts read the flag.
class CAICharacterInfoCard : public C_AI
{
public:
    explicit CAICharacterInfoCard(const enXml& element);
    explicit CAICharacterInfoCard(CEntity& owner);

    void Tick() override;
    // True when the control was the card's "Proceed" button.
    bool OnButtonPressed(const hashstring& control);
};

// Registers the four inhabitants' components with the component factory.
void RegisterInhabitantComponentClasses(class CAIBoot& boot);
