// The default lifetime and the default physics' saved state.
#include <gtest/gtest.h>

#include "engine/components/CAICoreComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

namespace
{

// Ticks the component until its owner is killed; the tick it happened on,
// or 0 when it never did within `limit`.
int TicksUntilKilled(CEntity& owner, C_AI& life, int limit)
{
    // Counting starts at 1, so a kill on the very first tick returns 1 and stays distinct from 0,
    // which means "never".
    for (int tick = 1; tick <= limit; ++tick) {
        life.Tick();
        if (owner.IsKilled()) {
            return tick;
        }
    }
    return 0;
}

// The table implies 60 ticks per second: 0.5 s gives 30 and 1 s gives 60. A time of 0 kills on the
// first tick. A negative time, or no key at all, never kills within 1000 ticks.
TEST(DefaultLifeTime, KillsAfterItsTimeInWholeTicksOrNever)
{
    const struct
    {
        const char* seconds;   // null: no key
        int         killedOn;
    } cases[] = {{"0.5", 30}, {"1", 60}, {"0", 1}, {"-1", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds ? c.seconds : "absent");
        enXml element("AI");
        if (c.seconds) {
            // The value is written as raw text, so "0.5" and "-1" reach the component exactly as
            // data files would give them.
            element.AddChild("fTimeToLive")->SetStringValue(c.seconds);
        }
        CEntity owner;
        auto*   life = new CAIDefaultLifeTime(element);
        // The entity holds the component in its lifetime slot, and the component is also given its
        // owner. Tick needs the owner to kill.
        owner.SetLifeTimeAI(life);
        life->SetOwner(&owner);
        EXPECT_EQ(TicksUntilKilled(owner, *life, 1000), c.killedOn);
    }
}

TEST(DefaultLifeTime, ARestoredLifeGoesOnCountingWhereItWasSaved)
{
    enXml element("AI");
    // 5 seconds is 300 ticks. 100 are spent before saving, so the restored component resumes at
    // 100 and kills on the 200th further tick.
    element.SetFloatSubParameter("fTimeToLive", 5.0f);
    CEntity owner;
    CAIDefaultLifeTime life(element);
    life.SetOwner(&owner);
    for (int tick = 0; tick < 100; ++tick) {
        life.Tick();
    }
    enXml saved("AI");
    ASSERT_TRUE(life.SaveState(saved));

    CEntity            restoredOwner;
    CAIDefaultLifeTime restored(restoredOwner);
    ASSERT_TRUE(restored.LoadState(saved));
    EXPECT_EQ(restored.GetNumTicks(), 100);
    EXPECT_EQ(TicksUntilKilled(restoredOwner, restored, 1000), 200);

    // "Never" survives a save as a small negative time.
    CAIDefaultLifeTime never{enXml("AI")};
    // The component is built from an element with no fTimeToLive. After a save and load its time
    // to live reads -1, which still never kills.
    enXml              savedNever("AI");
    ASSERT_TRUE(never.SaveState(savedNever));
    CAIDefaultLifeTime back(restoredOwner);
    ASSERT_TRUE(back.LoadState(savedNever));
    EXPECT_EQ(back.GetTimeToLive(), -1);
}

TEST(DefaultPhysics, SavesAndRestoresWithoutState)
{
    CEntity           owner;
    CAIDefaultPhysics physics(owner);
    enXml             element("AI");
    // Saving writes no child at all, and loading that empty element still succeeds.
    EXPECT_TRUE(physics.SaveState(element));
    EXPECT_EQ(element.GetFirstChild(), nullptr);
    EXPECT_TRUE(physics.LoadState(element));
}

}  // namespace
