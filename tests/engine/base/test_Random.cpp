/*
 * Seed(1) puts CRandom::Next on a fixed sequence, and seeding again restarts it from its first
 * value.
 */
#include <gtest/gtest.h>

#include "engine/base/CRandom.h"

TEST(CRandom, FollowsTheGeneratorFromStateOne)
{
    CRandom::Seed(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected) {
        EXPECT_EQ(CRandom::Next(), value);
    }
    CRandom::Seed(1);
    EXPECT_EQ(CRandom::Next(), 41);
}
