// The sprite-sheet component: frames tick by tick as its model's texture
// matrix shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/CAIAnimateTextureCoordinates.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"

namespace
{
// The cell size in texture units; Frame divides the offsets by these to find the column and row.
constexpr float kStepU = 0.25f;
constexpr float kStepV = 0.5f;

struct tKey
{
    const char* key;
    std::string value;
};

// A sheet of `columns` x `rows` with the given keys (sub-parameter form).
std::unique_ptr<enXml> Sheet(int columns, int rows, const std::vector<tKey>& keys = {})
{
    // Every setting is a sub-parameter; the extra keys are given as strings, whatever their type.
    auto element = std::make_unique<enXml>("AI");
    element->SetIntSubParameter("iNumStepsU", columns);
    element->SetIntSubParameter("iNumStepsV", rows);
    element->SetFloatSubParameter("fStepU", kStepU);
    element->SetFloatSubParameter("fStepV", kStepV);
    for (const tKey& k : keys) {
        element->SetStringSubParameter(k.key, k.value);
    }
    return element;
}

class TextureAnimation : public ::testing::Test
{
protected:
    CEntity m_owner;
    // Created in SetUp and given to m_owner with SetModel; Frame reads its channel matrices.
    CModel* m_model = nullptr;
    CAIAnimateTextureCoordinates* m_sheet = nullptr;
    // Columns per row, which Frame needs to turn a column and a row into one frame index.
    int m_iColumns = 0;

