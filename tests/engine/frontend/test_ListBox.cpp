/*
 * Checks CAIListBox on a list box built by hand: an owner entity with a Cursor child, rows made
 * from an entity template file and placed by row height and column offset. Clicks inside the
 * rectangle pick a row and move the cursor, and rows can be removed or cleared. Every test calls
 * Make, which needs the constructor's temporary program folder holding Dialogs\Cell.xml. Click
 * drives the broker's mouse parameters and the replayed input around one Tick. The log counts
 * check the warnings given for a missing template or missing columns.
 */
#include <gtest/gtest.h>

#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CAIListBox.h"
#include "engine/components/CAIPosition.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/engine/frontend/EntityFileFixture.h"
#include "tests/engine/frontend/FrontendTestWorld.h"
#include "tests/support/CTempFolder.h"

// A list box at (100, 50) on a dialog file in the program folder's
// "Dialogs": two columns, rows 20 apart, the rectangle from (0, 50) to
// (200, 150) relative to the owner, so its top is at y 100.
class ListBox : public FrontendWorld
{
protected:
    ListBox()
    {
        // Points the program folder at the temporary folder, so GetModuleDirectory below resolves
        // inside it; the destructor undoes this.
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        // Writing an empty file under Dialogs makes that folder exist before the template is
        // written into it.
        m_folder.WriteFile("Dialogs/placeholder", "");
        // The template every row cell is made from; Make names it Cell.xml by default.
        EXPECT_TRUE(WriteLabelEntityFile(GetModuleDirectory() + "Dialogs\\Cell.xml", "Cell"));
    }
    // Restores the folders so later tests do not see this temporary one.
    ~ListBox() override { CPlatformFolders::ResetTestFolders(); }

    // Builds the element, the owner at (100, 50) with its Cursor child, and the list box appended
    // to the owner; height and template go into the element as given, and columns sets how many
    // Column children get an offset.
    CAIListBox* Make(const char* height = "20", const char* templateName = "Cell.xml", int columns = 2)
    {
        // Corners are relative to the owner: with the owner at (100, 50) the list spans x 100..300
        // and y 100..200 on the screen, as the click cases expect.
        std::unique_ptr<enXml> element = MakeElement({{"p3LeftUpCorner", "0,50,0"},
                                                      {"p3RightDownCorner", "200,150,0"},
                                                      {"fTextHeight", height},
                                                      {"sTextTemplateXml", templateName}});
        // The name shows up in the warnings as "Xml: Options."
        element->SetStringAttribute(hashstring("Name"), "Options");
        // Puts the element in the same Dialogs folder as Cell.xml.
        element->SetFileName(hashstring_filename(GetModuleDirectory() + "Dialogs\\Options.xml"));
        enXml* list = element->AddChild(hashstring("Columns"));
        // Column i sits at x 10 + 100 i, y 3 within a row: column 0 at 10, column 1 at 110.
        for (int i = 0; i < columns; ++i) {
            list->AddChild(hashstring("Column"))
                ->SetStringSubParameter(hashstring("p3Offset"), std::to_string(10 + 100 * i) + ",3,0");
        }
        // A fresh owner on each call; the fixture keeps only the latest one.
        owner = new CEntity();
        owner->SetName("List");
        owner->Matrix().m[3][0] = 100.0f;
        owner->Matrix().m[3][1] = 50.0f;
        cursor = new CEntity();
        cursor->SetName("Cursor");
        owner->AddChild(cursor);
        // Global matrices and visibility are brought up to date before the list box is made.
        owner->UpdateGlobalMatrix(true);
        owner->UpdateGlobalVisibility();
        CAIListBox* box = new CAIListBox(*element);
        owner->AppendSuffixAI(box);
        return box;
    }

    // A click of the left button at (x, y), then the list box's tick.
    void Click(CAIListBox* box, float x, float y)
    {
        // The list box reads the mouse from the broker, and a hidden mouse does not click, as
        // HiddenCursorOrOwnerStopsSelection checks.
        CBroker& broker = CBroker::Instance();
        broker.SetBoolSubParameter("Mouse\\bVisible", true);
        broker.SetFloatSubParameter("Mouse\\fXPosition", x);
        broker.SetFloatSubParameter("Mouse\\fYPosition", y);
        // The press is polled before Tick and released after it, so every Click is a fresh press.
        m_input.Replay().MouseButton(0, true);
        m_input.Devices().Poll();
        box->Tick();
        m_input.Replay().MouseButton(0, false);
        m_input.Devices().Poll();
    }

