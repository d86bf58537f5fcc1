/*
 * Checks CAISlider on an owner at (100, 50) holding a Track child with a world box and a Thumb
 * child. The slider places the thumb from its value, clamps and snaps values, follows and writes a
 * broker value, and takes drags only when its dialog is active and the press lands on the track.
 * The first Tick hides the thumb and the second places it, so most tests tick twice before
 * checking. The fixture fakes what the mouse is over by filling the hit manager's list through
 * HitAccess, and drives the button with replayed input polled before each Tick.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/frontend/CAISlider.h"
#include "tests/engine/frontend/FrontendTestWorld.h"
#include "tests/engine/frontend/MouseHits.h"

namespace {

// A flat box in the xy plane, z 0, from (x0, y0) to (x1, y1).
CBox MakeBox(float x0, float y0, float x1, float y1)
{
    CBox box;
    box.vMin = CVector3(x0, y0, 0.0f);
    box.vMax = CVector3(x1, y1, 0.0f);
    return box;
}

}  // namespace

// A slider at (100, 50) with a track 200 long and a thumb 20 wide: the
// thumb's left edge travels from x 100 to x 280.
class Slider : public FrontendWorld
{
protected:
    // Each call makes a new owner, track and thumb; trackLength sets the track box's x size.
    CAISlider* Make(const std::vector<std::pair<const char*, std::string>>& keys, float trackLength = 200.0f)
    {
        owner = new CEntity();
        owner->SetName("Slider");
        owner->Matrix().m[3][0] = 100.0f;
        owner->Matrix().m[3][1] = 50.0f;
        track = new CEntity();
        track->SetName("Track");
        track->SetLocalBB(MakeBox(0, 0, trackLength, 10));
        track->SetNeedsWorldBB(true);
        thumb = new CEntity();
        thumb->SetName("Thumb");
        // The thumb is 20 wide, so it travels trackLength - 20 along the track: 180 by default.
        thumb->SetLocalBB(MakeBox(0, 0, 20, 10));
        owner->AddChild(track);
        owner->AddChild(thumb);
        owner->UpdateGlobalMatrix(true);
        owner->UpdateGlobalVisibility();
        CAISlider* slider = new CAISlider(*MakeElement(keys));
        owner->AppendSuffixAI(slider);
        return slider;
    }

    // The thumb's screen x, read from its global matrix.
    float ThumbX() const { return GetTranslation(thumb->GetGlobalMatrix()).x; }

    void SetMouse(float x, float y)
    {
        CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", x);
        CBroker::Instance().SetFloatSubParameter("Mouse\\fYPosition", y);
    }
    void OverTrack(bool over)
    {
        // Replaces the hit manager's list directly: either one hit whose first entity is the
        // track, or none.
        std::vector<enHitManager::tHit>& hits = HitAccess::Hits(gaHitManager::Instance());
        hits.clear();
        if (over) {
            enHitManager::tHit hit;
            hit.pFirst = track;
            hits.push_back(hit);
        }
    }
    void Tick(CAISlider* slider)
    {
        // Polling first lets this Tick see the button state queued by Replay.
        m_input.Devices().Poll();
        slider->Tick();
    }
    // Presses over the track at x, then drags to each x in turn.
    void Drag(CAISlider* slider, float from, float to)
    {
        // y 55 is inside the track's y range, 50..60 on the screen.
        SetMouse(from, 55);
        OverTrack(true);
        m_input.Replay().MouseButton(0, true);
        Tick(slider);
        SetMouse(to, 55);
        Tick(slider);
    }

    CEntity* owner = nullptr;
    CEntity* track = nullptr;
    CEntity* thumb = nullptr;
};

TEST_F(Slider, FirstTickHidesTheThumbSecondPlacesItFromTheInitialValue)
{
    CAISlider* slider = Make({{"fInitialValue", "50"}});
    slider->Tick();
    EXPECT_FALSE(thumb->IsVisible());
    slider->Tick();
    EXPECT_TRUE(thumb->IsVisible());
    // Value 50 of 0..100 over 180 of travel: 100 + 90 = 190.
    EXPECT_FLOAT_EQ(ThumbX(), 190.0f);
    // 150 clamps to the range top, 100, at the end of travel, x 280.
    slider->SetValue(150.0f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 100.0f);
    EXPECT_FLOAT_EQ(ThumbX(), 280.0f);
    EXPECT_FLOAT_EQ(thumb->GetMatrix().m[3][0], 180.0f);   // local, under the owner
}

// The thumb is measured as the player sees it: an entity matrix that sizes
// it (as the demo's do) counts, not only its unscaled local box.
TEST_F(Slider, ThumbSizedByItsMatrixStillEndsWhereTheTrackEnds)
{
    CAISlider* slider = Make({{"fInitialValue", "100"}});
    thumb->Matrix().m[0][0] = 2.0f;   // 40 wide on the screen
    owner->UpdateGlobalMatrix(true);
    slider->Tick();
    slider->Tick();
    ASSERT_FALSE(slider->IsRefused());
    // Travel shrinks to 200 - 40 = 160, so the top value puts the thumb at 100 + 160 = 260.
    EXPECT_FLOAT_EQ(ThumbX(), 260.0f);
    slider->SetValue(0.0f);
    EXPECT_FLOAT_EQ(ThumbX(), 100.0f);
}

TEST_F(Slider, ReversedRangePutsItsMinimumAtTheTrackStart)
{
    CAISlider* slider = Make({{"fRangeMin", "100"}, {"fRangeMax", "0"}, {"fInitialValue", "100"}});
    slider->Tick();
    slider->Tick();
    EXPECT_FLOAT_EQ(ThumbX(), 100.0f);
    // -5 lies outside the range and clamps to 0, which in this reversed range sits at the end of
    // the track, x 280.
    slider->SetValue(-5.0f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(ThumbX(), 280.0f);
}

TEST_F(Slider, DragSnapsToStepsHalvesAwayFromZero)
{
    // The drag ends at 100 + 180 × fraction, so 0.44 means 44: step 10 gives 40; 0.45 means 45,
    // which rounds away from zero to 50; a step of -5 acts as 5 and gives 45; step 0 keeps 44;
    // fractions past the track clamp to 0 or 100.
    const struct { const char* step; float fraction; float value; } cases[] = {
        {"10", 0.44f, 40.0f}, {"10", 0.45f, 50.0f}, {"-5", 0.44f, 45.0f}, {"0", 0.44f, 44.0f},
        {"0", 1.5f, 100.0f},  {"0", -1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.fraction));
        // A new slider per case, written to a broker path the test reads back.
        CAISlider* slider = Make({{"fValueStep", c.step}, {"sBrokerValue", "Options\\fMusicVolume"}});
        slider->Tick();
        slider->Tick();
        Drag(slider, 150, 100.0f + 180.0f * c.fraction);
        EXPECT_TRUE(slider->IsDragging());
        EXPECT_NEAR(slider->GetValue(), c.value, 1e-3f);
        EXPECT_NEAR(ThumbX(), 100.0f + 1.8f * c.value, 1e-3f);
        // Dragging writes the value to the broker as well.
        EXPECT_NEAR(CBroker::Instance().GetFloatSubParameterRet("Options\\fMusicVolume", -1.0f), c.value, 1e-3f);
        m_input.Replay().MouseButton(0, false);
        Tick(slider);
        EXPECT_FALSE(slider->IsDragging());
        // The owner is killed and the manager updated so each case's slider is alone.
        owner->Kill();
        enEntityManager::Instance().Update();
    }
}

TEST_F(Slider, FollowsTheBrokerWithoutWritingItBack)
{
    CAISlider* slider = Make({{"sBrokerValue", "Options\\fMusicVolume"}, {"fInitialValue", "10"}});
    slider->Tick();
    slider->Tick();
    // A broker change is picked up on the next tick: 75 puts the thumb at 100 + 1.8 × 75 = 235.
    CBroker::Instance().SetFloatSubParameter("Options\\fMusicVolume", 75.0f);
    Tick(slider);
    EXPECT_FLOAT_EQ(slider->GetValue(), 75.0f);
    EXPECT_FLOAT_EQ(ThumbX(), 235.0f);
    // The mouse over the track without a press changes nothing.
    OverTrack(true);
    SetMouse(110, 55);
    Tick(slider);
    EXPECT_FLOAT_EQ(slider->GetValue(), 75.0f);
    // The broker is not written back either.
    EXPECT_FLOAT_EQ(CBroker::Instance().GetFloatSubParameterRet("Options\\fMusicVolume", -1.0f), 75.0f);
}

TEST_F(Slider, InputWaitsForItsDialogAndAPressOnTheTrack)
{
    CAISlider* slider = Make({{"sOwnerID", "Options"}, {"sBrokerValue", "Options\\fMusicVolume"}});
    slider->Tick();
    slider->Tick();
    // No dialog is active yet, so the press over the track does nothing, and the button stays
    // down.
    Drag(slider, 150, 190);   // no active dialog
    EXPECT_FALSE(slider->IsDragging());
    CTestDialog* dialog = MakeDialog("OPTIONS");   // letter case ignored
    Manager().ActivateDialog(hashstring("OPTIONS"));
    ASSERT_EQ(Manager().GetActiveDialogID(), dialog->GetID());
    // Release first, so the next press is a fresh one.
    m_input.Replay().MouseButton(0, false);
    Tick(slider);
    OverTrack(false);   // pressed off the track
    m_input.Replay().MouseButton(0, true);
    Tick(slider);
    EXPECT_FALSE(slider->IsDragging());
    m_input.Replay().MouseButton(0, false);
    Tick(slider);
    // Over the track with its dialog active: x 190 gives (190 - 100) / 180 = 0.5, value 50.
    Drag(slider, 150, 190);
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_FLOAT_EQ(slider->GetValue(), 50.0f);
    // The drag goes on off the track while the button is held.
    OverTrack(false);
    // x 1000 is past the track's end and clamps to 100.
    SetMouse(1000, 55);
    Tick(slider);
    EXPECT_FLOAT_EQ(slider->GetValue(), 100.0f);
}

TEST_F(Slider, StaticAccessByIdentifier)
{
    CAISlider* slider = Make({{"sID", "Volume"}});
    // SetSliderValue finds the slider by its sID.
    EXPECT_TRUE(CAISlider::SetSliderValue(hashstring("Volume"), 30.0f));
    EXPECT_FLOAT_EQ(slider->GetValue(), 30.0f);
    EXPECT_FLOAT_EQ(CAISlider::GetSliderValue(hashstring("Volume"), -1.0f), 30.0f);
    // A control with that sID that is not a slider is refused.
    MakeControl({{"sID", "NotASlider"}});
    EXPECT_FALSE(CAISlider::SetSliderValue(hashstring("NotASlider"), 30.0f));
    EXPECT_FLOAT_EQ(CAISlider::GetSliderValue(hashstring("Missing"), -1.0f), -1.0f);
    // One warning across the two failed lookups.
    EXPECT_EQ(m_log.Count("Warning: Unable to find control"), 1);
}

TEST_F(Slider, UnusableGeometryIsRefusedAndNeverWritesNaN)
{
    // Both leave nothing to measure: a range of 50..50, or a 20 long track under a 20 wide thumb,
    // which gives no travel.
    const struct { const char* name; const char* min; const char* max; float track; } cases[] = {
        {"equal limits", "50", "50", 200.0f},
        {"track as long as the thumb", "0", "100", 20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the warning count is this case's alone.
        m_log.Clear();
        // Set before the slider exists, to show that the refused slider never overwrites it.
        CBroker::Instance().SetFloatSubParameter("Options\\fMusicVolume", 7.0f);
        CAISlider* slider =
            Make({{"fRangeMin", c.min}, {"fRangeMax", c.max}, {"sBrokerValue", "Options\\fMusicVolume"}}, c.track);
        slider->Tick();
        slider->Tick();
        Drag(slider, 110, 150);
        EXPECT_TRUE(slider->IsRefused());
        EXPECT_FALSE(slider->IsDragging());
        EXPECT_EQ(m_log.Count("Warning: Slider"), 1);
        EXPECT_TRUE(std::isfinite(ThumbX()));
        EXPECT_FLOAT_EQ(CBroker::Instance().GetFloatSubParameterRet("Options\\fMusicVolume", -1.0f), 7.0f);
        m_input.Replay().MouseButton(0, false);
        Tick(slider);
        owner->Kill();
        enEntityManager::Instance().Update();
    }
}

TEST_F(Slider, MeasuresAgainWhenTheOwnerMoves)
{
    CAISlider* slider = Make({{"fInitialValue", "0"}});
    slider->Tick();
    slider->Tick();
    EXPECT_FLOAT_EQ(ThumbX(), 100.0f);
    // Moving the owner to x 300 moves the track, and the next SetValue places the thumb from
    // there.
    owner->Matrix().m[3][0] = 300.0f;
    owner->UpdateGlobalMatrix(true);
    slider->SetValue(0.0f);
    EXPECT_FLOAT_EQ(ThumbX(), 300.0f);
}

TEST_F(Slider, VerticalRunsAlongY)
{
    CAISlider* slider = Make({{"bVertical", "true"}, {"fInitialValue", "100"}});
    // A track 200 high under a thumb 10 high: the thumb travels y 50 .. 240.
    track->SetLocalBB(MakeBox(0, 0, 10, 200));
    slider->Tick();
    slider->Tick();
    // Value 100 sits at the end of travel: 50 + 190 = 240.
    EXPECT_FLOAT_EQ(GetTranslation(thumb->GetGlobalMatrix()).y, 240.0f);
    EXPECT_FLOAT_EQ(ThumbX(), 100.0f);   // the other axis untouched
}
