// Directional sprite-sheet animations: frame sequences, mirroring, the
// shadow, events, water, anchors, positions and the saved state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/CharacterAnimation/CAICharacterAnimation.h"
#include "engine/entity/CEntity.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"

namespace
{
// Listed in the numeric order of the direction constants, so kDirections[d] names direction d;
// MakeElement's d == CD_Right test and the shadow's next-direction rule both depend on it.
const char* const kDirections[8] = {"Up", "UpLeft", "Left", "DownLeft", "Down", "DownRight", "Right", "UpRight"};

// One sheet's layout and timing; the case tables brace-initialise it in field order, so reordering
// fields would silently change every case. u columns by v rows give u*v cells.
struct tSheet
{
    int         u = 4, v = 2;
    int         delay = 0;
    bool        looped = false;
    int         loopDelay = 0;
    bool        bounce = false;
    int         bounceDelay = 0;
    const char* framesOrder = nullptr;
};

// A component element with all eight directions (Right mirrored when asked)
// and cells a quarter wide and half high.
std::unique_ptr<enXml> MakeElement(const tSheet& sheet, bool mirrorRight = false, int skipDirection = -1)
{
    auto  owned = std::make_unique<enXml>("AI");
    enXml& element = *owned;
    element.SetIntSubParameter("iNumStepsU", sheet.u);
    element.SetIntSubParameter("iNumStepsV", sheet.v);
    element.SetFloatSubParameter("fStepU", 0.25f);
    element.SetFloatSubParameter("fStepV", 0.5f);
    element.SetFloatSubParameter("fOriginU", 0.01f);
    element.SetIntSubParameter("iDelay", sheet.delay);
    element.SetBoolSubParameter("bLooped", sheet.looped);
    element.SetIntSubParameter("iLoopDelay", sheet.loopDelay);
    element.SetBoolSubParameter("bBounce", sheet.bounce);
    element.SetIntSubParameter("iBounceDelay", sheet.bounceDelay);
    if (sheet.framesOrder) {
        element.SetStringSubParameter("sFramesOrder", sheet.framesOrder);
    }
    // Only directions added here get records; skipDirection leaves one out so the
    // missing-direction path can be checked.
    enXml* directions = element.AddChild("Directions");
    for (int d = 0; d < 8; ++d) {
        if (d == skipDirection) {
            continue;
        }
        enXml* direction = directions->AddChild("Direction");
        direction->SetStringAttribute("Name", kDirections[d]);
        // Every direction writes bMirrorU explicitly, true only for Right when asked.
        direction->SetBoolSubParameter("bMirrorU", mirrorRight && d == CD_Right);
    }
    return owned;
}

// Records every event as id@step:owner and returns the flag it was built with; a true return
// consumes the event, so listeners added later and the sound fallback never see it.
class CRecordingListener : public CAICharacterAnimation::CEventListener
{
public:
    explicit CRecordingListener(bool consume) : m_bConsume(consume) {}
    bool OnAnimationEvent(const hashstring& eventID, int32_t step, const hashstring& ownerName) override
    {
        calls.push_back(eventID.str() + "@" + std::to_string(step) + ":" + ownerName.str());
        return m_bConsume;
    }
    std::vector<std::string> calls;

private:
    bool m_bConsume;
};

// Each Make replaces m_root, destroying the previous root entity, so m_owner, m_model and
// m_animation are only valid until the next Make; m_shadowModel is only set when a shadow was
// asked for.
class CharacterAnimation : public ::testing::Test
{
protected:
    CEntity*                m_owner = nullptr;
    std::unique_ptr<CEntity> m_root;
    CModel*                 m_model = nullptr;
    CModel*                 m_shadowModel = nullptr;
    CAICharacterAnimation*  m_animation = nullptr;
    // Captures log output so tests can count messages; tests clear it right before the step whose
    // messages they check.
    CLogCapture             m_log;

    // Level 5 rather than the fuzzers' 0, so the warnings these tests count are written.
    void SetUp() override { CDebugLog::Instance().SetDebugInfoLevel(5); }

    // The animation writes the cell into this model's texture matrix 0, which ExpectCell reads
    // back.
    static CModel* AttachModel(CEntity& entity)
    {
        auto* model = new CModel();
        model->SetCustomMesh(std::make_unique<CCustomD3DMesh>());
        entity.SetModel(model);
        return model;
    }

