/*
 * Tests the binary XML writer and reader against hand-built bytes. It checks exact output, values
 * typed by name prefix, short and long count forms, and version 1 files with and without a version
 * byte. It also checks the writer's refusals, the depth limit, and that damaged or truncated input
 * is refused with a reason. Name, Cat and WithChecksum assemble bodies byte by byte, so the reader
 * also meets input the writer would never produce. WithChecksum must be applied last, because the
 * reader expects the checksum after the body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/engine/xml/XmlTestTrees.h"
#include "tests/support/CLogCapture.h"

namespace {

// Two-byte big-endian length, then the raw text: "Hut" gives 00 03 'H' 'u' 't'.
tBytes Name(const std::string& text)
{
    tBytes bytes = {uint8_t(text.size() >> 8), uint8_t(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Concatenates the parts in the order given.
tBytes Cat(std::initializer_list<tBytes> parts)
{
    tBytes all;
    for (const tBytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Appends the 64-bit checksum of the body, least significant byte first.
tBytes WithChecksum(tBytes body)
{
    const uint64_t sum = BinaryXmlChecksum(body.data(), body.size());
    for (int i = 0; i < 8; ++i) {
        body.push_back(uint8_t(sum >> (8 * i)));
    }
    return body;
}

// On failure the reader returns null, and when reason is given it receives a message; the tests
// compare those messages exactly.
std::unique_ptr<enXml> Read(const tBytes& bytes, std::string* reason = nullptr)
{
    return BinaryXmlReadDocument(bytes.data(), bytes.size(), reason);
}

std::unique_ptr<enXml> OptionsDocument()
{
    auto root = std::make_unique<enXml>("Options");
    root->AddChild("bFirstLaunch")->SetStringValue("true");
    return root;
}

// The expected body of OptionsDocument without its checksum; both names appear in the
// length-prefixed form built by Name.
const tBytes kOptionsBody = Cat({{0x02}, Name("Options"), {0x00, 0x00, 0x01}, Name("bFirstLaunch"), {0x01, 0x06, 0x01}});

}  // namespace

// Fixed checksum bytes for "abc" pin both the checksum function and the byte order WithChecksum
// uses.
TEST(BinaryXmlGolden, Checksum)
{
    const uint8_t abc[] = {0x61, 0x62, 0x63};
    tBytes bytes = WithChecksum(tBytes(abc, abc + 3));
    // The bytes from index 3 on are the eight appended checksum bytes.
    EXPECT_EQ(tBytes(bytes.begin() + 3, bytes.end()), (tBytes{0x26, 0x01, 0, 0, 0x8E, 0x01, 0, 0}));
}

TEST(BinaryXmlGolden, OptionsDocumentBytesAndBack)
{
    // The writer must reproduce the hand-built body exactly, checksum included.
    const tBytes written = Write(*OptionsDocument());
    EXPECT_EQ(written, WithChecksum(kOptionsBody));

    std::unique_ptr<enXml> root = Read(written);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetTag(), hashstring("Options"));
    ASSERT_EQ(root->GetChildCount(), 1);
    const enXml* child = root->GetFirstChild();
    EXPECT_EQ(child->GetTag(), hashstring("bFirstLaunch"));
    EXPECT_EQ(child->GetStringValueRet(kNone), "true");
    // The text set by SetStringValue comes back as the child's single attribute.
    EXPECT_EQ(child->GetAttributes().size(), 1u);
}

TEST(BinaryXmlGolden, DictionaryNamesCostOneByte)
{
    enXml root("Entity");
    root.SetStringAttribute("Name", "Model");
    root.AddChild("SubEntity");
    // Every name and the value "Model" are dictionary codes, so the whole document is eleven bytes
    // with no length-prefixed text.
    EXPECT_EQ(Write(root), WithChecksum({0x02, 0x80, 0x00, 0x01, 0x01, 0x81, 0x83, 0x8C, 0x00, 0x00, 0x00}));
}

TEST(BinaryXmlValues, TypedValuesReadBackInTheirTextForms)
{
    // Values are stored by the type their name's prefix selects and formatted again on reading. So
    // a float keeps six significant digits, an unparsable int reads as 0, a dword comes back in
    // lowercase hex, and a short vector is padded with 0. "false" is matched without regard to
    // case.
    const struct { const char* name; const char* text; const char* read; } cases[] = {
        {"fSpeed", "1.2345678", "1.23457"},
        {"bFirstLaunch", "0", "true"},          // only "false" is false
        {"bShown", "FALSE", "false"},
        {"iCount", "-5", "-5"},
        {"iBad", "abc", "0"},
        {"dwColor", "FF00ff", "ff00ff"},
        {"p3Position", "1,2", "1,2,0"},
        {"b3WorldBB", "1,2,3", "1,2,3,-1.19209e-07,-1.19209e-07,-1.19209e-07"},
        {"sName", "Entity", "Entity"},
        {"sText", "", ""},
        {"Value", "kept as text", "kept as text"},
        {"bounds", "x", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enXml root("Root");
        root.AddChild(c.name)->SetStringValue(c.text);
        std::unique_ptr<enXml> back = Read(Write(root));
        ASSERT_NE(back, nullptr);
        std::string text;
        // Looks up the child by name and returns its text.
        EXPECT_TRUE(back->GetStringSubParameter(c.name, text));
        EXPECT_EQ(text, c.read);
    }
}

TEST(BinaryXmlValues, PrefixRules)
{
    // A prefix types a name only when an uppercase letter follows it, as "fSpeed" against "f",
    // "p3" and "p3x"; "s_" also gives a string. Names without a known prefix, such as "p4X" or
    // "Options", stay untyped.
    const struct { const char* name; eBinaryXmlType type; } cases[] = {
        {"fSpeed", BINXML_FLOAT}, {"b3WorldBB", BINXML_BOX}, {"bFirstLaunch", BINXML_BOOL},
        {"p3Position", BINXML_VECTOR3}, {"iNumSlots", BINXML_INT}, {"dwColor", BINXML_DWORD},
        {"sName", BINXML_STRING}, {"s_", BINXML_STRING}, {"Value", BINXML_NONE}, {"Options", BINXML_NONE},
        {"bounds", BINXML_NONE}, {"f", BINXML_NONE}, {"p3", BINXML_NONE}, {"p3x", BINXML_NONE},
        {"p4X", BINXML_NONE}, {"d", BINXML_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BinaryXmlTypeOfName(c.name), c.type);
    }
}

TEST(BinaryXmlValues, ElementsThatLookTypedStayElements)
{
    // Each of these typed-looking elements carries more than a single value: an extra attribute, a
    // child, or an attribute other than the value. They must round-trip as ordinary elements.
    enXml root("Root");
    enXml* two = root.AddChild("fSpeed");
    two->SetStringValue("1.5");
    two->SetStringAttribute("Unit", "m");
    enXml* withChild = root.AddChild("fWithChild");
    withChild->SetStringValue("2");
    withChild->AddChild("x");
    root.AddChild("fOther")->SetStringAttribute("NotValue", "3");
    std::unique_ptr<enXml> back = Read(Write(root));
    ASSERT_NE(back, nullptr);
    ExpectSameTree(root, *back);
}

TEST(BinaryXmlCounts, ShortAndLongForms)
{
    // The short form has 6 bits of attribute count, 10 bits of child count, and a first byte that
    // must not be 0xFF. Otherwise a 0xFF marker is followed by two 4-byte little-endian counts,
    // e.g. 800 = 0x320 gives 20 03 00 00.
    const struct { int attributes; int children; tBytes counts; } cases[] = {
        {63, 700, {0xBF, 0xBC}},                              // short: 0x3F | (700 >> 2 & 0xC0), 700 & 0xFF
        {63, 800, {0xFF, 63, 0, 0, 0, 0x20, 0x03, 0, 0}},     // the short byte would be 0xFF
        {0, 1024, {0xFF, 0, 0, 0, 0, 0x00, 0x04, 0, 0}},
        {64, 0, {0xFF, 64, 0, 0, 0, 0, 0, 0, 0}},
        {3, 1023, {0xC3, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.attributes) + " attributes, " + std::to_string(c.children) + " children");
        enXml root("E");
        for (int i = 0; i < c.attributes; ++i) {
            root.SetStringAttribute("a" + std::to_string(i), "v");
        }
        for (int i = 0; i < c.children; ++i) {
            root.AddChild("c");
        }
        const tBytes bytes = Write(root);
        // For a root named "E" the counts begin at byte 5.
        ASSERT_GT(bytes.size(), 5 + c.counts.size());
        EXPECT_EQ(tBytes(bytes.begin() + 5, bytes.begin() + 5 + c.counts.size()), c.counts);
        std::unique_ptr<enXml> back = Read(bytes);
        ASSERT_NE(back, nullptr);
        ExpectSameTree(root, *back);
    }
}

TEST(BinaryXmlVersions, VersionOneWithAndWithoutTheVersionByte)
{
    // Root "Entity" with one attribute Name="Hut" and one child "Model".
    const tBytes tree = Cat({{0x80, 0x00, 0x01, 0x01, 0x81}, Name("Hut"), {0x83, 0x00, 0x00, 0x00}});
    // The same tree read once with the 0x01 version byte and once without it.
    for (const tBytes& body : {Cat({{0x01}, tree}), tree}) {
        std::unique_ptr<enXml> root = Read(WithChecksum(body));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetTag(), hashstring("Entity"));
        // GetRootName returns the "Name" attribute, here "Hut".
        EXPECT_EQ(root->GetRootName(), "Hut");
        ASSERT_EQ(root->GetChildCount(), 1);
        EXPECT_EQ(root->GetFirstChild()->GetTag(), hashstring("Model"));
    }
}

TEST(BinaryXmlVersions, VersionOneHasNoLongForm)
{
    // 0xFF in version 1 is 63 attributes and the two high bits of the child count.
    tBytes body = {0x01, 0x8A, 0x00, 0xFF, 0x02};
    for (int i = 0; i < 63; ++i) {
        body.insert(body.end(), {0x81, 0x8D});   // Name = "" (a code past the dictionary)
    }
    for (int i = 0; i < 0x302; ++i) {
        body.insert(body.end(), {0x83, 0x07});   // Model, an unknown kind: name only
    }
    std::unique_ptr<enXml> root = Read(WithChecksum(body));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetTag(), hashstring("Entity"));   // the second "Entity" code
    EXPECT_EQ(root->GetAttributes().size(), 63u);
    EXPECT_EQ(root->GetAttributes()[0].sValue, "");
    EXPECT_EQ(root->GetChildCount(), 0x302);
}

TEST(BinaryXmlWriter, RefusesWhatTheReaderWouldReject)
{
    // Text of exactly kBinaryXmlMaxTextLength bytes is accepted; one byte more must be refused.
    const std::string longest(kBinaryXmlMaxTextLength, 'x');
    const std::string tooLong(kBinaryXmlMaxTextLength + 1, 'x');
    const struct { const char* name; void (*build)(enXml&, const std::string&); bool ok; const char* log; } cases[] = {
        {"empty child name", [](enXml& r, const std::string&) { r.AddChild(hashstring()); }, false, "without a name"},
        {"longest name", [](enXml& r, const std::string& l) { r.AddChild(l); }, true, ""},
        {"longest value", [](enXml& r, const std::string& l) { r.SetStringAttribute("a", l); }, true, ""},
        {"empty attribute name", [](enXml& r, const std::string&) { r.SetStringAttribute(hashstring(), "v"); }, false,
         "an attribute without a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enXml root("Root");
        c.build(root, longest);
        tBytes bytes;
        // Collects what the writer logs, so the refusal message can be checked.
        CLogCapture capture;
        EXPECT_EQ(BinaryXmlWriteDocument(root, bytes), c.ok);
        if (c.ok) {
            std::unique_ptr<enXml> back = Read(bytes);
            ASSERT_NE(back, nullptr);
            ExpectSameTree(root, *back);
        } else {
            // A refused write leaves the output empty.
            EXPECT_TRUE(bytes.empty());
            EXPECT_TRUE(capture.Contains(c.log));
        }
    }
    const struct { const char* name; void (*build)(enXml&, const std::string&); } tooLongCases[] = {
        {"name", [](enXml& r, const std::string& t) { r.AddChild(t); }},
        {"attribute name", [](enXml& r, const std::string& t) { r.SetStringAttribute(t, "v"); }},
        {"attribute value", [](enXml& r, const std::string& t) { r.SetStringAttribute("a", t); }},
        {"string value node", [](enXml& r, const std::string& t) { r.SetStringSubParameter("sText", t); }},
    };
    for (const auto& c : tooLongCases) {
        SCOPED_TRACE(c.name);
        enXml root("Root");
        c.build(root, tooLong);
        tBytes bytes;
        CLogCapture capture;
        // Each too-long text is refused wherever it appears: element name, attribute name,
        // attribute value or value node.
        EXPECT_FALSE(BinaryXmlWriteDocument(root, bytes));
        EXPECT_TRUE(capture.Contains("longer than 32767 bytes"));
    }
    // A default-constructed element has no tag and cannot be written.
    enXml empty;
    tBytes bytes;
    EXPECT_FALSE(BinaryXmlWriteDocument(empty, bytes));
}

namespace {

// A chain of `depth` elements, written by hand so the writer's own limit is
// not in the way.
tBytes NestedBody(int depth)
{
    // Every element but the last has one child, so the chain is exactly depth elements deep.
    tBytes body = {0x02};
    for (int i = 1; i < depth; ++i) {
        body.insert(body.end(), {0x83, 0x00, 0x00, 0x01});
    }
    body.insert(body.end(), {0x83, 0x00, 0x00, 0x00});
    return body;
}

}  // namespace

TEST(BinaryXmlDepth, DeepestAcceptedAndOneMore)
{
    std::string reason;
    // Exactly kBinaryXmlMaxDepth levels are read; one more fails with the reason text, and so does
    // a chain of 100000.
    EXPECT_NE(Read(WithChecksum(NestedBody(kBinaryXmlMaxDepth))), nullptr);
    EXPECT_EQ(Read(WithChecksum(NestedBody(kBinaryXmlMaxDepth + 1)), &reason), nullptr);
    EXPECT_EQ(reason, "nesting deeper than 256 elements");
    EXPECT_EQ(Read(WithChecksum(NestedBody(100000))), nullptr);

    enXml root("Model");
    enXml* node = &root;
    // The writer enforces the same limit: a chain of kBinaryXmlMaxDepth writes, and one added
    // level makes it fail.
    for (int i = 1; i < kBinaryXmlMaxDepth; ++i) {
        node = node->AddChild("Model");
    }
    tBytes bytes;
    EXPECT_TRUE(BinaryXmlWriteDocument(root, bytes));
    node->AddChild("Model");
    CLogCapture capture;
    EXPECT_FALSE(BinaryXmlWriteDocument(root, bytes));
    EXPECT_TRUE(capture.Contains("nesting deeper"));
}

TEST(BinaryXmlDamage, EveryChangedByteIsCaught)
{
    const tBytes good = WithChecksum(kOptionsBody);
    for (size_t i = 0; i < good.size(); ++i) {
        // Flipping one bit, the top bit or all bits at every offset, including the checksum bytes,
        // must make the read fail.
        for (const uint8_t change : {0x01, 0x80, 0xFF}) {
            tBytes bad = good;
            bad[i] ^= change;
            EXPECT_EQ(Read(bad), nullptr) << "byte " << i << " ^ " << int(change);
        }
    }
}

TEST(BinaryXmlDamage, TruncatedFilesAreRefused)
{
    enXml root("Scene");
    root.SetStringAttribute("Name", "Intro");
    for (int i = 0; i < 4; ++i) {
        enXml* child = root.AddChild("Entity");
        child->SetStringSubParameter("FileName", "Entities\\Hut.xml");
        child->SetFloatSubParameter("fSpeed", 2.5f);
        child->SetBoxSubParameter("b3LocalBB", CBox());
    }
    const tBytes good = Write(root);
    // The written document without its eight checksum bytes.
    const tBytes body(good.begin(), good.end() - 8);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // Cut as it lies on disk, and cut with a checksum that matches, which
        // leaves the reader's own bounds checks to catch it.
        EXPECT_EQ(Read(tBytes(good.begin(), good.begin() + cut)), nullptr) << cut;
        // Only proper prefixes of the body are re-checksummed, so each such input is really
        // shorter than the valid body.
        if (cut < body.size()) {
            EXPECT_EQ(Read(WithChecksum(tBytes(body.begin(), body.begin() + cut))), nullptr) << cut;
        }
    }
}

TEST(BinaryXmlDamage, BadBytesWithAMatchingChecksum)
{
    // Each body gets a matching checksum, so only the reader's structural checks can reject it,
    // and each must give its exact reason.
    const struct { const char* name; tBytes body; const char* reason; } cases[] = {
        {"empty", {}, "no root element"},
        {"unknown version", {0x07, 0x07, 0x07}, "an unknown version byte"},
        {"empty root name", {0x02, 0x00, 0x00, 0x00, 0x00, 0x00}, "an element without a name"},
        {"coded empty root name", {0x02, 0x9F, 0x00, 0x00, 0x00}, "an element without a name"},
        {"empty attribute name", Cat({{0x02, 0x83, 0x00, 0x01, 0x00, 0x00, 0x00}, Name("v")}), "an attribute without a name"},
        // The pool ends names at a zero byte: these are empty names too.
        {"root name starting with a zero byte", {0x02, 0x00, 0x02, 0x00, 'x', 0x00, 0x00, 0x00},
         "an element without a name"},
        {"attribute name starting with a zero byte",
         Cat({{0x02, 0x83, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 'k'}, Name("v")}), "an attribute without a name"},
        {"value type 7", {0x02, 0x83, 0x01, 0x07, 0, 0, 0, 0}, "a value type above 6"},
        {"int cut short", {0x02, 0x83, 0x01, 0x01, 0, 0, 0}, "a read past the end"},
        {"name past the end", {0x02, 0x7F, 0xFF, 'a'}, "a read past the end"},
        {"absurd long counts", {0x02, 0x83, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "counts larger than the bytes left"},
        {"children missing", {0x02, 0x83, 0x00, 0x00, 0x05, 0x83, 0x00, 0x00, 0x00}, "counts larger than the bytes left"},
        {"a child missing", {0x02, 0x83, 0x00, 0x00, 0x02, 0x83, 0x00, 0x00, 0x00, 0x00}, "a read past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(Read(WithChecksum(c.body), &reason), nullptr);
        EXPECT_EQ(reason, c.reason);
    }
    std::string reason;
    // Three bytes cannot hold the eight-byte checksum.
    EXPECT_EQ(Read(tBytes{1, 2, 3}, &reason), nullptr);
    EXPECT_EQ(reason, "shorter than its checksum");
    // A null buffer of size 0 is refused without a reason pointer.
    EXPECT_EQ(BinaryXmlReadDocument(nullptr, 0), nullptr);
}

TEST(BinaryXmlDamage, UnknownKindKeepsTheNameAndReadingGoesOn)
{
    // The first child has the unknown kind 0x09; its name must be kept, its data skipped, and the
    // sibling after it still read.
    const tBytes body = {0x02, 0x80, 0x00, 0x00, 0x02, 0x83, 0x09, 0x84, 0x01, 0x06, 0x00};
    std::unique_ptr<enXml> root = Read(WithChecksum(body));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetFirstChild()->GetTag(), hashstring("Model"));
    EXPECT_TRUE(root->GetFirstChild()->GetAttributes().empty());
    EXPECT_EQ(root->GetLastChild()->GetTag(), hashstring("AI"));
}

TEST(BinaryXmlValues, EmptyStringValuesReadBackEmpty)
{
    // "sText" as a string value: written with a zero length, and as a code
    // past the dictionary, which old or damaged files may carry and which
    // has no bytes behind it.
    const struct { const char* name; tBytes text; } cases[] = {
        {"zero length", {0x00, 0x00}},
        {"code past the dictionary", {0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tBytes body = Cat({{0x02, 0x83, 0x00, 0x00, 0x01}, Name("sText"), {0x01, 0x00}, c.text});
        std::unique_ptr<enXml> root = Read(WithChecksum(body));
        ASSERT_NE(root, nullptr);
        // Filled in advance so the test proves the getter overwrites it with the empty text.
        std::string text = "stale";
        EXPECT_TRUE(root->GetStringSubParameter("sText", text));
        EXPECT_EQ(text, "");
        // Writing the tree that was read and reading it again gives the same tree.
        std::unique_ptr<enXml> again = Read(Write(*root));
        ASSERT_NE(again, nullptr);
        ExpectSameTree(*root, *again);
    }
}

TEST(BinaryXmlDamage, OldFilesWithOtherFirstBytesStillRead)
{
    // Version 1 without the version byte, root "AIList" (code 0x85).
    const tBytes coded = {0x85, 0x00, 0x00, 0x00};
    // A root name coded in the first byte must not be taken for a version byte.
    std::unique_ptr<enXml> root = Read(WithChecksum(coded));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetTag(), hashstring("AIList"));
}

TEST(BinaryXmlRoundTrip, RichTree)
{
    enXml root("Entity");
    root.SetStringAttribute("Name", "Hut");
    // The length-taking constructor keeps all nine bytes, so a zero byte inside a value must
    // survive the round trip.
    root.SetStringAttribute("Comment", std::string("zero\0byte", 9));
    enXml* ai = root.AddChild("AIList")->AddChild("AI");
    ai->SetStringAttribute("Class", "CAIMove");
    ai->SetFloatSubParameter("fSpeed", 2.5f);
    ai->SetIntSubParameter("iCount", -3);
    ai->SetDwordSubParameter("dwColor", 0xFF80FF00u);
    ai->SetVector3SubParameter("p3Origin", CVector3(1, 2.5f, -3));
    ai->SetBoxSubParameter("b3LocalBB", CBox{CVector3(-1, -1, -1), CVector3(1, 1, 1)});
    ai->SetBoolSubParameter("bVisible", false);
    // Multi-byte UTF-8 text in a string value.
    ai->SetStringSubParameter("sName", "h\xC3\xBCtte");
    root.AddChild("Empty");
    std::unique_ptr<enXml> back = Read(Write(root));
    ASSERT_NE(back, nullptr);
    ExpectSameTree(root, *back);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(Write(*back), Write(root));
}
