#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"

// What the xml tests share: a document's bytes and a deep comparison of
// two trees.

using tBytes = std::vector<uint8_t>;

// The fallback of the value getters that take one.
inline const std::string kNone;

// The binary document of `root`; a test failure when it cannot be written.
inline tBytes Write(const enXml& root)
{
    tBytes bytes;
    EXPECT_TRUE(BinaryXmlWriteDocument(root, bytes));
    return bytes;
}

// Deep equality: tags, attributes in order, children in order.
inline void ExpectSameTree(const enXml& a, const enXml& b)
{
    EXPECT_EQ(a.GetTag(), b.GetTag());
    ASSERT_EQ(a.GetAttributes().size(), b.GetAttributes().size()) << a.GetTag().c_str();
    for (size_t i = 0; i < a.GetAttributes().size(); ++i) {
        EXPECT_EQ(a.GetAttributes()[i].key, b.GetAttributes()[i].key);
        EXPECT_EQ(a.GetAttributes()[i].sValue, b.GetAttributes()[i].sValue) << a.GetTag().c_str();
    }
    ASSERT_EQ(a.GetChildCount(), b.GetChildCount()) << a.GetTag().c_str();
    for (const enXml *x = a.GetFirstChild(), *y = b.GetFirstChild(); x; x = x->GetNext(), y = y->GetNext()) {
        ExpectSameTree(*x, *y);
    }
}
