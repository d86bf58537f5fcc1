// The seam between the game's model and its interface: the start-up's call
// fills every handler, and an event raised without its handler is dropped
// with one warning that names it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Windows/InterfaceEventHandlers.h"
#include "tests/support/CLogCapture.h"

namespace {

class InterfaceEventsTest : public ::testing::Test
{
protected:
    // The program's other tests run with the interface connected.
    ~InterfaceEventsTest() override { ConnectInterfaceEvents(); }
};

TEST_F(InterfaceEventsTest, TheConnectionLeavesNoHandlerEmpty)
{
    ResetInterfaceEvents();
    EXPECT_NE(EmptyInterfaceEvents(), std::vector<std::string>{});
    ConnectInterfaceEvents();
    EXPECT_EQ(EmptyInterfaceEvents(), std::vector<std::string>{});
}

TEST_F(InterfaceEventsTest, AnEventWithoutItsHandlerWarnsOnceAndGivesTheEmptyAnswer)
{
    ResetInterfaceEvents();
    const CLogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Interface::IsAnyWindowOpen());
        EXPECT_TRUE(Interface::IsWindowHidden(hashstring("Windows\\Map")));
        Interface::EnableBaloonToSpawn(BALOON_TRASH);
    }
    EXPECT_EQ(log.Count("Interface::IsAnyWindowOpen: no interface handler"), 1);
    EXPECT_EQ(log.Count("Interface::IsWindowHidden: no interface handler"), 1);
    EXPECT_EQ(log.Count("Interface::EnableBaloonToSpawn: no interface handler"), 1);
    EXPECT_EQ(log.Count("no interface handler"), 3);

    ConnectInterfaceEvents();
    Interface::IsAnyWindowOpen();
    Interface::HasPendingWindow();
    EXPECT_EQ(log.Count("no interface handler"), 3);
}

}  // namespace