    CAICharacterAnimation& Make(enXml& element, bool withShadow = false)
    {
        // sShadowEntity must be in the element before the constructor reads it, and names the
        // child entity called Shadow that carries the shadow model.
        if (withShadow) {
            element.SetStringSubParameter("sShadowEntity", "Shadow");
        }
        m_root = std::make_unique<CEntity>();
        m_root->SetName("Walk");
        m_owner = m_root.get();
        m_model = AttachModel(*m_owner);
        if (withShadow) {
            auto* shadow = new CEntity();
            shadow->SetName("Shadow");
            m_shadowModel = AttachModel(*shadow);
            m_owner->AddChild(shadow);
        }
        m_animation = new CAICharacterAnimation(element);
        m_owner->SetLifeTimeAI(m_animation);
        return *m_animation;
    }

    // The cell texture matrix 0 of a model shows, from its offsets.
    static void ExpectCell(const CModel& model, int column, int row, bool mirrorU = false)
    {
        // Example: column 1, row 0 unmirrored gives scale 1 and U offset 1*0.25+0.01=0.26;
        // mirrored, the scale is -1 and the offset moves to the right edge, 2*0.25+0.01=0.51,
        // covering the same span.
        const CMatrix& m = model.m4x4Texture[0];
        EXPECT_FLOAT_EQ(m.m[0][0], mirrorU ? -1.0f : 1.0f);
        EXPECT_FLOAT_EQ(m.m[2][0], float(column + (mirrorU ? 1 : 0)) * 0.25f + 0.01f);
        EXPECT_FLOAT_EQ(m.m[3][0], m.m[2][0]);
        EXPECT_FLOAT_EQ(m.m[2][1], float(row) * 0.5f);
        EXPECT_TRUE(model.bTextureTransform[0]);
    }
};

// Play draws step 0 itself and each Tick moves on; a cell lasts iDelay+1 showings, Play's
// included, so with iDelay 2 frame 0 appears for two ticks and frame 1 for three.
TEST_F(CharacterAnimation, FrameSequencesFollowDelaysHoldsAndLists)
{
    const struct
    {
        const char*      name;
        tSheet           sheet;
        std::vector<int> frames;          // the step shown after each tick
        int              finishedAfter;   // ticks after which the pass is over; 0: never
    } cases[] = {
        {"looped 4x2", {4, 2, 0, true}, {1, 2, 3, 4, 5, 6, 7, 0, 1}, 0},
        {"iDelay 2", {4, 2, 2, true}, {0, 0, 1, 1, 1, 2}, 0},
        {"bounce hold", {3, 1, 0, false, 0, true, 2}, {1, 2, 2, 2, 1, 0, 0}, 7},
        {"loop hold", {2, 1, 1, true, 2}, {0, 1, 1, 0, 0, 0, 0, 0, 0, 1}, 0},
        {"1x1 bounce off", {1, 1, 0, false, 0, true}, {0, 0}, 1},
        {"plain end", {2, 1, 0, false}, {1, 1}, 2},
        {"bouncing loop", {3, 1, 0, true, 5, true, 0}, {1, 2, 1, 0, 1, 2}, 0},
    };
    // In bounce hold the sheet runs 1, 2, holds 2 for the two iBounceDelay ticks, returns 1, 0 and
    // ends on tick 7; in loop hold frame 0 stays from tick 4 to 9 after the wrap.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAICharacterAnimation& animation = Make(*MakeElement(c.sheet));
        animation.Play(CD_Down);
        for (size_t tick = 0; tick < c.frames.size(); ++tick) {
            SCOPED_TRACE(tick + 1);
            animation.Tick();
            EXPECT_EQ(animation.GetFrame(), c.frames[tick]);
            // Steps map to cells row by row: with u 4, step 5 is column 1 of row 1.
            ExpectCell(*m_model, c.frames[tick] % c.sheet.u, c.frames[tick] / c.sheet.u);
            // A pass ends one tick after reaching its last cell: plain end shows step 1 at tick 1
            // and stops at tick 2.
            EXPECT_EQ(animation.IsPlaying(), c.finishedAfter == 0 || int(tick) + 1 < c.finishedAfter);
        }
    }
}

