/*
 * Checks CAIScrollingTextStatic, which splits the lines of its Text children, spawns one row
 * entity per line under its owner as the text scrolls, scales and fades rows near the top and
 * bottom, and can kill its owner when done. The constructor makes a temporary program folder
 * holding Credits\Row.xml, a label template. Make appends the template key, names the element
 * Credits, lists each text as a Line plus one child without a value, and attaches the control to a
 * fresh owner. The tests then drive it by Tick and read GetRows, GetLines and GetAnchor.
 */
#include <gtest/gtest.h>

#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CAIScrollingTextStatic.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/engine/frontend/EntityFileFixture.h"
#include "tests/engine/frontend/FrontendTestWorld.h"
#include "tests/support/CTempFolder.h"

// Credits declared in the program folder's "Credits\Credits.xml", rows made
// from "Credits\Row.xml" (a bare label, 0 high without a font).
class ScrollingText : public FrontendWorld
{
protected:
    ScrollingText()
    {
        // The program folder becomes the temporary one, and a file written under Credits makes
        // that folder exist before Row.xml goes in.
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        m_folder.WriteFile("Credits/placeholder", "");
        EXPECT_TRUE(WriteLabelEntityFile(GetModuleDirectory() + "Credits\\Row.xml", "Row"));
    }
    // Restores the folders for later tests.
    ~ScrollingText() override { CPlatformFolders::ResetTestFolders(); }

    // keys is taken by value so the template key can be appended to it.
    CAIScrollingTextStatic* Make(std::vector<std::pair<const char*, std::string>> keys,
                                 const std::vector<std::string>& texts)
    {
        keys.push_back({"sTextTemplateXml", "Row.xml"});
        std::unique_ptr<enXml> element = MakeElement(keys);
        element->SetStringAttribute(hashstring("Name"), "Credits");
        element->SetFileName(hashstring_filename(GetModuleDirectory() + "Credits\\Credits.xml"));
        enXml* list = element->AddChild(hashstring("Text"));
        for (const std::string& text : texts) {
            list->AddChild(hashstring("Line"))->SetStringValue(text);
        }
        list->AddChild(hashstring("NoValue"));
        // owner points at the latest control's entity; FinishesAndKillsItsEntityWhenAsked makes
        // two in turn.
        owner = MakeEntity("Credits");
        owner->SetTextLabel(false);
        CAIScrollingTextStatic* credits = new CAIScrollingTextStatic(*element);
        owner->AppendSuffixAI(credits);
        return credits;
    }

    CTempFolder m_folder;
    CEntity*    owner = nullptr;
};

TEST_F(ScrollingText, LinesSplitAtLineFeeds)
{
    // The three texts give the four lines below, with %Logo% kept as written.
    CAIScrollingTextStatic* credits = Make({{"sJustification", "center"}}, {"Made by\nthe team\n", "", "%Logo%"});
    EXPECT_EQ(credits->GetLines(), (std::vector<std::string>{"Made by", "the team", "", "%Logo%"}));
    // Center anchors at x 0, while MissingJustificationWarnsAndKeepsLeft shows left at -300.
    EXPECT_FLOAT_EQ(credits->GetAnchor().x, 0.0f);
    EXPECT_FLOAT_EQ(credits->GetAnchor().y, 240.0f);
    EXPECT_EQ(m_log.Count("Warning. Wrong justification"), 0);
}

TEST_F(ScrollingText, MissingJustificationWarnsAndKeepsLeft)
{
    CAIScrollingTextStatic* credits = Make({}, {"A"});
    // The warning quotes the empty justification value.
    EXPECT_EQ(m_log.Count("Warning. Wrong justification constant met: . In file"), 1);
    EXPECT_FLOAT_EQ(credits->GetAnchor().x, -300.0f);
}

