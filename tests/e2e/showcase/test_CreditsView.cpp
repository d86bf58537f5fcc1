#include <gtest/gtest.h>

#include <vector>

#include "engine/broker/CBroker.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CAIScrollingTextStatic.h"
#include "engine/frontend/FrontendClasses.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/e2e/showcase/gaCreditsView.h"
#include "tests/engine/frontend/FrontendTestWorld.h"
#include "tests/support/CTempFolder.h"

using gaCreditsView::CRollProgress;

namespace {

// A scrolling text's element: a short window (top -20, bottom 20, zones of
// 5, no fades), rows 10 apart at one unit a tick, lines from "Row.xml".
void DescribeText(enXml& ai, const std::vector<std::string>& lines)
{
    const std::pair<const char*, const char*> keys[] = {
        {"p3LeftUpCorner", "-50,-20,0"}, {"p3RightDownCorner", "50,20,0"}, {"fScaleHeaderHeight", "5"},
        {"fScaleFooterHeight", "5"},     {"fFadeHeaderHeight", "0"},       {"fFadeFooterHeight", "0"},
        {"sJustification", "Center"},    {"fRowsIndent", "10"},            {"sTextTemplateXml", "Row.xml"},
    };
    for (const auto& key : keys) {
        ai.AddChild(hashstring(key.first))->SetStringAttribute(hashstring("Value"), key.second);
    }
    enXml* texts = ai.AddChild(hashstring("Text"));
    for (const std::string& line : lines) {
        texts->AddChild(hashstring("Line"))->SetStringAttribute(hashstring("Value"), line);
    }
}

}  // namespace

// The program folder holds the row template and an entity index naming
// "CreditsText", whose file carries a scrolling text of two lines.
class CreditsView : public FrontendWorld
{
protected:
    CreditsView()
    {
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        m_folder.WriteFile("Entities/placeholder", "");
        // Rows placed relative to the text and without physics (which would
        // own their matrix), as the demo's are.
        enXml row;
        row.SetTag(hashstring("Entity"));
        row.SetStringAttribute(hashstring("Name"), "Row");
        row.AddChild(hashstring("bTextLabel"))->SetStringAttribute(hashstring("Value"), "true");
        row.AddChild(hashstring("bParentRelativeTransform"))->SetStringAttribute(hashstring("Value"), "true");
        row.AddChild(hashstring("AIList"))->AddChild(hashstring("AIPhysics"))->SetStringAttribute(hashstring("Name"), "CAINoPhysics");
        EXPECT_TRUE(row.Save(GetModuleDirectory() + "Entities\\Row.xml"));
        enXml index;
        index.SetTag(hashstring("AllEntities"));
        enXml* entry = index.AddChild(hashstring("Entity"));
        entry->SetStringAttribute(hashstring("Name"), gaCreditsView::kTextEntity);
        entry->SetStringAttribute(hashstring("FileName"), "CreditsText.xml");
        EXPECT_TRUE(index.Save(GetModuleDirectory() + "AllEntities.xml"));
        enXml text;
        text.SetTag(hashstring("Entity"));
        text.SetStringAttribute(hashstring("Name"), gaCreditsView::kTextEntity);
        enXml* ai = text.AddChild(hashstring("AIList"))->AddChild(hashstring("SuffixAIList"))->AddChild(hashstring("AI"));
        ai->SetStringAttribute(hashstring("Name"), "CAIScrollingTextStatic");
        DescribeText(*ai, {"One\nTwo"});
        EXPECT_TRUE(text.Save(GetModuleDirectory() + "Entities\\CreditsText.xml"));
        CAIBoot::AddRegistrar(&RegisterFrontendAIClasses);
        CAIBoot::Instance().Clear();
        enEntityManager::DestroyInstance();
        gaEntityManager::Instance();
    }
    ~CreditsView() override { CPlatformFolders::ResetTestFolders(); }

    // A scrolling text built here, on an entity of its own.
    CAIScrollingTextStatic* MakeText(const std::vector<std::string>& lines)
    {
        enXml ai;
        DescribeText(ai, lines);
        ai.SetFileName(hashstring_filename(GetModuleDirectory() + "Entities\\Credits.xml"));
        CAIScrollingTextStatic* text = new CAIScrollingTextStatic(ai);
        MakeEntity("Credits")->AppendSuffixAI(text);
        return text;
    }

