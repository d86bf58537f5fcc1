/*
 * Tests CBroker, a tree of enXml elements addressed by paths whose parts are split on backslash or
 * slash. Each branch part becomes a child element, and the last part becomes a leaf that holds its
 * value as text in a "Value" attribute. Values are written through typed setters, the tree is
 * inspected with FindChild and CountElements, and values are read back two ways: through getters
 * that return bool and fill an out parameter, and through ...Ret getters that return a default.
 * CBrokerPath splits a path once into hashed branches and a leaf, and the path-taking overloads
 * accept it in place of text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/broker/CBroker.h"

namespace {

// A named string so tests can compare addresses: on failure GetStringSubParameterRet is expected
// to return a reference to this very object.
const std::string kDefault = "default";

// The number of elements below and including `node`.
int CountElements(const enXml& node)
{
    // The node counts itself, and each child adds its whole subtree. A root with Game, Magic and a
    // leaf under it gives 1 + 1 + 1 + 1 = 4.
    int count = 1;
    for (const enXml* child = node.GetFirstChild(); child; child = child->GetNext()) {
        count += CountElements(*child);
    }
    return count;
}

}  // namespace

TEST(CBroker, SettingAValueBuildsItsBranchesAndOneValueElement)
{
    CBroker broker;
    // The root element's tag is the hash of "Broker".
    EXPECT_EQ(broker.GetTag(), hashstring("Broker"));
    ASSERT_TRUE(broker.SetIntSubParameter("Game\\Magic\\iActiveMagic", 5));

    const enXml* game = broker.FindChild("Game");
    ASSERT_NE(game, nullptr);
    const enXml* magic = game->FindChild("Magic");
    ASSERT_NE(magic, nullptr);
    const enXml* value = magic->FindChild("iActiveMagic");
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->GetAttributes().size(), 1u);
    EXPECT_EQ(value->GetAttributes()[0].key, hashstring("Value"));
    EXPECT_EQ(value->GetAttributes()[0].sValue, "5");
    // Exactly four elements: the root, Game, Magic and the leaf. Setting a value creates no other
    // elements.
    EXPECT_EQ(CountElements(broker), 4);

    // The pointer `value` is taken before the second set and still shows "6" afterwards, so
    // rewriting an existing leaf changes its attribute in place and keeps the element.
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Magic\\iActiveMagic", 0), 5);
    // Setting again changes the value and adds nothing.
    ASSERT_TRUE(broker.SetIntSubParameter("Game/Magic/iActiveMagic", 6));
    EXPECT_EQ(CountElements(broker), 4);
    EXPECT_EQ(value->GetAttributes()[0].sValue, "6");
}

TEST(CBroker, PathsNameTheSameValueWhateverTheirSeparators)
{
    CBroker broker;
    ASSERT_TRUE(broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12));
    // Every spelling reduces to the same two branches and leaf. Empty parts between doubled
    // separators are skipped, and a leading separator is accepted when another separator follows
    // it.
    const char* const spellings[] = {
        "Game\\Inventory\\iNumSlots",
        "Game/Inventory/iNumSlots",
        "Game\\Inventory/iNumSlots",
        "Game\\Inventory\\\\iNumSlots",   // a branch ending in a separator joined to a name
        "Game\\\\Inventory\\iNumSlots",
        "\\Game\\Inventory\\iNumSlots",   // a leading separator with another later
    };
    for (const char* path : spellings) {
        SCOPED_TRACE(path);
        int32_t value = 0;
        EXPECT_TRUE(broker.GetIntSubParameter(path, value));
        EXPECT_EQ(value, 12);
    }
    // The count is still four after six reads, so reading never builds elements.
    EXPECT_EQ(CountElements(broker), 4);
}

TEST(CBroker, AValueWithoutBranchesLivesUnderTheRoot)
{
    CBroker broker;
    ASSERT_TRUE(broker.SetStringSubParameter("sName", "Ana"));
    ASSERT_NE(broker.FindChild("sName"), nullptr);
    EXPECT_EQ(broker.GetStringSubParameterRet("sName", kDefault), "Ana");
}

TEST(CBroker, MalformedPathsFailEveryOperationAndCreateNothing)
{
    CBroker broker;
    // These paths are rejected: empty text, a path ending in a separator (no leaf), a leading
    // separator followed by a bare leaf, and a lone separator. Compare
    // "\\Game\\Inventory\\iNumSlots" above, which is accepted.
    const char* const paths[] = {"", "Game\\", "Game/", "\\iValue", "/iValue", "\\", "Game\\Sub\\"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        int32_t value = 7;
        EXPECT_FALSE(broker.GetIntSubParameter(path, value));
        // A failed read leaves the out parameter as it was.
        EXPECT_EQ(value, 7);
        EXPECT_EQ(broker.GetIntSubParameterRet(path, 9), 9);
        // The returned reference must be kDefault itself, not a copy with the same text.
        EXPECT_EQ(&broker.GetStringSubParameterRet(path, kDefault), &kDefault);
        EXPECT_FALSE(broker.SetIntSubParameter(path, 1));
        EXPECT_FALSE(broker.SetStringSubParameter(path, "x"));
        EXPECT_FALSE(broker.AddIntSubParameter(path, 1, 0));
        // Even the setters create nothing for a rejected path, so the root has no children after
        // each case.
        EXPECT_EQ(broker.GetChildCount(), 0);
    }
}

TEST(CBroker, ReadingMissingValuesChangesNothing)
{
    CBroker broker;
    ASSERT_TRUE(broker.SetBoolSubParameter("View\\bShown", true));
    // Three elements here: the root, View and bShown.
    const int before = CountElements(broker);

    // The three kinds of miss: a missing first branch, a missing leaf under an existing branch,
    // and a missing branch below an existing one.
    const char* const missing[] = {"Game\\Magic\\iActiveMagic", "View\\iMissing", "View\\Deeper\\iMissing"};
    for (const char* path : missing) {
        SCOPED_TRACE(path);
        int32_t value = 3;
        EXPECT_FALSE(broker.GetIntSubParameter(path, value));
        EXPECT_EQ(value, 3);
        EXPECT_EQ(broker.GetIntSubParameterRet(path, 4), 4);
        EXPECT_FLOAT_EQ(broker.GetFloatSubParameterRet(path, 0.5f), 0.5f);
        EXPECT_TRUE(broker.GetBoolSubParameterRet(path, true));
        EXPECT_EQ(&broker.GetStringSubParameterRet(path, kDefault), &kDefault);
        // FindNodeNoCreate only walks the tree and returns null at the first missing part.
        EXPECT_EQ(broker.FindNodeNoCreate("Game\\Magic"), nullptr);
    }
    EXPECT_EQ(CountElements(broker), before);
}

TEST(CBroker, TypedValuesReadBackAsTheirTextFormsGive)
{
    CBroker broker;
    ASSERT_TRUE(broker.SetStringSubParameter("Profile\\sName", "Ana Lu"));
    ASSERT_TRUE(broker.SetFloatSubParameter("Game\\fEnergy", 0.1234567f));
    ASSERT_TRUE(broker.SetBoolSubParameter("Game\\bPaused", false));
    ASSERT_TRUE(broker.SetDwordSubParameter("View\\dwColor", 0xff8000u));
    ASSERT_TRUE(broker.SetVector3SubParameter("ViewPort\\p3Eye", CVector3(1.0f, 2.5f, -3.0f)));

    std::string text;
    EXPECT_TRUE(broker.GetStringSubParameter("Profile\\sName", text));
    EXPECT_EQ(text, "Ana Lu");
    float energy = 0.0f;
    EXPECT_TRUE(broker.GetFloatSubParameter("Game\\fEnergy", energy));
    // Floats are kept as text with six significant digits, so 0.1234567 reads back as 0.123457.
    EXPECT_FLOAT_EQ(energy, 0.123457f);   // six significant digits are stored
    bool paused = true;
    EXPECT_TRUE(broker.GetBoolSubParameter("Game\\bPaused", paused));
    EXPECT_FALSE(paused);
    uint32_t color = 0;
    EXPECT_TRUE(broker.GetDwordSubParameter("View\\dwColor", color));
    EXPECT_EQ(color, 0xff8000u);
    // A dword is kept as lowercase hex with no prefix: 0xff8000 becomes "ff8000".
    EXPECT_EQ(broker.FindNodeNoCreate("View")->FindChild("dwColor")->GetStringValueRet(kDefault), "ff8000");
    CVector3 eye;
    EXPECT_TRUE(broker.GetVector3SubParameter("ViewPort\\p3Eye", eye));
    EXPECT_FLOAT_EQ(eye.y, 2.5f);
    EXPECT_FLOAT_EQ(eye.z, -3.0f);
    // The accessor picks the type: the same text read as an integer.
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\fEnergy", -1), 0);
}

TEST(CBroker, AddIntStartsFromTheStartValueAndSaturates)
{
    CBroker broker;
    // The value is missing, so the add starts from 10: 10 + 3 = 13. The second call reads 13 and
    // gives 16.
    ASSERT_TRUE(broker.AddIntSubParameter("Game\\Stats\\iFish", 3, 10));
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Stats\\iFish", 0), 13);
    ASSERT_TRUE(broker.AddIntSubParameter("Game\\Stats\\iFish", 3, 10));
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Stats\\iFish", 0), 16);

    // An element without "Value" counts as the start value.
    broker.FindNode("Game\\Stats", false)->AddChild("iBare");
    // A bare element is treated like a missing value: 41 + 1 = 42.
    ASSERT_TRUE(broker.AddIntSubParameter("Game\\Stats\\iBare", 1, 41));
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\Stats\\iBare", 0), 42);

    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The sum is clamped instead of wrapping: kMax + kMax stays kMax, and below kMin + -1 stays
    // kMin.
    ASSERT_TRUE(broker.AddIntSubParameter("Game\\iHigh", kMax, kMax));
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\iHigh", 0), kMax);
    ASSERT_TRUE(broker.AddIntSubParameter("Game\\iLow", kMin, -1));
    EXPECT_EQ(broker.GetIntSubParameterRet("Game\\iLow", 0), kMin);
}

TEST(CBroker, FindNodeWalksAndCreatesOnlyWhenAsked)
{
    CBroker broker;
    // Unlike the getters, FindNode takes the empty path as the root itself.
    EXPECT_EQ(broker.FindNode("", false), &broker);
    EXPECT_EQ(broker.FindNodeNoCreate(""), &broker);
    // Without creation a missing path gives null and adds no children.
    EXPECT_EQ(broker.FindNode("Windows\\Inventory", false), nullptr);
    EXPECT_EQ(broker.GetChildCount(), 0);

    enXml* inventory = broker.FindNode("Windows\\Inventory", true);
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->GetTag(), hashstring("Inventory"));
    // FindNode treats every part as a branch, so a trailing separator still names the same node.
    EXPECT_EQ(broker.FindNode("Windows/Inventory/", false), inventory);
    EXPECT_EQ(broker.FindNode("Windows\\Inventory", true), inventory);
    // Root, Windows and Inventory: the second creating call reused the existing nodes.
    EXPECT_EQ(CountElements(broker), 3);
}

TEST(CBrokerPath, SplitsIntoBranchesAndLeaf)
{
    CBrokerPath empty("");
    EXPECT_TRUE(empty.GetBranches().empty());
    EXPECT_TRUE(empty.GetLeaf().empty());
    CBrokerPath refilled("Game\\iOld");
    // Parse reports failure on empty text and also clears what the path held before.
    EXPECT_FALSE(CBrokerPath::Parse("", refilled));
    EXPECT_TRUE(refilled.GetBranches().empty());
    EXPECT_TRUE(refilled.GetLeaf().empty());

    CBrokerPath path("Game\\Magic/iActiveMagic");
    ASSERT_EQ(path.GetBranches().size(), 2u);
    EXPECT_EQ(path.GetBranches()[0], hashstring("Game"));
    EXPECT_EQ(path.GetBranches()[1], hashstring("Magic"));
    EXPECT_EQ(path.GetLeaf(), hashstring("iActiveMagic"));

    CBrokerPath trailing("Game\\");
    // Parse accepts a trailing separator and leaves the leaf empty; the broker's operations reject
    // such a path.
    EXPECT_TRUE(CBrokerPath::Parse("Game\\", trailing));
    EXPECT_EQ(trailing.GetBranches().size(), 1u);
    EXPECT_TRUE(trailing.GetLeaf().empty());

    // With no separator, the whole text is the leaf.
    CBrokerPath single("iAlone");
    EXPECT_TRUE(single.GetBranches().empty());
    EXPECT_EQ(single.GetLeaf(), hashstring("iAlone"));
}

TEST(CBrokerPath, ReachesTheSameValuesAsTheText)
{
    CBroker broker;
    const CBrokerPath energy("Game\\\\Player\\fEnergy");   // the empty part is skipped
    // Lookups by a missing CBrokerPath return null and, as the child count shows, create nothing.
    EXPECT_EQ(broker.FindPathNode(energy), nullptr);
    float value = 2.0f;
    EXPECT_FALSE(broker.GetFloatSubParameter(energy, value));
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(broker.GetChildCount(), 0);

    // A value set through a CBrokerPath is read back through the text form, so both forms reach
    // the same element.
    ASSERT_TRUE(broker.SetFloatSubParameter(energy, 0.75f));
    EXPECT_FLOAT_EQ(broker.GetFloatSubParameterRet("Game\\Player\\fEnergy", 0.0f), 0.75f);
    ASSERT_TRUE(broker.SetIntSubParameter("Game\\Player\\iLevel", 4));
    int32_t level = 0;
    EXPECT_TRUE(broker.GetIntSubParameter(CBrokerPath("Game\\Player\\iLevel"), level));
    EXPECT_EQ(level, 4);
    ASSERT_TRUE(broker.SetStringSubParameter(CBrokerPath("Profile\\sName"), "Bo"));
    std::string name;
    EXPECT_TRUE(broker.GetStringSubParameter("Profile\\sName", name));
    EXPECT_EQ(name, "Bo");
    ASSERT_TRUE(broker.SetBoolSubParameter(CBrokerPath("View\\bOn"), true));
    bool on = false;
    EXPECT_TRUE(broker.GetBoolSubParameter(CBrokerPath("View\\bOn"), on));
    EXPECT_TRUE(on);
    // A dword with its top bit set still round-trips exactly.
    ASSERT_TRUE(broker.SetDwordSubParameter("View\\dwMask", 0x80000001u));
    uint32_t mask = 0;
    EXPECT_TRUE(broker.GetDwordSubParameter(CBrokerPath("View\\dwMask"), mask));
    EXPECT_EQ(mask, 0x80000001u);
}

TEST(CBroker, TheProcessHasOneBroker)
{
    // Instance returns the same object on every call.
    EXPECT_EQ(&CBroker::Instance(), &CBroker::Instance());
    EXPECT_EQ(CBroker::Instance().GetTag(), hashstring("Broker"));
}
