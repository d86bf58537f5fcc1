/*
 * Checks the engine's string hashing and interning: the raw HashString function on worked values,
 * a HashStringPool that hands out one record per distinct text and keeps its records in a
 * self-ordering list, and the hashstring handle built on one pool per tag. The pool tests use a
 * pool of their own so positions are known: the empty record is there before any Intern call, at
 * position 0, and each new text goes after the others. Handles compare by the record they point
 * to, so equal text under one tag means equal handles.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/xml/hashstring.h"

TEST(HashString, WorkedValues)
{
    EXPECT_EQ(HashString(""), 0u);
    // Each byte goes into the low byte as earlier ones move up: 'a', 'b', 'c' are 0x61, 0x62,
    // 0x63, and the first character ends highest.
    EXPECT_EQ(HashString("abc"), 0x00616263u);
    // After four bytes the first is rotated into the lowest byte again.
    EXPECT_EQ(HashString("abcde"), HashString("ebcda"));
    // Bytes count as signed.
    EXPECT_EQ(static_cast<int32_t>(HashString("\xE9")), -23);
    // A null pointer hashes like the empty text.
    EXPECT_EQ(HashString(nullptr), 0u);
}

class HashStringPoolOrder : public ::testing::Test
{
protected:
    HashStringPool m_pool;   // a private pool, so positions are known
};

TEST_F(HashStringPoolOrder, EmptyTextIsTheFirstRecord)
{
    const HashStringRecord* empty = m_pool.Intern("");
    EXPECT_EQ(empty, m_pool.GetEmpty());
    EXPECT_EQ(m_pool.GetPosition(empty), 0);
    EXPECT_EQ(empty->iHash, 0u);
    // The empty record exists before any call, so interning "" adds nothing and the count stays at
    // one.
    EXPECT_EQ(m_pool.GetCount(), 1u);
}

TEST_F(HashStringPoolOrder, SameTextSameRecordAndCaseMatters)
{
    const HashStringRecord* value = m_pool.Intern("Value");
    EXPECT_EQ(m_pool.Intern("Value"), value);
    EXPECT_NE(m_pool.Intern("value"), value);
    // Three records: the empty one, "Value" and "value".
    EXPECT_EQ(m_pool.GetCount(), 3u);
    // Only the bytes before a zero byte count.
    EXPECT_EQ(m_pool.Intern(std::string_view("Value\0x", 7)), value);
}

TEST_F(HashStringPoolOrder, CollidingTextsGetTheirOwnRecords)
{
    const HashStringRecord* a = m_pool.Intern("abcde");
    const HashStringRecord* b = m_pool.Intern("ebcda");
    ASSERT_NE(a, b);
    EXPECT_EQ(a->iHash, b->iHash);
    // Repeated lookups must keep the colliding texts apart, also after hits have reordered the
    // list.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_pool.Intern("abcde"), a);
        EXPECT_EQ(m_pool.Intern("ebcda"), b);
    }
}

TEST_F(HashStringPoolOrder, AHitMovesOnePlaceTowardsTheFront)
{
    for (const char* text : {"p1", "p2", "p3", "p4", "p5", "p6"}) {
        m_pool.Intern(text);
    }
    // The empty record holds position 0, so p1 to p6 sit at 1 to 6 and "p5" is at 5.
    const HashStringRecord* fourth = m_pool.GetAt(4);
    const HashStringRecord* fifth  = m_pool.GetAt(5);
    ASSERT_EQ(fifth->sText, "p5");
    // A hit on p5 swaps it with the record just before it; it does not jump to the front.
    m_pool.Intern("p5");
    EXPECT_EQ(m_pool.GetAt(4), fifth);
    EXPECT_EQ(m_pool.GetAt(5), fourth);
    EXPECT_EQ(m_pool.GetPosition(fifth), 4);
    EXPECT_EQ(m_pool.GetPosition(fourth), 5);
    // The front record stays where it is.
    m_pool.Intern("");
    EXPECT_EQ(m_pool.GetAt(0), m_pool.GetEmpty());
    // The first hit moves p1 from 1 to 0, past the empty record; the second finds it at the front
    // and leaves it there.
    m_pool.Intern("p1");
    m_pool.Intern("p1");
    EXPECT_EQ(m_pool.GetAt(0)->sText, "p1");
    EXPECT_EQ(m_pool.GetAt(1), m_pool.GetEmpty());
}

TEST(HashStringHandle, EqualityIsIdentityAndEmptyIsShared)
{
    const hashstring a("Name");
    const hashstring b(std::string("Name"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, hashstring("name"));
    EXPECT_EQ(hashstring(), hashstring(""));
    EXPECT_TRUE(hashstring().empty());
    EXPECT_STREQ(hashstring().c_str(), "");
    // The handle's hash is HashString of its text.
    EXPECT_EQ(a.GetHash(), HashString("Name"));
    // A strict order that agrees with equality.
    const hashstring c("Other");
    // Different texts order one way round only, and equal handles are never less than each other.
    EXPECT_TRUE((a < c) != (c < a));
    EXPECT_FALSE(a < b || b < a);
}

TEST(HashStringHandle, CompareWithText)
{
    const hashstring name("Name");
    const struct { const char* text; bool equal; } cases[] = {
        {"Name", true}, {"Nam", false}, {"Names", false}, {"name", false}, {"NAME", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(name.compare(c.text) == 0, c.equal);
    }
    EXPECT_EQ(hashstring().compare(""), 0);
    EXPECT_EQ(hashstring().compare(nullptr), 0);
}

TEST(HashStringHandle, TagsHaveSeparatePools)
{
    const hashstring             plain("Textures\\Tree.dds");
    const hashstring_texturepath path("Textures\\Tree.dds");
    // The same text under another tag lands in that tag's pool, so the records differ while the
    // text reads the same.
    EXPECT_NE(static_cast<const void*>(plain.GetRecord()), static_cast<const void*>(path.GetRecord()));
    EXPECT_EQ(plain.str(), path.str());
    EXPECT_NE(&GetHashStringPool<_hashstring_HashStringTag_>(),
              &GetHashStringPool<_hashstring_texturepath_HashStringTag_>());
}

TEST(HashStringHandle, ReadsWordsFromAStream)
{
    std::istringstream stream("   first \t second  ");
    hashstring         word("stale");
    stream >> word;
    EXPECT_EQ(word, hashstring("first"));
    stream >> word;
    EXPECT_EQ(word, hashstring("second"));
    // With nothing left the read fails, and the handle is reset to the empty one instead of
    // keeping "second".
    stream >> word;
    EXPECT_EQ(word, hashstring());
    EXPECT_TRUE(stream.fail());
}
