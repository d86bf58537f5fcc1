#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/engine/xml/XmlTestTrees.h"

// Elements read from a document live in the document's arena and keep their
// values in binary form until asked. These tests hold the lifetime and the
// values to what heap-built trees give; run under the address sanitizer they
// also catch any element or value outliving its memory.

namespace {

// A level-like document with every value type, some attributes and a grown
// attribute list.
std::unique_ptr<enXml> MakeTree()
{
    auto root = std::make_unique<enXml>("Level");
    root->SetStringAttribute("Name", "Arena");
    for (int i = 0; i < 3; ++i) {
        enXml* entity = root->AddChild("Entity");
        entity->SetStringAttribute("Name", "Entity" + std::to_string(i));
        entity->SetStringAttribute("Comment", "a text long enough to live outside the string itself");
        entity->SetIntSubParameter("iCount", -12 - i);
        entity->SetDwordSubParameter("dwColour", 0xFF00AA00u + i);
        entity->SetFloatSubParameter("fSpeed", 1.2345678f * (i + 1));
        entity->SetVector3SubParameter("p3Origin", CVector3(0.5f, -2.25f, 1e-7f * i));
        entity->SetBoxSubParameter("b3LocalBB", CBox{CVector3(-1, -2, -3), CVector3(1, 2, 3.5f)});
        entity->SetBoolSubParameter("bVisible", i != 1);
        entity->SetStringSubParameter("sLabel", "label " + std::to_string(i));
        enXml* ai = entity->AddChild("AIList")->AddChild("AI");
        ai->SetStringAttribute("Class", "CAIRotate");
        ai->SetStringAttribute("Axis", "0,1,0");
    }
    return root;
}

// A tree, which the bytes must give.
std::unique_ptr<enXml> ReadTree(const tBytes& bytes)
{
    std::unique_ptr<enXml> root = BinaryXmlReadDocument(bytes.data(), bytes.size());
    EXPECT_NE(root, nullptr);
    return root;
}

// The tree a read must equal: the written tree after its values went through
// their text forms once, which is what reading them back does.
std::unique_ptr<enXml> ExpectedAfterReading(const enXml& built)
{
    const tBytes bytes = Write(built);
    std::unique_ptr<enXml> read = ReadTree(bytes);
    // Resolving every value once, then writing and reading again, is stable.
    EXPECT_EQ(Write(*read), bytes);
    return read;
}

}  // namespace

TEST(XmlArena, ValuesResolveAlikeThroughEveryAccessor)
{
    const std::unique_ptr<enXml> built = MakeTree();
    const tBytes                 bytes = Write(*built);

    // Each accessor on a fresh read sees what the others see.
    const std::unique_ptr<enXml> viaAttributes = ReadTree(bytes);
    const enXml* entity = viaAttributes->GetFirstChild()->GetNext();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->FindChild("iCount")->GetAttributes()[0].sValue, "-13");
    EXPECT_EQ(entity->FindChild("dwColour")->GetAttributes()[0].sValue, "ff00aa01");
    EXPECT_EQ(entity->FindChild("fSpeed")->GetAttributes()[0].sValue, "2.46914");
    EXPECT_EQ(entity->FindChild("p3Origin")->GetAttributes()[0].sValue, "0.5,-2.25,1e-07");
    EXPECT_EQ(entity->FindChild("b3LocalBB")->GetAttributes()[0].sValue, "-1,-2,-3,1,2,3.5");
    EXPECT_EQ(entity->FindChild("bVisible")->GetAttributes()[0].sValue, "false");
    EXPECT_EQ(entity->FindChild("sLabel")->GetAttributes()[0].sValue, "label 1");

    const std::unique_ptr<enXml> viaGets = ReadTree(bytes);
    entity = viaGets->GetFirstChild()->GetNext();
    int32_t  count  = 0;
    uint32_t colour = 0;
    float    speed  = 0;
    CVector3 origin;
    CBox     box;
    bool     visible = true;
    EXPECT_TRUE(entity->GetIntSubParameter("iCount", count));
    EXPECT_TRUE(entity->GetDwordSubParameter("dwColour", colour));
    EXPECT_TRUE(entity->GetFloatSubParameter("fSpeed", speed));
    EXPECT_TRUE(entity->GetVector3SubParameter("p3Origin", origin));
    EXPECT_TRUE(entity->GetBoxSubParameter("b3LocalBB", box));
    EXPECT_TRUE(entity->GetBoolSubParameter("bVisible", visible));
    EXPECT_EQ(count, -13);
    EXPECT_EQ(colour, 0xFF00AA01u);
    EXPECT_EQ(speed, 2.46914f);
    EXPECT_EQ(origin.y, -2.25f);
    EXPECT_EQ(box.vMax.z, 3.5f);
    EXPECT_FALSE(visible);
    EXPECT_EQ(entity->GetStringAttributeRet("Comment", kNone), "a text long enough to live outside the string itself");
    // The reference stays valid across further lookups on the element.
    const std::string& name = entity->GetStringAttributeRet("Name", kNone);
    EXPECT_EQ(entity->GetStringAttributeRet("Comment", kNone).size(), 52u);
    EXPECT_EQ(name, "Entity1");

    ExpectSameTree(*ReadTree(bytes), *ExpectedAfterReading(*built));
}