TEST_F(ScrollingText, RowsSpawnByTheirHeightAndSpacing)
{
    // Speed 2 per tick, rows 0 high without a font.
    CAIScrollingTextStatic* credits =
        Make({{"sJustification", "Left"}, {"fScrollSpeed", "2"}, {"fRowsIndent", "30"}, {"fRowsSpacing", "10"}},
             {"One\nTwo\nThree"});
    // The first tick spawns the first line at once.
    credits->Tick();
    ASSERT_EQ(credits->GetRows().size(), 1u);
    CEntity* first = credits->GetRows().front();
    EXPECT_EQ(first->GetText(), "One");
    EXPECT_EQ(first->GetParent(), owner);
    // The first tick already scrolled 2, so the second row comes at tick 20,
    // then one every 20 ticks.
    for (int i = 2; i < 20; ++i) {
        credits->Tick();
    }
    EXPECT_EQ(credits->GetRows().size(), 1u);
    credits->Tick();
    EXPECT_EQ(credits->GetRows().size(), 2u);
    // Ticks 21..39; the 40th brings the third line.
    for (int i = 21; i < 40; ++i) {
        credits->Tick();
    }
    EXPECT_EQ(credits->GetRows().size(), 2u);
    credits->Tick();
    EXPECT_EQ(credits->GetRows().size(), 3u);
}

TEST_F(ScrollingText, ScaleAndFadeZones)
{
    // One row placed by hand in each zone; speed 1, text size 2.
    CAIScrollingTextStatic* credits = Make({{"sJustification", "Left"}, {"p3TextSize", "2,2,2"}}, {"Row"});
    // The first tick gives the single row that is moved by hand below.
    credits->Tick();
    CEntity* row = credits->GetRows().front();
    // A row moves by its speed times its scale, with 30 % as the least: at -220 the scale is 0.5,
    // so size 2 becomes 1 and the row moves 0.5; at -235 the scale 0.125 gives size 0.25 but a
    // move of 0.3.
    const struct { float y; float size; float yAfter; uint32_t alpha; } cases[] = {
        {-220.0f, 1.0f, -220.5f, 0},     // header scale zone: half size, half speed
        {-235.0f, 0.25f, -235.3f, 0},    // slower than 30 %: 30 % of the speed
        {176.0f, 2.0f, 175.0f, 63},      // footer fade
        {-149.0f, 2.0f, -150.0f, 127},   // header fade
        {0.0f, 2.0f, -1.0f, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        // Setting the row's y directly puts it in a zone without waiting for it to scroll there.
        row->Matrix().m[3][1] = c.y;
        credits->Tick();
        EXPECT_NEAR(row->GetMatrix().m[0][0], c.size, 1e-4f);
        EXPECT_NEAR(row->GetMatrix().m[3][1], c.yAfter, 1e-4f);
        // Fade zones: 63 near the bottom at 176, 127 near the top at -149, full 255 in the middle,
        // and 0 in the scale zone.
        EXPECT_EQ(row->GetAlpha(), c.alpha);
    }
}

TEST_F(ScrollingText, FinishesAndKillsItsEntityWhenAsked)
{
    for (const bool killOnFinish : {false, true}) {
        SCOPED_TRACE(killOnFinish);
        CAIScrollingTextStatic* credits = Make(
            {{"sJustification", "Right"}, {"fScrollSpeed", "50"}, {"bKillOnFinish", killOnFinish ? "true" : "false"}},
            {"Only"});
        credits->Tick();
        CEntity* row = credits->GetRows().front();
        int ticks = 1;
        // The 100 tick cap makes a control that never finishes fail instead of hanging.
        while (!credits->IsFinished() && ticks < 100) {
            credits->Tick();
            ++ticks;
        }
        EXPECT_TRUE(credits->IsFinished());
        // Finishing kills the row in both cases, and the owner only with bKillOnFinish.
        EXPECT_TRUE(row->IsKilled());
        EXPECT_EQ(owner->IsKilled(), killOnFinish);
        // The owner is killed and the manager updated so the next case starts without it.
        owner->Kill();
        enEntityManager::Instance().Update();
    }
}