    // The dialog "Credits" with its panel, hidden as the frontend starts.
    CEntity* MakeCreditsDialog()
    {
        CEntity* dialog = MakeDialog(gaCreditsView::kDialogID)->GetOwner();
        dialog->AddChild(MakeEntity("Panel"));
        dialog->SetVisible(false);
        dialog->UpdateGlobalVisibility();
        return dialog;
    }

    static CEntity* LiveText(const CEntity& dialog)
    {
        for (CEntity* child = dialog.GetFirstChild(); child; child = child->GetNext()) {
            if (!child->IsKilled() && child->GetName() == gaCreditsView::kTextEntity) {
                return child;
            }
        }
        return nullptr;
    }

    // One game tick as far as the credits go: the entities, then the view.
    static float Tick()
    {
        enEntityManager::Instance().Update();
        gaCreditsView::Tick();
        float progress = -1.0f;
        CBroker::Instance().GetFloatSubParameter(gaCreditsView::kProgressPath, progress);
        return progress;
    }

    // Each value the progress passes through, in order, while the text
    // rolls to its end (200 ticks at the most).
    static std::vector<float> Rolled(CAIScrollingTextStatic& text, CRollProgress& progress)
    {
        std::vector<float> seen;
        for (int tick = 0; tick < 200 && !text.IsFinished(); ++tick) {
            text.Tick();
            progress.Observe(text);
            if (seen.empty() || seen.back() != progress.GetPercent()) {
                seen.push_back(progress.GetPercent());
            }
        }
        return seen;
    }

    CTempFolder m_folder;
};

TEST_F(CreditsView, ProgressIsTheMeanOfTheLinesComeInAndGoneOut)
{
    CAIScrollingTextStatic* text = MakeText({"One\nTwo"});
    CRollProgress progress;
    EXPECT_EQ(progress.GetPercent(), 0.0f);
    // Each value the roll passes through, in order: the first row made, the
    // second, the first gone, the second gone.
    EXPECT_EQ(Rolled(*text, progress), (std::vector<float>{25.0f, 50.0f, 75.0f, 100.0f}));
    progress.Restart();
    EXPECT_EQ(progress.GetPercent(), 0.0f);
}

TEST_F(CreditsView, ALineThatMadeNoRowCountsOnlyWhenTheRollHasFinished)
{
    CAIScrollingTextStatic* text = MakeText({"One", "%NotInTheIndex%"});
    CRollProgress progress;
    EXPECT_EQ(Rolled(*text, progress), (std::vector<float>{25.0f, 100.0f}));
}

TEST_F(CreditsView, TheTextRollsFromTheTopEachTimeTheDialogShowsAndGoesWithIt)
{
    CEntity* dialog = MakeCreditsDialog();
    // Hidden: nothing rolls unseen.
    Tick();
    EXPECT_EQ(LiveText(*dialog), nullptr);

    dialog->SetVisible(true);
    dialog->UpdateGlobalVisibility();
    EXPECT_EQ(Tick(), 0.0f);
    const CEntity* first = LiveText(*dialog);
    ASSERT_NE(first, nullptr);
    const int32_t firstID = first->GetID();
    float progress = Tick();
    EXPECT_EQ(progress, 25.0f);   // its first row made
    // Run out while shown, the full dial stays a second (60 ticks), then it
    // rolls again: a new text from its first line.
    int full = 0;
    for (int tick = 0; tick < 400 && LiveText(*dialog)->GetID() == firstID; ++tick) {
        progress = Tick();
        full += progress == 100.0f ? 1 : 0;
    }
    EXPECT_EQ(full, 60);
    ASSERT_NE(LiveText(*dialog), nullptr);
    EXPECT_NE(LiveText(*dialog)->GetID(), firstID);
    EXPECT_EQ(progress, 0.0f);

    // Hidden again: the text goes and the dial empties.
    Tick();
    dialog->SetVisible(false);
    dialog->UpdateGlobalVisibility();
    EXPECT_EQ(Tick(), 0.0f);
    EXPECT_EQ(LiveText(*dialog), nullptr);
}
