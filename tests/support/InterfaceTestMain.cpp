// The entry of the test programs that drive the game's model together with
// its interface: the interface is connected the way the program's start-up
// connects it, before any test runs.
#include <gtest/gtest.h>

#include "Source/Windows/InterfaceEventHandlers.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ConnectInterfaceEvents();
    return RUN_ALL_TESTS();
}