TEST_F(CharacterAnimation, FrameListsSkipEmptiesStopAtJunkAndClampToTheSheet)
{
    // Empty entries add no steps ("0,1;;2,1" gives four), reading stops at the first non-number
    // ("3,x,5" keeps only 3), and numbers are clamped into the 4x2 sheet: 99 becomes 7, -1 becomes
    // 0.
    const struct
    {
        const char*      order;
        int              steps;
        std::vector<int> cells;   // the cell shown at each step
    } cases[] = {
        {"0,1;;2,1", 4, {0, 1, 2, 1}},
        {"3,x,5", 1, {3}},
        {"99, -1", 2, {7, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        tSheet sheet;
        sheet.looped = true;
        sheet.framesOrder = c.order;
        CAICharacterAnimation& animation = Make(*MakeElement(sheet));
        EXPECT_EQ(animation.GetFrameSet().iNumSteps, c.steps);
        animation.Play(CD_Down);
        for (int tick = 1; tick <= c.steps; ++tick) {
            SCOPED_TRACE(tick);
            animation.Tick();
            // Tick n shows step n mod steps, the last tick wrapping to step 0: with four steps,
            // tick 4 shows cells[0]; with one step every tick does.
            const int cell = c.cells[size_t(tick % c.steps)];
            EXPECT_EQ(animation.GetFrame(), tick % c.steps);
            ExpectCell(*m_model, cell % 4, cell / 4);
        }
    }
}

TEST_F(CharacterAnimation, MirroredDirectionsFlipTheirCellAndTheShadowShowsTheNextDirection)
{
    tSheet sheet;
    sheet.looped = true;
    CAICharacterAnimation& animation = Make(*MakeElement(sheet, true), true);
    EXPECT_EQ(animation.GetShadowEntityName(), "Shadow");
    // Each record's bMirrorShadowU carries the bMirrorU of the direction before it, the one whose
    // shadow it is; only Right is mirrored, so only UpRight's flag is set.
    EXPECT_TRUE(animation.GetDirectionRecord(CD_Right).bMirrorU);
    EXPECT_TRUE(animation.GetDirectionRecord(CD_UpRight).bMirrorShadowU);   // the shadow of Right
    EXPECT_FALSE(animation.GetDirectionRecord(CD_Right).bMirrorShadowU);    // the shadow of DownRight

    animation.Play(CD_Right);
    animation.Tick();
    ExpectCell(*m_model, 1, 0, true);

    // Facing DownRight the shadow shows Right: unmirrored in the tick, with
    // Right's own flag after ApplyFrame.
    animation.Play(CD_DownRight);
    // The shadow shows the next entry of kDirections: DownRight, index 5, gives Right, index 6.
    EXPECT_EQ(animation.GetShadowDirection(), CD_Right);
    animation.Tick();
    ExpectCell(*m_model, 1, 0, false);
    ExpectCell(*m_shadowModel, 1, 0, false);
    animation.ApplyFrame();
    ExpectCell(*m_shadowModel, 1, 0, true);

    // UpRight's shadow wraps to Up.
    animation.SetDirection(CD_UpRight);
    // SetDirection updates the shadow direction on its own, without a Play.
    EXPECT_EQ(animation.GetShadowDirection(), CD_Up);
}

// A character is switched from other entities' ticks too (a boar's bite): the
// frame drawn before this animation ticks again must show the new pass's
// first cell, on the figure and on its shadow, not the cell of the last pass.
TEST_F(CharacterAnimation, PlayShowsTheFirstCellBeforeTheNextTick)
{
    tSheet sheet;
    sheet.looped = true;
    sheet.delay = 2;
    CAICharacterAnimation& animation = Make(*MakeElement(sheet, true), true);
    animation.Play(CD_Down);
    for (int tick = 0; tick < 9; ++tick) {
        animation.Tick();
    }
    // Play's showing plus nine ticks make ten, at three per cell with iDelay 2, so the tenth is
    // step 3's first: column 3 of row 0.
    ExpectCell(*m_model, 3, 0);

    animation.Play(CD_DownRight);
    ExpectCell(*m_model, 0, 0);
    ExpectCell(*m_shadowModel, 0, 0, false);   // Right, with DownRight's flags
    animation.Play(CD_Right);
    ExpectCell(*m_model, 0, 0, true);
    ExpectCell(*m_shadowModel, 0, 0, true);    // UpRight, with Right's flags

    // The ticks go on from there as after any start.
    for (int tick = 0; tick < 2; ++tick) {
        animation.Tick();
        ExpectCell(*m_model, 0, 0, true);
    }
    animation.Tick();
    ExpectCell(*m_model, 1, 0, true);
    ExpectCell(*m_shadowModel, 1, 0, true);
}

TEST_F(CharacterAnimation, EventsGoToListenersOrPlayAsSounds)
{
    tSheet sheet;
    sheet.looped = true;
    auto   owned = MakeElement(sheet);
    enXml& element = *owned;
    enXml* events = element.AddChild("Events");
    events->SetStringSubParameter("sOnStartEvent", "StartSound");
    enXml* event = events->AddChild("Event");
    event->SetIntAttribute("iFrame", 3);
    event->SetStringAttribute("sEventID", "StepSound");

    CAICharacterAnimation& animation = Make(element);
    animation.Play(CD_Down);
    // Sixteen ticks are two passes over the eight cells: frame 3 is reached at ticks 3 and 11,
    // while the start event fires only at Play.
    for (int tick = 0; tick < 16; ++tick) {
        animation.Tick();
    }
    // With no listener each event name is tried as a sound; none is found, so every firing logs
    // one failure.
    EXPECT_EQ(m_log.Count("Failed to find event by name \"StartSound\""), 1);
    EXPECT_EQ(m_log.Count("Failed to find event by name \"StepSound\""), 2);   // once per pass

    m_log.Clear();
    // The consumer is added first and returns true, so later is never asked and no sound lookup is
    // logged.
    CRecordingListener consumer(true), later(false);
    animation.AddEventListener(&consumer);
    animation.AddEventListener(&later);
    animation.Play(CD_Down);
    for (int tick = 0; tick < 8; ++tick) {
        animation.Tick();
    }
    EXPECT_EQ(consumer.calls, (std::vector<std::string>{"StartSound@0:Walk", "StepSound@3:Walk"}));
    EXPECT_TRUE(later.calls.empty());
    EXPECT_FALSE(m_log.Contains("Failed to find event"));
}

TEST_F(CharacterAnimation, BadEventsAndAnchorsAreLoggedAndSkipped)
{
    tSheet sheet;
    auto   owned = MakeElement(sheet);
    enXml& element = *owned;
    enXml* events = element.AddChild("Events");
    events->AddChild("Event")->SetIntAttribute("iFrame", 1);   // no sEventID
    enXml* late = events->AddChild("Event");
    late->SetIntAttribute("iFrame", 8);
    late->SetStringAttribute("sEventID", "Late");
    // The first Direction child is Up, as MakeElement adds them in kDirections order, so these
    // anchors belong to CD_Up; p3Anchor holds the coordinates separated by commas.
    enXml* anchors = element.FindChild("Directions")->GetFirstChild()->AddChild("Anchors");
    enXml* anchor = anchors->AddChild("Anchor");
    anchor->SetIntAttribute("iFrame", 5);
    anchor->SetStringAttribute("p3Anchor", "3.5,-2,9");
    anchors->AddChild("Anchor")->SetIntAttribute("iFrame", 2);   // no point
    anchors->AddChild("Anchor")->SetIntAttribute("iFrame", 8);   // out of range

    CAICharacterAnimation& animation = Make(element);
    EXPECT_EQ(m_log.Count("CAICharacterAnimation: Wrong event format met in file"), 1);
    // A 4x2 sheet has 8 frames, so valid frames run 0 to 7 and the event at 8 is dropped.
    EXPECT_EQ(m_log.Count("CAICharacterAnimation: Event iFrame(8) must be lesser than total iNumFrames(8)"), 1);
    EXPECT_EQ(m_log.Count("Cannot load anchorage point in"), 1);
    EXPECT_EQ(m_log.Count("Frame number not found or out of range in"), 1);

    const auto& points = animation.GetDirectionRecord(CD_Up).anchors;
    // The list runs to the highest frame with a loaded anchor plus one, 5+1=6, with zero points
    // for frames that have none.
    ASSERT_EQ(points.size(), 6u);
    EXPECT_FLOAT_EQ(points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(points[5].x, 3.5f);
    EXPECT_FLOAT_EQ(points[5].y, -2.0f);
    animation.Play(CD_Up);
    animation.SetFrame(5);
    EXPECT_FLOAT_EQ(animation.GetCurrentAnchor().x, 3.5f);
    // Frame 7 lies past the six entries and gives a zero anchor.
    animation.SetFrame(7);
    EXPECT_FLOAT_EQ(animation.GetCurrentAnchor().x, 0.0f);
}

TEST_F(CharacterAnimation, DirectionFaultsAreLoggedAndAMissingDirectionDrawsNothing)
{
    tSheet sheet;
    sheet.looped = true;
    auto   owned = MakeElement(sheet, false, CD_Left);
    enXml& element = *owned;
    enXml* directions = element.FindChild("Directions");
    directions->AddChild("Direction");                                       // unnamed
    directions->AddChild("Direction")->SetStringAttribute("Name", "Sideways");
    directions->AddChild("Direction")->SetStringAttribute("Name", "Up ");    // a blank makes it unknown
    directions->AddChild("Direction")->SetStringAttribute("Name", "Down");   // duplicated

    CAICharacterAnimation& animation = Make(element);
    EXPECT_EQ(m_log.Count("Found unnamed direction in"), 1);
    EXPECT_EQ(m_log.Count("Unknown direction Sideways found in"), 1);
    EXPECT_EQ(m_log.Count("Unknown direction Up  found in"), 1);
    EXPECT_EQ(m_log.Count("Duplicated direction Down found in"), 1);
    // This text also matches the Left message, so a count of one means Left is the only direction
    // reported missing; the rejected "Up " does not hide the valid Up.
    EXPECT_EQ(m_log.Count("Cannot find direction"), 1);
    EXPECT_EQ(m_log.Count("Cannot find direction Left in"), 1);

    // Resetting the transform first makes any write by the animation visible; playing the missing
    // Left must leave it untouched.
    m_model->m4x4Texture[0] = IdentityMatrix;
    m_model->bTextureTransform[0] = false;
    animation.Play(CD_Left);
    for (int tick = 0; tick < 3; ++tick) {
        animation.Tick();
    }
    EXPECT_FALSE(m_model->bTextureTransform[0]);

    m_log.Clear();
    // An element without a Directions child is reported once.
    enXml empty("AI");
    Make(empty);
    EXPECT_EQ(m_log.Count("Cannot find directions in"), 1);
}

TEST_F(CharacterAnimation, PositionsRoundHalvesAwayAndClamp)
{
    tSheet four;
    four.u = 4;
    four.v = 1;
    CAICharacterAnimation& animation = Make(*MakeElement(four));
    EXPECT_FALSE(animation.SetPosition(0.5f));   // no direction yet
    EXPECT_FLOAT_EQ(animation.GetPosition(), 0.0f);
    animation.Play(CD_Down);
    // The step is position*3 for four cells, rounded with halves away from zero and clamped to
    // 0..3: 0.5 gives 1.5 and so 2, -0.2 gives -0.6 and so 0, 0.17 gives 0.51 and so 1.
    const struct { float position; int step; } cases[] = {
        {0.5f, 2}, {-0.2f, 0}, {1.0f, 3}, {7.0f, 3}, {0.16f, 0}, {0.17f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_TRUE(animation.SetPosition(c.position));
        EXPECT_EQ(animation.GetFrame(), c.step);
        ExpectCell(*m_model, c.step, 0);
        EXPECT_FLOAT_EQ(animation.GetPosition(), float(c.step) / 3.0f);
    }

    tSheet one;
    one.u = one.v = 1;
    CAICharacterAnimation& single = Make(*MakeElement(one));
    single.Play(CD_Down);
    // A single cell has no span to divide, and its position reads as 1, not 0.
    EXPECT_FLOAT_EQ(single.GetPosition(), 1.0f);
}

TEST_F(CharacterAnimation, SetFrameOnASheetWithoutColumnsKeepsTheFrame)
{
    tSheet none;
    none.u = 0;
    none.v = 2;
    // A sheet with no columns has 0*2 cells, so no frame can be set and the frame stays at 0.
    CAICharacterAnimation& animation = Make(*MakeElement(none));
    animation.Play(CD_Down);
    EXPECT_FALSE(animation.SetFrame(3));
    EXPECT_FALSE(animation.SetPosition(1.0f));
    EXPECT_EQ(animation.GetFrame(), 0);
}

TEST_F(CharacterAnimation, WaterSwitchesTheSheetOnTheNextTick)
{
    tSheet sheet;
    auto   owned = MakeElement(sheet);
    enXml& element = *owned;
    for (enXml* d = element.FindChild("Directions")->GetFirstChild(); d; d = d->GetNext()) {
        std::string name;
        d->GetStringAttribute("Name", name);
        d->SetStringSubParameter("sTexture", "Textures\\Hero" + name + ".tga");
        if (name == "Down") {
            d->SetStringSubParameter("sTextureWater", "Textures\\HeroDownWet.tga");
        }
    }
    CAICharacterAnimation& animation = Make(element);
    // record refers into the animation's direction table, so the checks below see its flags
    // change.
    const auto& record = animation.GetDirectionRecord(CD_Down);
    EXPECT_NE(record.sTexture.find("HeroDown.tga"), std::string::npos);
    EXPECT_NE(record.sTextureWater.find("HeroDownWet.tga"), std::string::npos);
    // A direction without sTextureWater uses its dry texture in water too.
    EXPECT_EQ(animation.GetDirectionRecord(CD_Up).sTextureWater, animation.GetDirectionRecord(CD_Up).sTexture);

    animation.Play(CD_Down);
    animation.Tick();
    EXPECT_FALSE(record.bSetTexture);
    // Entering water only marks the texture pending; the next Tick switches the sheet and clears
    // the flag.
    animation.SetInWater(true);
    EXPECT_TRUE(record.bSetTexture);
    EXPECT_TRUE(animation.GetFrameSet().bInTheWater);
    animation.Tick();
    EXPECT_FALSE(record.bSetTexture);
    animation.SetInWater(true);   // no change, nothing pending
    EXPECT_FALSE(record.bSetTexture);
}

TEST_F(CharacterAnimation, ASavedBounceHoldGoesOnAfterLoading)
{
    tSheet sheet;
    sheet.u = 3;
    sheet.v = 1;
    sheet.bounce = true;
    sheet.bounceDelay = 2;
    sheet.framesOrder = "0,1,2";
    auto   owned = MakeElement(sheet, true);
    enXml& element = *owned;
    enXml* event = element.AddChild("Events")->AddChild("Event");
    event->SetIntAttribute("iFrame", 1);
    event->SetStringAttribute("sEventID", "Middle");
    CAICharacterAnimation& original = Make(element);
    original.Play(CD_Right);
    for (int tick = 0; tick < 3; ++tick) {
        original.Tick();   // 1, 2, and the first held 2
    }
    enXml saved("AI");
    ASSERT_TRUE(original.SaveState(saved));

    CEntity owner;
    AttachModel(owner);
    // This animation is built from its owner alone, so every setting, frame list and direction
    // must come from the saved state.
    auto* restored = new CAICharacterAnimation(owner);
    owner.SetLifeTimeAI(restored);
    m_log.Clear();
    ASSERT_TRUE(restored->LoadState(saved));
    EXPECT_FALSE(m_log.Contains("Cannot"));
    EXPECT_EQ(restored->GetDirection(), CD_Right);
    EXPECT_TRUE(restored->GetDirectionRecord(CD_Right).bMirrorU);
    EXPECT_TRUE(restored->GetDirectionRecord(CD_Right).bSetTexture);
    EXPECT_EQ(restored->GetFrameSet().frames, (std::vector<int32_t>{0, 1, 2}));
    // Both continue the same pass from its fourth tick: the second held 2, then 1, 0, and a last 0
    // on which the pass ends, as in the first test's bounce hold case.
    const std::vector<int> expected = {2, 1, 0, 0};
    for (size_t tick = 0; tick < expected.size(); ++tick) {
        SCOPED_TRACE(tick);
        original.Tick();
        restored->Tick();
        EXPECT_EQ(restored->GetFrame(), expected[tick]);
        EXPECT_EQ(original.GetFrame(), expected[tick]);
        ExpectCell(*owner.GetModel(), expected[tick], 0, true);
    }
    EXPECT_FALSE(restored->IsPlaying());
}

// A damaged save may keep a good direction and spoil the shadow's; every
// frame shown indexes both, so the shadow shows the direction it always
// follows, and says so.
TEST_F(CharacterAnimation, ASavedShadowDirectionOutOfRangeFollowsTheDirection)
{
    tSheet sheet;
    sheet.looped = true;
    CAICharacterAnimation& original = Make(*MakeElement(sheet, true), true);
    original.Play(CD_Right);
    original.Tick();
    enXml saved("AI");
    ASSERT_TRUE(original.SaveState(saved));

    const struct { int32_t shadow; bool damaged; } cases[] = {
        {CD_UpRight, false}, {8, true}, {CD_None, true}, {-1, true}, {1000000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shadow);
        // Only the saved shadow direction differs between cases; the same saved state is loaded
        // each time.
        saved.SetIntSubParameter("eShadowDirection", c.shadow);
        CEntity owner;
        AttachModel(owner);
        // The restored owner needs its own child named Shadow, as the original had, to get a
        // shadow model.
        auto* shadow = new CEntity();
        shadow->SetName("Shadow");
        CModel* shadowModel = AttachModel(*shadow);
        owner.AddChild(shadow);
        auto* restored = new CAICharacterAnimation(owner);
        owner.SetLifeTimeAI(restored);
        m_log.Clear();
        ASSERT_TRUE(restored->LoadState(saved));
        EXPECT_EQ(m_log.Contains("saved shadow direction"), c.damaged);
        EXPECT_EQ(restored->GetDirection(), CD_Right);
        // Every case ends on UpRight, the direction after Right, so a bad value is replaced, not
        // clamped: -1 clamped would give Up.
        EXPECT_EQ(restored->GetShadowDirection(), CD_UpRight);
        restored->Tick();
        ASSERT_TRUE(restored->SetFrame(2));
        ExpectCell(*shadowModel, 2, 0, false);
    }
}

TEST_F(CharacterAnimation, SavedTexturesOutsideTheProgramFolderAreRefused)
{
    tSheet sheet;
    CAICharacterAnimation& original = Make(*MakeElement(sheet));
    enXml saved("AI");
    ASSERT_TRUE(original.SaveState(saved));
    // Textures\..\..\outside.tga starts inside but climbs two levels, one past the program folder,
    // so it is refused like the absolute and parent paths.
    const struct { const char* path; bool kept; } cases[] = {
        {"Textures\\Hero.tga", true},
        {"Z:\\dev\\zero", false},
        {"..\\..\\..\\etc\\passwd", false},
        {"Textures\\..\\..\\outside.tga", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (enXml* d = saved.FindChild("Directions")->GetFirstChild(); d; d = d->GetNext()) {
            d->SetStringSubParameter("sTexture", c.path);
        }
        CEntity owner;
        CAICharacterAnimation restored(owner);
        m_log.Clear();
        EXPECT_TRUE(restored.LoadState(saved));
        // All eight directions carry the path and each is refused on its own, hence eight
        // messages.
        EXPECT_EQ(m_log.Count("lies outside the program folder"), c.kept ? 0 : 8);
        const std::string& texture = restored.GetDirectionRecord(CD_Down).sTexture;
        EXPECT_EQ(texture.empty(), !c.kept);
        if (c.kept) {
            // A kept path is stored in a form MakeRelativePath turns back into the saved text.
            EXPECT_EQ(MakeRelativePath(texture), c.path);
        }
    }
}

// The opposite is four steps on, wrapping: Left, index 2, gives Right, index 6; CD_None and -3
// come back unchanged.
TEST(CharacterDirections, OppositeTurnsHalfRound)
{
    const int32_t expected[8] = {CD_Down, CD_DownRight, CD_Right, CD_UpRight, CD_Up, CD_UpLeft, CD_Left, CD_DownLeft};
    for (int32_t d = 0; d < 8; ++d) {
        EXPECT_EQ(GetOppositeDirection(d), expected[d]);
    }
    EXPECT_EQ(GetOppositeDirection(CD_None), CD_None);
    EXPECT_EQ(GetOppositeDirection(-3), -3);
}
}   // namespace
