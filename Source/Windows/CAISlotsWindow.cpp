/*
 * Reads a slot grid's layout from its XML element, then builds the grid on demand. BuildSlots
 * drops every child of the owner, creates `count` slots from the template file, names them Slot1,
 * Slot2, … and places them row by row, `m_iNumSlotsHoriz` per row. After each slot it renames the
 * controls found under the template identifiers so that each identifier carries that slot's
 * number.
 */
#include "Source/Windows/CAISlotsWindow.h"

#include "Source/Windows/WindowHelpers.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

CAISlotsWindow::CAISlotsWindow(const enXml& element)
{
    element.GetIntSubParameter(hashstring("iNumSlotsHoriz"), m_iNumSlotsHoriz);
    if (m_iNumSlotsHoriz < 1) {
        // The count per row divides the slot number: a row of one is the
        // least grid that still shows every slot.
        CDebugLog::Instance().LogLevel(1, "Warning: CAISlotsWindow: iNumSlotsHoriz %d is below 1, using 1 (%s).",
                                       m_iNumSlotsHoriz, element.GetFileName().c_str());
        m_iNumSlotsHoriz = 1;
    }
    element.GetFloatSubParameter(hashstring("fSlotsIntervalHoriz"), m_fSlotsIntervalHoriz);
    element.GetFloatSubParameter(hashstring("fSlotsIntervalVert"), m_fSlotsIntervalVert);
    element.GetFloatSubParameter(hashstring("fSlotsIntervalZ"), m_fSlotsIntervalZ);
    if (element.GetStringSubParameter(hashstring("sSlotTemplate"), m_sSlotTemplate)) {
        m_sSlotTemplate = ResolveRelativePath(m_sSlotTemplate, element.GetFileName().str());
    }
    std::string ids;
    if (element.GetStringSubParameter(hashstring("sControlsTemplateIDs"), ids) && !ids.empty()) {
        // Every separator ends a piece, empty ones included, and a last
        // separator adds one more empty identifier.
        std::string piece;
        for (const char c : ids) {
            if (c == ',' || c == ';') {
                m_controlTemplateIDs.emplace_back(piece);
                piece.clear();
            } else {
                piece += c;
            }
        }
        m_controlTemplateIDs.emplace_back(piece);
    }
}

void CAISlotsWindow::BuildSlots(int32_t count, bool roundUp)
{
    CEntity* owner = GetOwner();
    if (!owner) {
        return;
    }
    const int32_t perRow = m_iNumSlotsHoriz;
    // Pads to whole rows: with 4 per row, 10 becomes 10 + (4 - 2) = 12, while 8 and 0 stay as they
    // are.
    if (roundUp && count > 0 && count % perRow != 0) {
        count += perRow - count % perRow;
    }
    // Old slots go first, so a rebuild never mixes grids.
    while (CEntity* child = owner->GetFirstChild()) {
        RemoveEntityNow(child);
    }

    CVector3 p;
    CFrontendManager& frontend = CFrontendManager::Instance();
    for (int32_t i = 1; i <= count; ++i) {
        CEntity* slot = gaEntityManager::Instance().CreateEntityFromFile(m_sSlotTemplate);
        // A failed load ends the build, keeping the slots made so far and skipping the visibility
        // update at the end.
        if (!slot) {
            return;
        }
        // The new entity is moved from whatever parent it was created under to the owner.
        if (CEntity* parent = slot->GetParent()) {
            parent->RemoveChild(slot);
        }
        owner->AddChild(slot);
        slot->SetName("Slot" + std::to_string(i));
        CMatrix& m = slot->Matrix();
        m.m[3][0]  = p.x;
        m.m[3][1]  = p.y;
        m.m[3][2]  = p.z;
        slot->UpdateGlobalMatrix(true);

        // After the last slot of a row, x goes back to 0 and y steps down one row.
        if (i % perRow == 0) {
            p.x = 0.0f;
            p.y += m_fSlotsIntervalVert;
        } else {
            p.x += m_fSlotsIntervalHoriz;
        }
        // z grows by i intervals each time, so slots 1, 2, 3 and 4 sit at 0, 1, 3 and 6 intervals.
        p.z += float(i) * m_fSlotsIntervalZ;

        // Empty identifiers are skipped; a control found under "Buy" becomes "Buy3" for slot 3.
        for (const hashstring& id : m_controlTemplateIDs) {
            if (id.empty()) {
                continue;
            }
            if (CAIFrontendControl* control = frontend.FindControl(id, false)) {
                control->SetID(hashstring(id.str() + std::to_string(i)), true);
            }
        }
    }
    owner->UpdateGlobalVisibility();
}