    // The cursor's local y under the owner: 50 + 20 per selected row with the default height.
    float CursorY() const { return cursor->GetMatrix().m[3][1]; }

    CTempFolder m_folder;
    CEntity*    owner = nullptr;
    CEntity*    cursor = nullptr;
};

TEST_F(ListBox, RowsAreMadeFromTheTemplateUnderTheOwner)
{
    CAIListBox* box = Make();
    // AddRow returns the new row's index.
    EXPECT_EQ(box->AddRow(), 0);
    EXPECT_EQ(box->AddRow(), 1);
    // Row 1, column 1: x is the column offset 110, and y is 1 * 20 + 3 = 23, both local to the
    // owner.
    CEntity* cell = box->GetCell(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetParent(), owner);
    EXPECT_FLOAT_EQ(cell->GetMatrix().m[3][0], 110.0f);
    EXPECT_FLOAT_EQ(cell->GetMatrix().m[3][1], 23.0f);
    ASSERT_EQ(cell->GetSuffixAIs().size(), 1u);
    // The cell carries one CAIPosition whose y matches its matrix.
    const CAIPosition* position = dynamic_cast<const CAIPosition*>(cell->GetSuffixAIs()[0]);
    ASSERT_NE(position, nullptr);
    EXPECT_FLOAT_EQ(position->GetPosition().y, 23.0f);
    box->SetCellText(1, 1, "Ada");
    // Column 2 and row 2 are out of range: the text is dropped without a warning.
    box->SetCellText(1, 2, "ignored");
    box->SetCellText(2, 0, "ignored");
    EXPECT_EQ(cell->GetText(), "Ada");
    EXPECT_EQ(m_log.Count("Warning. List box"), 0);
}

TEST_F(ListBox, ClickSelectsTheRowUnderTheMouse)
{
    CAIListBox* box = Make();
    for (int i = 0; i < 4; ++i) {
        box->AddRow();
    }
    // Rows start at the rectangle's top, y 100, and are 20 high: y 159.9 gives (159.9 - 100) / 20
    // = 2.995, row 2, while y 160 gives row 3; x 301 lies past the right edge at 100 + 200 = 300.
    const struct { float x, y; int32_t row; } cases[] = {
        {150, 159.9f, 2}, {150, 160.0f, 3}, {150, 100.0f, 0}, {150, 99.0f, 0},   // above: ignored
        {301, 130.0f, 0},                                                     // right of it: ignored
        {300, 190.0f, 3},   // inside, where a fifth row would be: the last row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Resetting to row 0 first makes an ignored click show up as row 0.
        box->SetSelectedRow(0);
        Click(box, c.x, c.y);
        EXPECT_EQ(box->GetSelectedRow(), c.row);
        // The cursor follows the selection: row 3 puts it at 50 + 60 = 110.
        EXPECT_FLOAT_EQ(CursorY(), 50.0f + 20.0f * static_cast<float>(c.row));
    }
    // Removing from the end leaves rows 0 and 1.
    box->RemoveRow(3);
    box->RemoveRow(2);
    Click(box, 150, 190);   // two rows left: the rectangle below them selects the last
    EXPECT_EQ(box->GetSelectedRow(), 1);
}

TEST_F(ListBox, HiddenCursorOrOwnerStopsSelection)
{
    CAIListBox* box = Make();
    box->AddRow();
    box->AddRow();
    // With the cursor hidden, a click on row 1 (y 125) selects nothing.
    box->HideCursor();
    Click(box, 150, 125);
    EXPECT_EQ(box->GetSelectedRow(), 0);
    // The cursor is shown again, but the mouse is hidden next.
    cursor->SetVisible(true);
    cursor->UpdateGlobalVisibility();
    CBroker::Instance().SetBoolSubParameter("Mouse\\bVisible", false);
    m_input.Replay().MouseButton(0, true);
    m_input.Devices().Poll();
    box->Tick();
    EXPECT_EQ(box->GetSelectedRow(), 0);   // a hidden mouse does not click
    m_input.Replay().MouseButton(0, false);
    m_input.Devices().Poll();
    // Both visible: y 125 gives (125 - 100) / 20 = 1.25, row 1.
    Click(box, 150, 125);
    EXPECT_EQ(box->GetSelectedRow(), 1);
}

