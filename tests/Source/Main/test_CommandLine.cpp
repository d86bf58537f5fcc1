/*
 * Tests the command-line helpers, which split a line into tokens, turn tokens into switch items,
 * read a leading integer, and take tokens from argv. The cases pin the edges: each blank between
 * tokens adds an empty token, quotes group text, and switch names match regardless of case.
 */
#include <gtest/gtest.h>

#include "Source/Main/CommandLine.h"

using tTokens = std::vector<std::string>;

TEST(TokenizeCommandLine, QuotesAndBlanks)
{
    // A blank before a quote yields an empty token, as "/scene \"My Scene.xml\"" shows. A quote
    // that follows a word directly starts the next token with no empty one.
    const struct { const char* line; tTokens tokens; } cases[] = {
        {"",                                 {}},
        {"/scene Game.xml",                  {"/scene", "Game.xml"}},
        {"/scene \"My Scene.xml\"",          {"/scene", "", "My Scene.xml"}},
        {"/scene\"My Scene.xml\"",           {"/scene", "My Scene.xml"}},
        {"a  b",                             {"a", "", "b"}},
        {" a",                               {"", "a"}},
        {"a ",                               {"a", ""}},
        {"\"quoted\"",                       {"quoted"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TokenizeCommandLine(c.line), c.tokens);
    }
}

TEST(ReadCommandLineItems, SwitchesAndArguments)
{
    const auto items = ReadCommandLineItems({"/SCENE", "Game.xml", "/IntegrityCheck", "/topic", "/scene", "bogus"}, true);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].eSwitch, SWITCH_SCENE);
    EXPECT_EQ(items[0].sArgument, "Game.xml");
    EXPECT_EQ(items[1].eSwitch, SWITCH_INTEGRITYCHECK);
    EXPECT_EQ(items[2].eSwitch, SWITCH_TOPIC);
    EXPECT_EQ(items[2].sArgument, "/scene");   // an argument is never read as a switch
    // "bogus" follows a switch that takes no argument, so it is kept as an unknown item with its
    // text.
    EXPECT_EQ(items[3].eSwitch, SWITCH_UNKNOWN);
    EXPECT_EQ(items[3].sToken, "bogus");
}

TEST(ReadCommandLineItems, EmptyTokensAndTrailingSwitch)
{
    // The empty token after "/scene " is its argument, in either pass.
    auto items = ReadCommandLineItems(TokenizeCommandLine("/scene \"My Scene.xml\""), true);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].sArgument, "");
    EXPECT_EQ(items[1].eSwitch, SWITCH_UNKNOWN);
    EXPECT_EQ(items[1].sToken, "My Scene.xml");

    // The second pass skips empty tokens; the first reports them as unknown.
    EXPECT_TRUE(ReadCommandLineItems({"", ""}, true).empty());
    EXPECT_EQ(ReadCommandLineItems({"", ""}, false).size(), 2u);

    // A switch missing its argument is dropped.
    items = ReadCommandLineItems({"/autorebuildcache", "/scene"}, false);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].eSwitch, SWITCH_AUTOREBUILDCACHE);
}

TEST(ReadLeadingInteger, TableOfCases)
{
    const struct { const char* text; int value; } cases[] = {
        {"5", 5}, {"  12abc", 12}, {"abc", 0}, {"", 0}, {"-3", -3}, {"+7", 7},
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadLeadingInteger(c.text), c.value);
    }
}

TEST(TokensFromArguments, OneTokenPerArgument)
{
    const char* argv[] = {"ostrel2", "/scene", "My Scene.xml", ""};
    // argv[0], the program name, is dropped. The trailing empty argument is kept as an empty
    // token.
    EXPECT_EQ(TokensFromArguments(4, argv), (tTokens{"/scene", "My Scene.xml", ""}));
}
