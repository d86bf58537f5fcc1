/*
 * Builds and drives a text table under the owner entity. The constructor reads the rectangle, row
 * height, column offsets and template file. AddRow makes one cell entity per column from the
 * template and parents it to the owner, and RemoveRow kills a row's cells. SetSelectedRow moves
 * the child named Cursor to a row. Tick turns a press inside the rectangle into a row selection.
 * Row geometry is always the corner or column offset plus index times m_fTextHeight in y.
 */
#include "engine/frontend/CAIListBox.h"

#include <cctype>

#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/entity/enEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/components/CAIPosition.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// A letter and a colon in front, as in "C:", marks a path kept as written; any other path is
// resolved against the declaring XML file.
bool HasDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// True only when the broker already has a Mouse node, it reports bVisible true and both
// coordinates are present; on failure x may already be written.
bool ReadMouse(float& x, float& y)
{
    const enXml* mouse = CBroker::Instance().FindNodeNoCreate("Mouse");
    static const hashstring s_visible("bVisible"), s_x("fXPosition"), s_y("fYPosition");
    bool visible = false;
    return mouse && mouse->GetBoolSubParameter(s_visible, visible) && visible &&
           mouse->GetFloatSubParameter(s_x, x) && mouse->GetFloatSubParameter(s_y, y);
}

}  // namespace

CAIListBox::CAIListBox(CEntity& owner) : CAIFrontendControl(owner) {}

CAIListBox::CAIListBox(const enXml& element) : CAIFrontendControl(element)
{
    static const hashstring s_leftUp("p3LeftUpCorner"), s_rightDown("p3RightDownCorner"),
        s_height("fTextHeight"), s_columns("Columns"), s_offset("p3Offset"), s_template("sTextTemplateXml");
    element.GetVector3SubParameter(s_leftUp, m_p3LeftUpCorner);
    element.GetVector3SubParameter(s_rightDown, m_p3RightDownCorner);
    element.GetFloatSubParameter(s_height, m_fTextHeight);
    // Rows must lie apart, or a click could not tell them from each other.
    if (!(m_fTextHeight >= kFloatEpsilon)) {
        // The negated test also sends NaN to the fallback, along with 0 and negative heights.
        m_fTextHeight = 1.0f;
    }
    if (const enXml* columns = element.FindChild(s_columns)) {
        for (const enXml* column = columns->GetFirstChild(); column; column = column->GetNext()) {
            CVector3 offset;
            // A column without p3Offset keeps a default-constructed offset.
            column->GetVector3SubParameter(s_offset, offset);
            m_columns.push_back(offset);
        }
    }
    std::string templateName;
    element.GetStringSubParameter(s_template, templateName);
    if (!templateName.empty()) {
        m_sTextTemplateXml =
            HasDrive(templateName) ? templateName : ResolveRelativePath(templateName, element.GetFileName().str());
    }
    // Both warnings name the root of the declaring XML; the list box still works, with null cells
    // or with rows that have no cells.
    const std::string rootName = element.GetRootName();
    if (m_sTextTemplateXml.empty()) {
        CDebugLog::Instance().LogLevel(
            2, "Warning. List box does not contain valid text template xml. Text will not be displayed. Xml: %s.",
            rootName.c_str());
    }
    if (m_columns.empty()) {
        CDebugLog::Instance().LogLevel(2, "Warning. List box does not contain columns. Xml: %s.", rootName.c_str());
    }
}

CAIListBox::~CAIListBox()
{
    // While the entity manager itself goes, the cells go with the owner's
    // subtree; asking the manager then would make a new one.
    if (enEntityManager::HasInstance()) {
        Clear();
    }
}

CEntity* CAIListBox::GetCell(int32_t row, int32_t column) const
{
    // An out-of-range row or column gives null instead of indexing past the vectors.
    if (row < 0 || row >= GetRowCount() || column < 0 || static_cast<size_t>(column) >= m_rows[row].size()) {
        return nullptr;
    }
    return m_rows[row][column];
}

