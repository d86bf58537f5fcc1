/*
 * Tests the music volume half of gaOptionsView::Tick against the process-wide broker and options.
 * SetUp sets the option to 80 before each test, and the helpers read and write the broker's value
 * directly.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "tests/e2e/showcase/gaOptionsView.h"

namespace {

class OptionsView : public ::testing::Test
{
protected:
    void SetUp() override { gaGlobalOptions::Instance().iMusicVolume = 80; }

    static float Shown()
    {
        // When the broker has no value, this stays -1, which lets the first test tell that nothing
        // was published.
        float value = -1.0f;
        CBroker::Instance().GetFloatSubParameter(gaOptionsView::kMusicVolumePath, value);
        return value;
    }
    static void Show(float value) { CBroker::Instance().SetFloatSubParameter(gaOptionsView::kMusicVolumePath, value); }
};

}  // namespace

// The broker is the process's: this runs first and finds the value unpublished.
TEST_F(OptionsView, PublishesTheMusicVolumeWhereNoneIsShown)
{
    ASSERT_FLOAT_EQ(Shown(), -1.0f);
    gaOptionsView::Tick();
    EXPECT_FLOAT_EQ(Shown(), 80.0f);
    EXPECT_EQ(gaGlobalOptions::Instance().iMusicVolume, 80);
}

TEST_F(OptionsView, TakesAChangedValueTruncatedAndKeptInRange)
{
    const struct { float shown; int32_t stored; } cases[] = {
        {49.9f, 49}, {0.0f, 0}, {100.0f, 100}, {150.0f, 100}, {-3.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Every expected value differs from 80, so each case is a real change rather than a match
        // that returns early.
        gaGlobalOptions::Instance().iMusicVolume = 80;
        Show(c.shown);
        gaOptionsView::Tick();
        EXPECT_EQ(gaGlobalOptions::Instance().iMusicVolume, c.stored);
    }
}

TEST_F(OptionsView, PutsTheOptionBackOverAValueThatIsNotANumber)
{
    Show(std::numeric_limits<float>::quiet_NaN());
    gaOptionsView::Tick();
    EXPECT_EQ(gaGlobalOptions::Instance().iMusicVolume, 80);
    EXPECT_FLOAT_EQ(Shown(), 80.0f);
}
