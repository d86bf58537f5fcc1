// The set of a character's animations and the facing directions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/Player/CAICharacterAnimationSystem.h"
#include "tests/Source/Player/AnimationParts.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"

namespace
{
// A character with looped 2 x 1 animations named as given; "NoAnim" has no
// animation component.
class AnimationSystem : public ::testing::Test
{
protected:
    // The character the fixture fills in SetUp; its children are the animations, looked up by
    // name.
    CEntity     m_character;
    CLogCapture m_log;

    // Level 5 lets every warning the system writes reach the captured log.
    void SetUp() override
    {
        CDebugLog::Instance().SetDebugInfoLevel(5);
        Populate(m_character);
        // Cleared after Populate, so the counts in a test cover only lines written during the test
        // itself.
        m_log.Clear();
    }

    // Static so a test can build a second character the same way. Each animation fires "Start"
    // when played; "NoAnim" is a plain child with no AI.
    static void Populate(CEntity& character)
    {
        character.SetName("Hero");
        for (const char* name : {"Idle", "Walk", "Run"}) {
            character.AddChild(MakeAnimationEntity(name, 2, 1, "Start"));
        }
        auto* plain = new CEntity();
        plain->SetName("NoAnim");
        character.AddChild(plain);
    }

    // Installs the system as the character's lifetime AI, so a Tick or a switch finds the
    // character's children by the listed names.
    CAICharacterAnimationSystem& Make(const char* animations, const char* initial)
    {
        enXml element("AI");
        element.SetStringSubParameter("sAnimations", animations);
        element.SetStringSubParameter("sInitialAnimation", initial);
        auto* system = new CAICharacterAnimationSystem(element);
        m_character.SetLifeTimeAI(system);
        return *system;
    }
    bool Visible(const char* name) const { return Visible(m_character, name); }
    // Dereferences the child without checking, so the name must belong to a child of the
    // character.
    static bool Visible(const CEntity& character, const char* name)
    {
        return character.GetChildByName(name)->IsVisible();
    }
    CAICharacterAnimation* Animation(const char* name) const { return Animation(m_character, name); }
    // The static_cast takes the child's lifetime AI to be an animation, so only animation children
    // may be named; "NoAnim" may not.
    static CAICharacterAnimation* Animation(const CEntity& character, const char* name)
    {
        return static_cast<CAICharacterAnimation*>(character.GetChildByName(name)->GetLifeTimeAI());
    }
};

TEST_F(AnimationSystem, NamesStandAsWrittenAndOnlyAnimationsJoin)
{
    // Names are split at commas with no trimming: " Walk" is not found, the trailing comma gives
    // an empty name, and both show up in the logged messages with a double space.
    CAICharacterAnimationSystem& system = Make("Idle, Walk,NoAnim,Run,", "Idle");
    EXPECT_EQ(system.GetDirection(), CD_None);   // until resolved
    // The first Tick resolves the names, shows Idle facing down and hides the other listed ones.
    system.Tick();
    EXPECT_EQ(m_log.Count("Cannot find animation subentity  Walk for entity Hero"), 1);
    EXPECT_EQ(m_log.Count("Cannot find animation subentity  for entity Hero"), 1);
    EXPECT_FALSE(Visible("NoAnim"));   // hidden, left out silently
    EXPECT_TRUE(Visible("Idle"));
    EXPECT_FALSE(Visible("Run"));
    EXPECT_TRUE(Visible("Walk"));      // not listed, so untouched
    EXPECT_EQ(system.GetDirection(), CD_Down);
    EXPECT_EQ(Animation("Idle")->GetDirection(), CD_Down);
    EXPECT_TRUE(system.IsAnimationPlaying());
    EXPECT_FALSE(system.SwitchAnimation("NoAnim"));
    EXPECT_EQ(m_log.Count("Cannot switch to missing animation NoAnim"), 1);
}

TEST_F(AnimationSystem, SwitchingShowsOneAnimationAndNeverRestartsTheActiveOne)
{
    CAICharacterAnimationSystem& system = Make("Idle,Walk,Run", "Idle");
    // Switching before any Tick resolves the names first, so the switch can succeed.
    EXPECT_TRUE(system.SwitchAnimation("Walk"));   // resolves first
    EXPECT_FALSE(Visible("Idle"));
    EXPECT_TRUE(Visible("Walk"));
    // Ticking the animation directly moves it one frame, to 1.
    Animation("Walk")->Tick();
    EXPECT_EQ(system.GetAnimationFrame(), 1);
    // Switching to the active animation returns true but keeps its frame.
    EXPECT_TRUE(system.SwitchAnimation("Walk"));
    EXPECT_EQ(system.GetAnimationFrame(), 1);   // not restarted

    // An unknown name fails, logs once and leaves Walk active and shown.
    EXPECT_FALSE(system.SwitchAnimation("Swim"));
    EXPECT_EQ(m_log.Count("Cannot switch to missing animation Swim"), 1);
    EXPECT_TRUE(Visible("Walk"));
    EXPECT_EQ(system.GetActiveAnimationName(), hashstring("Walk"));

    // The direction set on the system goes to the active animation and is handed on to the next
    // one at the switch.
    system.SetDirection(CD_Left);
    EXPECT_EQ(Animation("Walk")->GetDirection(), CD_Left);
    EXPECT_TRUE(system.SwitchAnimation("Run"));
    EXPECT_EQ(Animation("Run")->GetDirection(), CD_Left);
    EXPECT_FALSE(Visible("Walk"));
}

TEST_F(AnimationSystem, WithoutAnActiveAnimationQueriesAreNeutral)
{
    // An empty initial name leaves the system with no active animation after it resolves.
    CAICharacterAnimationSystem& system = Make("Idle,Walk", "");
    EXPECT_FALSE(system.IsAnimationPlaying());
    EXPECT_FLOAT_EQ(system.GetAnimationPosition(), 0.0f);
    EXPECT_FALSE(system.SetAnimationPosition(0.5f));
    EXPECT_EQ(system.GetAnimationFrame(), 0);
    EXPECT_FALSE(system.SetAnimationFrame(1));
    EXPECT_FLOAT_EQ(system.GetCurrentAnchor().x, 0.0f);
    // These calls have nothing to return; afterwards the active index is expected to stay -1 and
    // both animations to stay hidden.
    system.SetInWater(true);
    system.RestartAnimation();
    system.ApplyAnimationFrame();
    EXPECT_EQ(system.GetActiveIndex(), -1);
    EXPECT_FALSE(Visible("Idle"));
    EXPECT_FALSE(Visible("Walk"));
}

TEST_F(AnimationSystem, ListenersJoinTheNamedAnimationOrAll)
{
    struct CRecorder : CAICharacterAnimation::CEventListener
    {
        bool OnAnimationEvent(const hashstring& id, int32_t, const hashstring& owner) override
        {
            calls.push_back(id.str() + ":" + owner.str());
            return true;
        }
        std::vector<std::string> calls;
    } recorder;
    CAICharacterAnimationSystem& system = Make("Idle,Walk,Run", "Idle");
    // The listener joins only Walk, so its start event is the only one it receives.
    system.AddEventListener(&recorder, "Walk");
    system.SwitchAnimation("Walk");
    system.SwitchAnimation("Run");   // no listener there: played as a sound
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Start:Walk"}));
    // The start events of the first Idle and of Run find no listener, and each logs one failed
    // lookup.
    EXPECT_EQ(m_log.Count("Failed to find event by name \"Start\""), 2);   // the first Idle and Run

    // An empty name joins the listener to every animation, so switching to Idle and restarting it
    // each deliver "Start:Idle".
    system.AddEventListener(&recorder, hashstring());
    system.SwitchAnimation("Idle");
    system.RestartAnimation();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Start:Walk", "Start:Idle", "Start:Idle"}));
}

TEST_F(AnimationSystem, ARestoredSystemShowsItsSavedAnimationWithoutRestartingIt)
{
    // Saved index 2 shows Run; -1 and 7 lie outside the three names and fall back to Idle.
    const struct { int saved; const char* shown; } cases[] = {{2, "Run"}, {-1, "Idle"}, {7, "Idle"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        CEntity character;
        Populate(character);
        enXml saved("AI");
        saved.SetStringSubParameter("sAnimations", "Idle,Walk,Run");
        saved.SetIntSubParameter("eDirection", CD_Right);
        saved.SetIntSubParameter("iActiveAnimation", c.saved);
        // The shown animation is turned up before the restore; after it, the animation still faces
        // up while the system faces right.
        Animation(character, c.shown)->SetDirection(CD_Up);
        // Built from the character and filled from the saved element, not from a definition.
        auto* restored = new CAICharacterAnimationSystem(character);
        character.SetLifeTimeAI(restored);
        EXPECT_TRUE(restored->LoadState(saved));
        EXPECT_TRUE(Visible(character, c.shown));
        EXPECT_EQ(restored->GetActiveAnimationName(), hashstring(c.shown));
        EXPECT_EQ(restored->GetDirection(), CD_Right);
        EXPECT_EQ(Animation(character, c.shown)->GetDirection(), CD_Up);   // its own saved state rules

        enXml again("AI");
        EXPECT_TRUE(restored->SaveState(again));
        int32_t active = -5;
        again.GetIntSubParameter("iActiveAnimation", active);
        // Saving again keeps 2 and writes 0 for the two indexes that fell back to Idle.
        EXPECT_EQ(active, c.saved == 2 ? 2 : 0);
    }
}

TEST(CharacterDirections, AnglesFallIntoSixteenthsWithBoundariesGoingUp)
{
    // 0, 90, -90 and 180 give the four main facings. A boundary goes to the sector above it: 22.5
    // gives DownRight and 157.5 gives Up, while -22.5 stays Down and -22.6 is DownLeft. 1000 and
    // -1000 give Up.
    const struct { float angle; CharacterDirection direction; } cases[] = {
        {0.0f, CD_Down},       {90.0f, CD_Right},      {-90.0f, CD_Left},     {180.0f, CD_Up},
        {-180.0f, CD_Up},      {22.5f, CD_DownRight},  {-157.5f, CD_UpLeft},  {1000.0f, CD_Up},
        {-1000.0f, CD_Up},     {-22.5f, CD_Down},      {-22.6f, CD_DownLeft}, {135.0f, CD_UpRight},
        {157.4f, CD_UpRight},  {157.5f, CD_Up},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(GetDirectionFromAngle(c.angle), c.direction);
    }
}

TEST(CharacterDirections, VectorsUseTheSinesOfTwentyTwoAndAHalfDegrees)
{
    // y grows downward: (0, -1) is Up and (0, 5) Down; the zero vector gives Right. With sin 22.5°
    // ≈ 0.383: (0.2, 1) has x / length ≈ 0.196 and stays Down; (0.5, 1) has ≈ 0.447 and is
    // DownRight; (-1, 0.3) has y / length ≈ 0.287 and stays Left.
    const struct { float x, y; CharacterDirection direction; } cases[] = {
        {0.0f, -1.0f, CD_Up},     {1.0f, 1.0f, CD_DownRight}, {-1.0f, 0.3f, CD_Left},  {0.0f, 0.0f, CD_Right},
        {-1.0f, -1.0f, CD_UpLeft}, {1.0f, -1.0f, CD_UpRight}, {-1.0f, 1.0f, CD_DownLeft}, {0.0f, 5.0f, CD_Down},
        {-3.0f, 0.0f, CD_Left},   {0.2f, 1.0f, CD_Down},      {0.5f, 1.0f, CD_DownRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(GetDirectionFromVector(CVector2(c.x, c.y)), c.direction);
    }
}
}   // namespace
