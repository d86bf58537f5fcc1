#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Windows/CAIMapFunctionality.h"
#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/LiveWindowInstance.h"

class CEntity;
class enXml;

// The whole land in a game window: the clouds over what the hero has not
// explored, the scenario objects' icons, the markers (whose controls give
// the inhabitants' names as tooltips), the location names and, while the
// fifth magic picks its target, the teleport buttons ("Teleports Layer",
// each control "Map\" + the object it leads to). Its map state lives under
// "Game\FullMap".
//
// At most one lives: the entity "Map Window" of the game scene, identifier
// "Windows\Map".
class CAIMapWindow : public CAIWindow, public CAIMapFunctionality, public tmLiveWindowInstance<CAIMapWindow>
{
public:
    // Children looked up by name; the map does without them quietly.
    static constexpr const char* kLocationsNames = "Locations Names";
    static constexpr const char* kTeleportsLayer = "Teleports Layer";

    explicit CAIMapWindow(CEntity& owner);
    // The window keys, the map keys, then "dwLocationsNamesAlpha" (hex).
    explicit CAIMapWindow(const enXml& element);
    ~CAIMapWindow() override;

    // The live window, or null.
    static CAIMapWindow* GetLiveInstance() { return GetInstance(); }

    // Runs while hidden too: the hero's marker and the uncovering go on.
    void Tick() override;
    bool SetActive(bool on) override { return CAIWindow::SetActive(on); }
    // A marker control's inhabitant name; empty for anything else.
    std::string GetToolTipText(const hashstring& controlID) const override;

    // Rebuilds the icons, makes the hero blink and sets the teleport mode
    // from "Game\FullMap\bTeleportsModeActive". Neither this nor OnHide runs
    // the window base's own (position, pause, self-destruction).
    void OnShow() override;
    void OnHide() override;

    void SetTeleportsMode(bool on);
    // A press of a listed teleport button: the target to the broker and
    // "MSG_START_MAGIC_5(true)" to all.
    void HandleTeleportClick();

    uint32_t                       GetLocationsNamesAlpha() const { return m_dwLocationsNamesAlpha; }
    const std::vector<hashstring>& GetTeleportButtons() const { return m_teleportButtons; }

    // Every occurrence of `what` taken out of `text`.
    static std::string RemoveAll(std::string text, const std::string& what);

private:
    uint32_t                m_dwLocationsNamesAlpha = 0xFF;
    std::vector<hashstring> m_teleportButtons;
};