int32_t CAIListBox::AddRow()
{
    // The old count is the new row's index and so also fixes its y offset.
    const int32_t index = GetRowCount();
    m_rows.emplace_back();
    std::vector<CEntity*>& row = m_rows.back();
    CEntity* owner = GetOwner();
    for (const CVector3& column : m_columns) {
        CEntity* cell = nullptr;
        // Without a template or an owner the cell stays null but is still stored, so later columns
        // keep their indices.
        if (!m_sTextTemplateXml.empty() && owner) {
            cell = enEntityManager::Instance().CreateEntityFromFile(m_sTextTemplateXml);
        }
        if (cell) {
            // Example: a column offset y of 10, row 3 and text height 20 give y = 70.
            const CVector3 point(column.x, column.y + static_cast<float>(index) * m_fTextHeight, column.z);
            // The position component holds the cell there on later ticks; writing the local
            // translation as well places it before its first tick.
            CAIPosition* position = new CAIPosition(*cell);
            position->SetPosition(point);
            cell->AddSuffixAI(position);
            CMatrix& local = cell->Matrix();
            local.m[3][0] = point.x;
            local.m[3][1] = point.y;
            local.m[3][2] = point.z;
            // Detached from any parent it got on creation, so it ends up only under the list box
            // entity.
            if (CEntity* parent = cell->GetParent()) {
                parent->RemoveChild(cell);
            }
            owner->AddChild(cell);
        }
        row.push_back(cell);
    }
    return index;
}

void CAIListBox::RemoveRow(int32_t index)
{
    if (index < 0 || index >= GetRowCount()) {
        return;
    }
    for (CEntity* cell : m_rows[index]) {
        if (cell) {
            cell->Kill();
        }
    }
    m_rows.erase(m_rows.begin() + index);
    // The selection is pulled back to the last row only while rows remain; after the last row
    // goes, it keeps its old index.
    if (!m_rows.empty() && m_iSelectedRow >= GetRowCount()) {
        SetSelectedRow(GetRowCount() - 1);
    }
}

void CAIListBox::Clear()
{
    // Always removes row 0, since RemoveRow moves the later rows down an index.
    while (!m_rows.empty()) {
        RemoveRow(0);
    }
}

void CAIListBox::SetCellText(int32_t row, int32_t column, const std::string& text)
{
    if (CEntity* cell = GetCell(row, column)) {
        cell->SetText(text);
    }
}

void CAIListBox::SetSelectedRow(int32_t index)
{
    // Row 0 is accepted even with no rows, so the cursor can return to the top of an empty list;
    // other out-of-range indices are ignored.
    if (index != 0 && (index < 0 || index >= GetRowCount())) {
        return;
    }
    m_iSelectedRow = index;
    // The cursor is looked up by name on each call; without one only the index changes.
    CEntity* cursor = GetOwner() ? GetOwner()->GetChildByName("Cursor") : nullptr;
    if (cursor) {
        CMatrix& local = cursor->Matrix();
        local.m[3][0] = m_p3LeftUpCorner.x;
        local.m[3][1] = m_p3LeftUpCorner.y + static_cast<float>(index) * m_fTextHeight;
        local.m[3][2] = m_p3LeftUpCorner.z;
    }
}

void CAIListBox::HideCursor()
{
    SetCursorVisible(false);
}

void CAIListBox::SetCursorVisible(bool visible)
{
    CEntity* cursor = GetOwner() ? GetOwner()->GetChildByName("Cursor") : nullptr;
    if (cursor) {
        cursor->SetVisible(visible);
        cursor->UpdateGlobalVisibility();
    }
}

void CAIListBox::Tick()
{
    CEntity* owner = GetOwner();
    if (!owner || !owner->IsVisibleGlobal() || m_rows.empty()) {
        return;
    }
    const CEntity* cursor = owner->GetChildByName("Cursor");
    if (!cursor || !cursor->IsVisible() || !IsPointerPressed()) {
        return;
    }
    float x = 0.0f, y = 0.0f;
    if (!ReadMouse(x, y)) {
        return;
    }
    // Only the translation of the owner's global matrix is used, so the rectangle moves with the
    // list box but is not rotated or scaled.
    const CVector3 g = GetTranslation(owner->GetGlobalMatrix());
    const float left = m_p3LeftUpCorner.x + g.x, top = m_p3LeftUpCorner.y + g.y;
    const float right = m_p3RightDownCorner.x + g.x, bottom = m_p3RightDownCorner.y + g.y;
    if (!(left <= x && x <= right && top <= y && y <= bottom)) {
        return;
    }
    const float rowPosition = (y - top) / m_fTextHeight;
    // A rectangle taller than the rows selects the last row below them.
    const int32_t count = GetRowCount();
    // Example: top 100, height 20 and y 145 give 2.25, so row 2; with only 2 rows it becomes row
    // 1.
    const int32_t row = rowPosition >= static_cast<float>(count) ? count - 1 : static_cast<int32_t>(rowPosition);
    SetSelectedRow(row);
}