    void SetUp() override
    {
        m_model = new CModel();
        m_owner.SetModel(m_model);
    }
    // Each call attaches a new sheet to m_owner; earlier ones stay attached, but only the newest
    // is ticked through m_sheet.
    void Make(int columns, int rows, const std::vector<tKey>& keys = {})
    {
        m_iColumns = columns;
        m_sheet = new CAIAnimateTextureCoordinates(*Sheet(columns, rows, keys));
        m_owner.AppendPrefixAI(m_sheet);
    }
    // The frame the texture matrix of `channel` shows.
    int Frame(int channel = 0) const
    {
        // The u offset is written to both [2][0] and [3][0], and v to [2][1] and [3][1]; the
        // checks fail if the pairs differ.
        const CMatrix& m = m_model->m4x4Texture[channel];
        EXPECT_EQ(m.m[2][0], m.m[3][0]);
        EXPECT_EQ(m.m[2][1], m.m[3][1]);
        // lround absorbs float error. For example, u 0.5 and v 0.5 give column 2 and row 1, so on
        // a 4-column sheet the frame is 1 * 4 + 2 = 6.
        const int column = static_cast<int>(std::lround(m.m[2][0] / kStepU));
        const int row = static_cast<int>(std::lround(m.m[2][1] / kStepV));
        return row * m_iColumns + column;
    }
    // The frames shown after each of `count` ticks.
    std::vector<int> Run(int count)
    {
        std::vector<int> frames;
        for (int i = 0; i < count; ++i) {
            m_sheet->Tick();
            frames.push_back(Frame());
        }
        return frames;
    }
};

// Each row gives the frames shown after successive ticks. The first tick already shows the next
// frame, not frame 0.
TEST_F(TextureAnimation, TickTables)
{
    const struct
    {
        const char*         name;
        int                 columns, rows;
        std::vector<tKey>   keys;
        std::vector<int>    frames;
    } cases[] = {
        {"4 x 2 looped: frame 0 first shown on tick 8", 4, 2, {{"bLooped", "true"}},
         {1, 2, 3, 4, 5, 6, 7, 0, 1, 2}},
        {"iNumSteps 5 uses only the first cell of row 2", 4, 2, {{"bLooped", "true"}, {"iNumSteps", "5"}},
         {1, 2, 3, 4, 0, 1, 2, 3, 4, 0}},
        {"iDelay 2 changes on ticks 3, 6, 9", 4, 2, {{"bLooped", "true"}, {"iDelay", "2"}},
         {0, 0, 1, 1, 1, 2, 2, 2, 3}},
        {"iLoopDelay 10 holds frame 0 for 11 ticks", 4, 1, {{"bLooped", "true"}, {"iLoopDelay", "10"}},
         {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
        {"list 0,1;;2,1", 4, 2, {{"bLooped", "true"}, {"sFramesOrder", "0,1;;2,1"}}, {1, 2, 1, 0, 1, 2, 1, 0}},
        {"list 3,x,5 is 3 alone", 4, 2, {{"bLooped", "true"}, {"sFramesOrder", "3,x,5"}}, {3, 3, 3}},
        {"entries 99 and -1 stay on the grid", 4, 2, {{"bLooped", "true"}, {"sFramesOrder", "99,-1"}},
         {0, 7, 0, 7}},
        {"iStart 5: column 1, row 1, then frame 6", 4, 2, {{"bLooped", "true"}, {"iStart", "5"}}, {6, 7, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEntity owner;
        // Each case gets its own owner and model; the fixture's m_owner is not used here.
        m_model = new CModel();
        owner.SetModel(m_model);
        m_iColumns = c.columns;
        m_sheet = new CAIAnimateTextureCoordinates(*Sheet(c.columns, c.rows, c.keys));
        owner.AppendPrefixAI(m_sheet);
        EXPECT_EQ(Run(static_cast<int>(c.frames.size())), c.frames);
        EXPECT_TRUE(m_model->bTextureTransform[0]);
        // Only the channel that was written is flagged; channel 1 stays off.
        EXPECT_FALSE(m_model->bTextureTransform[1]);
    }
}

TEST_F(TextureAnimation, TheMatrixKeepsWhatItHeldUntilTheFirstChange)
{
    // With iDelay 2 the first change comes on tick 3; fOriginU is added to every u offset.
    Make(4, 2, {{"iDelay", "2"}, {"fOriginU", "0.125"}});
    m_model->m4x4Texture[0].m[0][0] = 3.0f;
    m_sheet->Tick();
    m_sheet->Tick();
    // No frame has been written yet: the matrix and the flag are as before.
    EXPECT_FALSE(m_model->bTextureTransform[0]);
    EXPECT_EQ(m_model->m4x4Texture[0].m[2][0], 0.0f);
    m_sheet->Tick();
    EXPECT_TRUE(m_model->bTextureTransform[0]);
    EXPECT_FLOAT_EQ(m_model->m4x4Texture[0].m[2][0], 0.25f + 0.125f);
    EXPECT_EQ(m_model->m4x4Texture[0].m[0][0], 3.0f);   // the other elements stay
}

TEST_F(TextureAnimation, ANonLoopedPassHidesItsOwnerAndKeepsTheLastFrame)
{
    Make(4, 1, {{"bHideOnFinish", "true"}});
    // Three ticks show 1, 2 and 3; the fourth finishes the pass and hides the owner without
    // killing it.
    EXPECT_EQ(Run(3), (std::vector<int>{1, 2, 3}));
    m_sheet->Tick();
    EXPECT_FALSE(m_owner.IsVisible());
    EXPECT_FALSE(m_owner.IsVisibleGlobal());
    EXPECT_TRUE(m_sheet->IsLoopFinished());
    EXPECT_FALSE(m_owner.IsKilled());
    // After the end the last frame stays on screen and the step reads 0.
    EXPECT_EQ(Run(3), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(m_sheet->GetStep(), 0);

    // Reset clears the finished state, and the next tick shows frame 1 as a fresh pass does.
    m_sheet->Reset();
    EXPECT_FALSE(m_sheet->IsLoopFinished());
    EXPECT_EQ(Run(1), (std::vector<int>{1}));
}

TEST_F(TextureAnimation, AOneCellSheetWritesItsFrameAndDies)
{
    // With one cell the first tick ends the pass. It still writes frame 0's offset (over the 9)
    // before bDieOnFinish kills the owner.
    Make(1, 1, {{"bDieOnFinish", "true"}});
    m_model->m4x4Texture[0].m[2][0] = 9.0f;
    m_sheet->Tick();
    EXPECT_TRUE(m_sheet->IsLoopFinished());
    EXPECT_TRUE(m_owner.IsKilled());
    EXPECT_EQ(m_model->m4x4Texture[0].m[2][0], 0.0f);
    EXPECT_TRUE(m_model->bTextureTransform[0]);
}

TEST_F(TextureAnimation, AHiddenOwnerStopsEveryCounter)
{
    // bAnimateOnlyOnVisible freezes the delay counter too, not only the frame.
    Make(4, 1, {{"bLooped", "true"}, {"iDelay", "1"}, {"bAnimateOnlyOnVisible", "true"}});
    m_sheet->Tick();   // one delayed tick counted
    m_owner.SetVisible(false);
    m_owner.UpdateGlobalVisibility();
    EXPECT_EQ(Run(5), (std::vector<int>(5, 0)));
    m_owner.SetVisible(true);
    m_owner.UpdateGlobalVisibility();
    // The delay tick counted before hiding is kept: the first visible tick already changes to 1.
    EXPECT_EQ(Run(3), (std::vector<int>{1, 1, 2}));
}

TEST_F(TextureAnimation, ListsAndTheStartAsTheConstructorReadsThem)
{
    Make(4, 2, {{"sFramesOrder", "0,1;;2,1"}, {"iStart", "9"}});
    // The constructor drops the empty entry, takes the list length as the step count and lowers
    // iStart 9 to the last position, 3.
    EXPECT_EQ(m_sheet->GetFramesOrder(), (std::vector<int32_t>{0, 1, 2, 1}));
    EXPECT_EQ(m_sheet->GetNumSteps(), 4);
    EXPECT_EQ(m_sheet->GetStep(), 3);   // lowered to the list's last position

    Make(4, 2, {{"sFramesOrder", " 12a; 2"}});
    // The leading space is skipped and "12a" still yields 12.
    EXPECT_EQ(m_sheet->GetFramesOrder(), (std::vector<int32_t>{12, 2}));
}

TEST_F(TextureAnimation, SetFrameShowsAChosenFrame)
{
    Make(4, 2, {{"iTextureChannel", "1"}});
    // With show false only the counters move: frame 6 is column 2, row 1, and channel 1 is left
    // untouched.
    m_sheet->SetFrame(6, false);
    EXPECT_FALSE(m_model->bTextureTransform[1]);
    EXPECT_EQ(m_sheet->GetStepU(), 2);
    EXPECT_EQ(m_sheet->GetStepV(), 1);
    m_sheet->SetFrame(5, true);
    EXPECT_TRUE(m_model->bTextureTransform[1]);
    EXPECT_EQ(Frame(1), 5);
    // SetFrame sets the column and row only, so the step in the list stays 0.
    EXPECT_EQ(m_sheet->GetStep(), 0);
}

TEST_F(TextureAnimation, BadInput)
{
    CLogCapture log;
    // No columns: idle, and SetFrame changes nothing.
    Make(0, 2, {{"bLooped", "true"}});
    m_sheet->Tick();
    m_sheet->SetFrame(3, true);
    EXPECT_FALSE(m_model->bTextureTransform[0]);
    EXPECT_EQ(m_sheet->GetStepU(), 0);

    // A third channel does not exist: logged once, channel 0.
    Make(4, 1, {{"bLooped", "true"}, {"iTextureChannel", "2"}});
    // The model has channels 0 and 1 only; channel 2 is logged once at construction and replaced
    // by 0.
    EXPECT_EQ(log.Count("texture channel 2 does not exist"), 1);
    EXPECT_EQ(m_sheet->GetTextureChannel(), 0);
    m_sheet->Tick();
    EXPECT_EQ(Frame(0), 1);

    // A damaged grid must not reach undefined arithmetic.
    Make(-1, -1, {{"bLooped", "true"}, {"iStart", "-2147483648"}, {"sFramesOrder", "1,2"}});
    for (int i = 0; i < 4; ++i) {
        m_sheet->Tick();
    }
    m_sheet->Reset();
}

TEST_F(TextureAnimation, WithoutAModelTheCountersStillAdvance)
{
    CEntity bare;
    auto* sheet = new CAIAnimateTextureCoordinates(*Sheet(4, 1, {{"bLooped", "true"}}));
    bare.AppendPrefixAI(sheet);
    // Without a model nothing is written, yet two ticks still move the column to 2.
    sheet->Tick();
    sheet->Tick();
    EXPECT_EQ(sheet->GetStepU(), 2);
    enXml saved("AI");
    EXPECT_TRUE(sheet->SaveState(saved));
    // The saved state carries no texture matrix when there is no model.
    EXPECT_EQ(saved.FindChild("m4x4TextureMatrix"), nullptr);
}

TEST_F(TextureAnimation, ASavedStateGoesOnWhereItStood)
{
    Make(4, 2, {{"bLooped", "true"}, {"iDelay", "1"}, {"sFramesOrder", "5,6,7,1"}});
    Run(5);
    enXml saved("AI");
    ASSERT_TRUE(m_sheet->SaveState(saved));
    // The eight frames the original shows after the save are the reference for the restored sheet.
    const std::vector<int> expected = Run(8);

    CEntity restored;
    CModel* model = new CModel();
    restored.SetModel(model);
    // Built from the entity alone; every setting comes from LoadState.
    auto* sheet = new CAIAnimateTextureCoordinates(restored);
    restored.AppendPrefixAI(sheet);
    ASSERT_TRUE(sheet->LoadState(saved));
    // LoadState writes the saved matrix and sets the flag before any tick.
    EXPECT_TRUE(model->bTextureTransform[0]);
    // Points the fixture at the restored pair so Frame and Run read them; m_iColumns is still 4
    // from Make.
    m_model = model;
    m_sheet = sheet;
    EXPECT_EQ(Frame(), 7);   // the saved matrix is back before the first tick
    EXPECT_EQ(Run(8), expected);
}

TEST_F(TextureAnimation, ADamagedSaveStaysInsideItsListAndChannels)
{
    CLogCapture log;
    enXml saved("AI");
    saved.SetIntSubParameter("iNumStepsU", 4);
    saved.SetIntSubParameter("iNumStepsV", 2);
    // A step count and a step far past the two-entry list, and a channel the model lacks.
    saved.SetIntSubParameter("iNumSteps", 50);
    saved.SetIntSubParameter("iStep", 40);
    saved.SetIntSubParameter("iTextureChannel", 7);
    saved.SetBoolSubParameter("bLooped", true);
    saved.SetStringSubParameter("sFramesOrder", "1,2");
    saved.SetFloatSubParameter("fStepU", kStepU);
    saved.SetFloatSubParameter("fStepV", kStepV);
    auto* sheet = new CAIAnimateTextureCoordinates(m_owner);
    m_owner.AppendPrefixAI(sheet);
    ASSERT_TRUE(sheet->LoadState(saved));
    EXPECT_EQ(sheet->GetTextureChannel(), 0);
    EXPECT_TRUE(log.Contains("texture channel 7 does not exist"));
    m_sheet = sheet;
    m_iColumns = 4;
    // Both ticks show 2, an entry of the list, though iNumSteps and iStep point far past its end.
    EXPECT_EQ(Run(2), (std::vector<int>{2, 2}));
    sheet->Reset();
}

TEST_F(TextureAnimation, TheFactoryMakesItByName)
{
    CAIBoot::AddRegistrar(&RegisterTextureAnimationComponentClass);
    // The registrar is added first; the factory is then cleared, and CreateAI builds the component
    // from the element's "Name".
    CAIBoot::Instance().Clear();
    auto element = Sheet(4, 2, {{"bLooped", "true"}});
    element->SetStringAttribute("Name", "CAIAnimateTextureCoordinates");
    // The component is owned by the unique_ptr and is not appended to m_owner.
    std::unique_ptr<C_AI> made(CAIBoot::CreateAI(element.get(), &m_owner));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassName(), "CAIAnimateTextureCoordinates");
}
}
