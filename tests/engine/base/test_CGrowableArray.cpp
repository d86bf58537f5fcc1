/*
 * Checks CGrowableArray's capacity growth, its by-value and by-reference storage, and its refusal
 * of zero-sized entries.
 */
#include <gtest/gtest.h>

#include "engine/base/CGrowableArray.h"

TEST(CGrowableArray, GrowsByDoublingFrom16)
{
    CGrowableArray array(CGrowableArray::KIND_BYVALUE, sizeof(int));
    EXPECT_EQ(array.GetCapacity(), 0u);
    // Capacity starts at 0 and becomes 16 on the first Add. It stays 16 through 16 entries, then
    // doubles to 32 on the 17th and to 64 on the 33rd.
    const struct { int adds; uint32_t capacity; } steps[] = {{1, 16}, {16, 16}, {17, 32}, {33, 64}};
    int added = 0;
    for (const auto& step : steps) {
        while (added < step.adds) {
            ASSERT_EQ(array.Add(&added), STATUS_OK);
            ++added;
        }
        EXPECT_EQ(array.GetCapacity(), step.capacity) << "after " << step.adds << " additions";
    }
    for (int i = 0; i < added; ++i) {
        EXPECT_EQ(*static_cast<int*>(array.GetPtr(i)), i);
    }
    // Each stored int equals its index, so 20 is found and 1000 is not; Contains compares stored
    // values, not addresses.
    int absent = 1000;
    int present = 20;
    EXPECT_TRUE(array.Contains(&present));
    EXPECT_FALSE(array.Contains(&absent));
}

TEST(CGrowableArray, ByReferenceStoresPointersWhateverTheEntrySize)
{
    // The entry size of 1 is ignored in this mode: each entry holds a pointer, and GetPtr returns
    // the address that was added.
    CGrowableArray array(CGrowableArray::KIND_BYREFERENCE, 1);
    EXPECT_EQ(array.GetBytesPerEntry(), sizeof(void*));
    double a = 1.0, b = 1.0;
    ASSERT_EQ(array.Add(&a), STATUS_OK);
    EXPECT_EQ(array.GetPtr(0), &a);
    EXPECT_TRUE(array.Contains(&a));
    EXPECT_FALSE(array.Contains(&b));   // equal value, other address
}

TEST(CGrowableArray, ZeroSizedEntriesAreRefused)
{
    // With a byte size of 0, Add fails and nothing is counted.
    CGrowableArray array(CGrowableArray::KIND_BYVALUE, 0);
    int value = 1;
    EXPECT_EQ(array.Add(&value), STATUS_FAIL);
    EXPECT_EQ(array.GetCount(), 0u);
}