TEST(XmlArena, EditsOfUnresolvedElementsKeepOneAttributePerKey)
{
    const std::unique_ptr<enXml> built = MakeTree();
    const tBytes                 bytes = Write(*built);
    const std::unique_ptr<enXml> root  = ReadTree(bytes);
    enXml* entity = root->GetFirstChild();

    // A set on a value never looked at replaces it.
    entity->FindChild("fSpeed")->SetFloatAttribute("Value", 3.0f);
    entity->SetIntSubParameter("iCount", 7);
    EXPECT_EQ(entity->FindChild("fSpeed")->GetAttributes().size(), 1u);
    EXPECT_EQ(entity->FindChild("fSpeed")->GetStringValueRet(kNone), "3");
    EXPECT_EQ(entity->FindChild("iCount")->GetAttributes().size(), 1u);
    EXPECT_EQ(entity->FindChild("iCount")->GetStringValueRet(kNone), "7");

    // Appending past the attributes read grows the list and keeps the order.
    enXml* ai = entity->FindChild("AIList")->FindChild("AI");
    for (int i = 0; i < 20; ++i) {
        ai->SetIntAttribute(hashstring("iExtra" + std::to_string(i)), i);
    }
    ASSERT_EQ(ai->GetAttributes().size(), 22u);
    EXPECT_EQ(ai->GetAttributes()[0].key, hashstring("Class"));
    EXPECT_EQ(ai->GetAttributes()[1].sValue, "0,1,0");
    EXPECT_EQ(ai->GetAttributes()[21].sValue, "19");
    ai->AppendAttribute("Class", "CAIMove");
    EXPECT_EQ(ai->GetStringAttributeRet("Class", kNone), "CAIRotate");

    // A value element given more attributes is written as an element.
    enXml* bools = entity->FindChild("bVisible");
    bools->SetStringAttribute("Note", "x");
    const std::unique_ptr<enXml> again = ReadTree(Write(*root));
    EXPECT_EQ(again->GetFirstChild()->FindChild("bVisible")->GetAttributes().size(), 2u);
}

TEST(XmlArena, CopiesOfUnresolvedElementsAreWhole)
{
    const std::unique_ptr<enXml> built    = MakeTree();
    const tBytes                 bytes    = Write(*built);
    const std::unique_ptr<enXml> expected = ExpectedAfterReading(*built);

    const std::unique_ptr<enXml> read  = ReadTree(bytes);
    const std::unique_ptr<enXml> clone = read->Clone();
    ExpectSameTree(*clone, *expected);

    // CopyFrom onto an element still holding a value in binary form, and
    // from one that holds it, in both directions.
    const std::unique_ptr<enXml> target = ReadTree(bytes);
    enXml* speed = target->GetFirstChild()->FindChild("fSpeed");
    speed->CopyFrom(*ReadTree(bytes)->GetFirstChild()->FindChild("b3LocalBB"));
    EXPECT_EQ(speed->GetTag(), hashstring("b3LocalBB"));
    EXPECT_EQ(speed->GetStringValueRet(kNone), "-1,-2,-3,1,2,3.5");

    const std::unique_ptr<enXml> level = ReadTree(bytes);
    level->CopyFrom(*built);
    ExpectSameTree(*level, *built);
}

TEST(XmlArena, ElementsOutliveTheirDocumentWhenMovedAway)
{
    const std::unique_ptr<enXml> built = MakeTree();
    const tBytes                 bytes = Write(*built);

    std::unique_ptr<enXml> source = ReadTree(bytes);
    auto                   target = std::make_unique<enXml>("Target");
    std::unique_ptr<enXml> other  = ReadTree(bytes);

    // One entity detached and owned alone, one moved into a heap tree, one
    // moved into another document's tree; then the source document dies.
    enXml* detached = source->GetFirstChild();
    ASSERT_TRUE(source->RemoveChild(detached));
    std::unique_ptr<enXml> owned(detached);
    enXml* moved = source->GetFirstChild();
    ASSERT_TRUE(target->AddChild(moved));
    enXml* crossed = source->GetLastChild();
    ASSERT_TRUE(other->AddChild(crossed));
    source.reset();

    // Their values, never looked at before, still come from the dead
    // document's memory.
    const std::unique_ptr<enXml> expected = ExpectedAfterReading(*built);
    const enXml* first  = expected->GetFirstChild();
    const enXml* second = first->GetNext();
    const enXml* third  = second->GetNext();
    ExpectSameTree(*owned, *first);
    ExpectSameTree(*moved, *second);
    ExpectSameTree(*crossed, *third);
    EXPECT_EQ(other->GetChildCount(), 4);

    // The other document dies first this time; its own children and the one
    // it took in go with it.
    other.reset();
    owned.reset();
    ExpectSameTree(*target->GetFirstChild(), *second);
    target.reset();
}

