#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/frontend/CAIFrontendControl.h"

// A table of text: rows of cells, one per column, each cell an entity made
// from a text-template entity file and placed under the list box's entity.
// The child "Cursor" marks the selected row; a click inside the list box's
// rectangle selects the row under the mouse. Frontend coordinates: y grows
// downwards and row n lies n row heights below row 0.
//
// Removing a row kills its cells and moves the later rows up an index but
// not on the screen: the list is not laid out again.
class CAIListBox : public CAIFrontendControl
{
public:
    explicit CAIListBox(CEntity& owner);
    explicit CAIListBox(const enXml& element);
    ~CAIListBox() override;

    void Tick() override;

    int32_t AddRow();
    void    RemoveRow(int32_t index);
    void    Clear();
    void    SetCellText(int32_t row, int32_t column, const std::string& text);
    void    SetSelectedRow(int32_t index);
    void    HideCursor();
    void    SetCursorVisible(bool visible);

    int32_t GetSelectedRow() const { return m_iSelectedRow; }
    int32_t GetRowCount() const { return static_cast<int32_t>(m_rows.size()); }
    // The cell's entity, or null (no such cell, or its entity was not made).
    CEntity* GetCell(int32_t row, int32_t column) const;

private:
    CVector3                           m_p3LeftUpCorner;
    CVector3                           m_p3RightDownCorner;
    float                              m_fTextHeight = 1.0f;
    std::vector<CVector3>              m_columns;
    std::string                        m_sTextTemplateXml;
    std::vector<std::vector<CEntity*>> m_rows;
    int32_t                            m_iSelectedRow = 0;
};
