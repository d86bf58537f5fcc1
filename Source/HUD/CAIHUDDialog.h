#pragma once
#include <cstdint>
#include <string>

#include "Source/Windows/LiveWindowInstance.h"
#include "engine/frontend/CAIDialog.h"

// The in-game heads-up display. Every 20th tick it shows, hides and
// enables its controls after the tools, abilities, recipes and items the
// player has; every 5th tick (20th while the hero walks) it publishes the
// location under the hero: its name, torch, map and darkness colour; every
// tick it raises the bars' blink flags and turns a press of a window or tool
// button into the window or the tool's help page. The one created last is
// the instance.
class CAIHUDDialog : public CAIDialog, public tmLiveWindowInstance<CAIHUDDialog>
{
public:
    // Controls shown and hidden by their ids; the HUD skips a missing one
    // quietly.
    static constexpr const char* kArrowsCountID  = "HUD\\iNumArrows";
    static constexpr const char* kArrowsIconID   = "HUD\\ArrowsIcon";
    static constexpr const char* kMagicPanelID   = "HUD\\MagicPanel";
    static constexpr const char* kGlowProgressID = "HUD\\Glow\\Progress";
    static constexpr const char* kGlowIconID     = "HUD\\GlowIcon";

    explicit CAIHUDDialog(CEntity& owner);
    // "fEnergyBarBlinkThreshold", "fGlowBarBlinkThreshold" (20 when absent).
    explicit CAIHUDDialog(const enXml& element);
    ~CAIHUDDialog() override;

    void Tick() override;
    // A tool button's tooltip: the name of the tool's current level (the
    // tool's own name without a level); empty for other controls.
    std::string GetToolTipText(const hashstring& controlID) const override;

    // GetInstance: the live heads-up display, or null.
    // The darkness of the location under the hero (ARGB), which the
    // darkness cover shades the level with; opaque black at start.
    static uint32_t GetDarknessColor() { return s_dwDarknessColor; }

    float GetEnergyBlinkThreshold() const { return m_fEnergyBlinkThreshold; }
    float GetGlowBlinkThreshold() const { return m_fGlowBlinkThreshold; }

private:
    void RefreshAbilities();
    void UpdateLocation();
    void UpdateBlinkFlags();
    void HandleButtons();

    float m_fEnergyBlinkThreshold = 20.0f;
    float m_fGlowBlinkThreshold = 20.0f;

    static uint32_t      s_dwDarknessColor;
};