TEST(XmlArena, DeletingASubtreeLeavesTheRestWhole)
{
    const std::unique_ptr<enXml> built    = MakeTree();
    const tBytes                 bytes    = Write(*built);
    const std::unique_ptr<enXml> expected = ExpectedAfterReading(*built);

    const std::unique_ptr<enXml> root = ReadTree(bytes);
    // A child deleted on its own unlinks itself from the document.
    delete root->GetFirstChild()->GetNext();
    root->GetLastChild()->DeleteChildren();
    ASSERT_EQ(root->GetChildCount(), 2);
    ExpectSameTree(*root->GetFirstChild(), *expected->GetFirstChild());
    EXPECT_EQ(root->GetLastChild()->GetChildCount(), 0);
    EXPECT_EQ(root->GetLastChild()->GetStringAttributeRet("Name", kNone), "Entity2");

    // Failed reads free what they built (the leak checker watches).
    tBytes cut = bytes;
    cut.resize(cut.size() / 2);
    tBinaryXmlCursor cursor;
    cursor.at  = cut.data() + 1;
    cursor.end = cut.data() + cut.size();
    EXPECT_EQ(BinaryXmlReadNodeV2(cursor), nullptr);
}

TEST(XmlArena, NamesAlikeInTheirFirstBytesStayApart)
{
    // Same length, same first sixteen bytes; and short names at the very
    // end of the bytes, where fewer than sixteen are left to look at.
    auto root = std::make_unique<enXml>("Root");
    root->AddChild("AVeryLongElementNameNumberOne");
    root->AddChild("AVeryLongElementNameNumberTwo");
    root->AddChild("AVeryLongElementNameNumberOne");
    root->AddChild("Ab");
    root->AddChild("Ac");
    const std::unique_ptr<enXml> read = ReadTree(Write(*root));
    ExpectSameTree(*read, *root);
}

TEST(XmlArena, EachReadingKnowsOnlyItsOwnNames)
{
    // The same places hold other names of the same lengths in the second
    // document, and long names differ only past their first sixteen bytes.
    auto MakeRoot = [](const char* first, const char* second, const char* longName) {
        auto root = std::make_unique<enXml>("Root");
        root->AddChild(first)->SetStringAttribute(first, second);
        root->AddChild(second)->SetIntSubParameter("iCount", 3);
        root->AddChild(longName);
        return root;
    };
    const std::unique_ptr<enXml> a = MakeRoot("Alpha", "Omega", "ALongNameSharedUpToHereA");
    const std::unique_ptr<enXml> b = MakeRoot("Omega", "Alpha", "ALongNameSharedUpToHereB");
    const tBytes                 bytesA = Write(*a);
    const tBytes                 bytesB = Write(*b);
    for (int round = 0; round < 2; ++round) {
        // Texts and whole numbers only: the built trees are what reads give.
        ExpectSameTree(*ReadTree(bytesA), *a);
        ExpectSameTree(*ReadTree(bytesB), *b);
    }
}

TEST(XmlArena, ReadingANodeMovesTheCursorPastIt)
{
    // Two trees' nodes back to back, without version bytes or checksums.
    const std::unique_ptr<enXml> first  = MakeTree();
    auto                         second = std::make_unique<enXml>("Second");
    second->SetFloatSubParameter("fSpeed", 2.5f);
    const tBytes a = Write(*first);
    const tBytes b = Write(*second);
    tBytes       nodes(a.begin() + 1, a.end() - 8);
    nodes.insert(nodes.end(), b.begin() + 1, b.end() - 8);

    tBinaryXmlCursor cursor;
    cursor.at  = nodes.data();
    cursor.end = nodes.data() + nodes.size();
    const std::unique_ptr<enXml> readFirst = BinaryXmlReadNodeV2(cursor);
    ASSERT_NE(readFirst, nullptr);
    EXPECT_EQ(cursor.at, nodes.data() + (a.size() - 9));
    const std::unique_ptr<enXml> readSecond = BinaryXmlReadNodeV2(cursor);
    ASSERT_NE(readSecond, nullptr);
    EXPECT_EQ(cursor.at, cursor.end);
    EXPECT_EQ(cursor.sError, nullptr);
    ExpectSameTree(*readFirst, *ExpectedAfterReading(*first));
    ExpectSameTree(*readSecond, *ExpectedAfterReading(*second));
}
