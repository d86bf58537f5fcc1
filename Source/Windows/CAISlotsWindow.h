#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

// Builds a grid of identical slot entities ("Slot1", "Slot2", ...) under its
// own entity from one entity template, for the windows that show rows of
// slots. It does nothing per tick; its window asks it to rebuild.
class CAISlotsWindow : public C_AI
{
public:
    explicit CAISlotsWindow(CEntity& owner) : C_AI(&owner) {}
    explicit CAISlotsWindow(const enXml& element);

    void Tick() override {}

    // Replaces every child of the owner by `count` slots (raised to a full
    // last row with `roundUp`). The old children leave at once, so the new
    // slots take their names and control identifiers in the same tick. A
    // template that cannot be made ends the grid there.
    void BuildSlots(int32_t count, bool roundUp);

    int32_t GetSlotsPerRow() const { return m_iNumSlotsHoriz; }
    const std::vector<hashstring>& GetControlTemplateIDs() const { return m_controlTemplateIDs; }
    const std::string& GetSlotTemplate() const { return m_sSlotTemplate; }

private:
    int32_t                 m_iNumSlotsHoriz      = 1;
    float                   m_fSlotsIntervalHoriz = 10.0f;
    float                   m_fSlotsIntervalVert  = 10.0f;
    float                   m_fSlotsIntervalZ     = 0.0f;
    std::string             m_sSlotTemplate;
    std::vector<hashstring> m_controlTemplateIDs;
};