TEST_F(ListBox, RemovingARowLeavesTheOthersInPlace)
{
    CAIListBox* box = Make();
    for (int i = 0; i < 3; ++i) {
        box->AddRow();
    }
    CEntity* middle = box->GetCell(1, 0);
    CEntity* last = box->GetCell(2, 0);
    box->SetSelectedRow(2);
    // Removing row 1 kills its entity, shifts the later rows down one index and moves the
    // selection from 2 to 1 with them.
    box->RemoveRow(1);
    EXPECT_TRUE(middle->IsKilled());
    EXPECT_EQ(box->GetRowCount(), 2);
    // Index 1 now names the former row 2's cell, which keeps y 2 * 20 + 3 = 43.
    EXPECT_EQ(box->GetCell(1, 0), last);
    EXPECT_FLOAT_EQ(last->GetMatrix().m[3][1], 43.0f);   // not laid out again
    EXPECT_EQ(box->GetSelectedRow(), 1);
    box->SetCellText(1, 0, "moved up");
    EXPECT_EQ(last->GetText(), "moved up");
    Click(box, 150, 125);   // the former row 1's place
    EXPECT_EQ(box->GetSelectedRow(), 1);
    // Indexes out of range, past the end or negative, remove nothing.
    box->RemoveRow(5);
    box->RemoveRow(-1);
    EXPECT_EQ(box->GetRowCount(), 2);
}

TEST_F(ListBox, SelectionLimitsAndAnEmptyList)
{
    CAIListBox* box = Make("0");
    // Row 0 is accepted on an empty list and puts the cursor at 50.
    box->SetSelectedRow(0);
    EXPECT_EQ(box->GetSelectedRow(), 0);
    EXPECT_FLOAT_EQ(CursorY(), 50.0f);
    // Rows -1 and 1 are refused, leaving 0.
    box->SetSelectedRow(-1);
    box->SetSelectedRow(1);
    EXPECT_EQ(box->GetSelectedRow(), 0);
    Click(box, 150, 125);   // no rows: nothing to select
    EXPECT_EQ(box->GetSelectedRow(), 0);
    box->AddRow();
    box->AddRow();
    box->SetSelectedRow(1);
    EXPECT_FLOAT_EQ(CursorY(), 51.0f);   // a height of 0 becomes 1
    // With the height 1, row 1's cells sit at 1 * 1 + 3 = 4.
    EXPECT_FLOAT_EQ(box->GetCell(1, 0)->GetMatrix().m[3][1], 4.0f);
    // Clear drops every row.
    box->Clear();
    EXPECT_EQ(box->GetRowCount(), 0);
}

TEST_F(ListBox, WarnsAboutAMissingTemplateOrColumns)
{
    // An empty template name and no columns each log one warning when the list box is made.
    CAIListBox* box = Make("20", "", 0);
    EXPECT_EQ(m_log.Count("Warning. List box does not contain valid text template xml. Text will not be displayed. "
                          "Xml: Options."),
              1);
    EXPECT_EQ(m_log.Count("Warning. List box does not contain columns. Xml: Options."), 1);
    // A row is still counted, but there is no cell to return.
    EXPECT_EQ(box->AddRow(), 0);
    EXPECT_EQ(box->GetCell(0, 0), nullptr);
    // A template file that does not exist: the row exists without cells.
    CAIListBox* missing = Make("20", "Missing.xml", 1);
    missing->AddRow();
    EXPECT_EQ(missing->GetCell(0, 0), nullptr);
    EXPECT_EQ(missing->GetRowCount(), 1);
}

TEST_F(ListBox, DeletingTheListBoxKillsItsCells)
{
    CAIListBox* box = Make();
    box->AddRow();
    // Column 1 of row 0.
    CEntity* cell = box->GetCell(0, 1);
    // A cell elsewhere in the tree is killed with the list box, so the
    // entity manager deletes it.
    CEntity* other = new CEntity();
    owner->RemoveChild(cell);
    other->AddChild(cell);
    owner->Kill();
    // The test expects the moved cell gone from other after two manager updates.
    enEntityManager::Instance().Update();
    enEntityManager::Instance().Update();
    EXPECT_EQ(other->GetFirstChild(), nullptr);
}
