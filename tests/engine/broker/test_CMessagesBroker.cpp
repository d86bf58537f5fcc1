/*
 * Tests CMessagesBroker, a board where posted messages wait in a pending queue. Each Update moves
 * the oldest pending message into the current list, where readers can find it for that one tick.
 * Messages have a text form, name then an argument in parentheses, which ParseMessage and
 * FormatMessage turn into and out of tMessage. ReadMessageList and WriteMessageList carry lists of
 * messages through enXml children. The fixture raises the shared debug log to level 2 so parse
 * warnings reach a CLogCapture, and restores the previous level afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/broker/CMessagesBroker.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"

namespace {

// Tests search the log for this prefix followed by ": " and the quoted text.
const char* const kParseWarning = "WARNING! Failed to parse the following message";

// The messages readable now, as their text forms.
std::vector<std::string> Current(const CMessagesBroker& board)
{
    // Turns the current list into text so one tick can be compared with a list of expected
    // strings.
    std::vector<std::string> texts;
    for (const tMessage& message : board.GetCurrentMessages()) {
        texts.push_back(CMessagesBroker::FormatMessage(message));
    }
    return texts;
}

// Level-2 warnings are written only from debug level 2 up.
class CMessagesBrokerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is a process-wide singleton, so the old level is saved here and put back in
        // TearDown; otherwise later tests would run at level 2.
        m_iLevel = CDebugLog::Instance().GetDebugInfoLevel();
        CDebugLog::Instance().SetDebugInfoLevel(2);
    }
    void TearDown() override { CDebugLog::Instance().SetDebugInfoLevel(m_iLevel); }

    CMessagesBroker m_board;
    CLogCapture     m_log;
    int             m_iLevel = 1;
};

using Strings = std::vector<std::string>;

TEST_F(CMessagesBrokerTest, HandsOutOneMessagePerUpdateInPostingOrder)
{
    m_board.PostMessageText("LoadScene(a)", -1);
    m_board.PostMessageText("LoadScene(b)", -1);
    // Posted as a group with addressee 5, yet each message still takes its own tick.
    m_board.PostMessages({{MSG_CLEAR_LEVEL, "", 0}, {MSG_RESET_SCENE, "", 0}}, 5);
    EXPECT_TRUE(m_board.GetCurrentMessages().empty());   // nothing is readable before the update

    // Six updates for four messages: the last two show the current list empty once nothing is
    // pending.
    const Strings expected[] = {
        {"LoadScene(a)"}, {"LoadScene(b)"}, {"ClearLevel()"}, {"ResetScene()"}, {}, {},
    };
    for (const Strings& tick : expected) {
        m_board.Update();
        EXPECT_EQ(Current(m_board), tick);
    }
    EXPECT_EQ(m_board.GetPendingCount(), 0u);
}

TEST_F(CMessagesBrokerTest, AMessageStaysReadableForOneTickReadOrNot)
{
    m_board.PostMessage({MSG_EXIT_APPLICATION, "", 3}, -1);
    m_board.Update();
    std::string argument = "untouched";
    // With remove false the message is found, and its empty argument overwrites "untouched".
    EXPECT_TRUE(m_board.GetMessage(MSG_EXIT_APPLICATION, argument, false));
    EXPECT_EQ(argument, "");
    EXPECT_TRUE(m_board.HasMessage(MSG_EXIT_APPLICATION, false));   // reading removed nothing
    // The tMessage carried addressee 3, but the -1 given to PostMessage replaced it.
    EXPECT_EQ(m_board.GetCurrentMessages().front().iAddressee, -1); // the post's addressee wins

    // Posting while a message is current leaves the current list alone.
    m_board.PostMessageText("MusicStop(FadeOut)", -1);
    EXPECT_EQ(Current(m_board), Strings{"ExitApplication()"});

    // One tick later the exit message is gone even though nobody removed it, and the message
    // posted in the meantime is now current.
    m_board.Update();
    EXPECT_FALSE(m_board.HasMessage(MSG_EXIT_APPLICATION, false));
    argument = "untouched";
    EXPECT_FALSE(m_board.GetMessage(MSG_EXIT_APPLICATION, argument, false));
    // A failed GetMessage leaves the argument unchanged.
    EXPECT_EQ(argument, "untouched");
    EXPECT_TRUE(m_board.GetMessage(MSG_MUSIC_STOP, argument, false));
    EXPECT_EQ(argument, "FadeOut");
}

TEST_F(CMessagesBrokerTest, RemovingReadersHideTheMessageFromLaterOnes)
{
    m_board.PostMessageText("PendingLoadGame", -1);
    m_board.Update();
    // With remove true the first reader takes the message, so a second reader in the same tick
    // finds nothing.
    EXPECT_TRUE(m_board.HasMessage(MSG_PENDING_LOAD_GAME, true));
    EXPECT_FALSE(m_board.HasMessage(MSG_PENDING_LOAD_GAME, true));

    m_board.PostMessageText("ButtonPressed(Ok)", -1);
    m_board.Update();
    std::string argument;
    EXPECT_TRUE(m_board.GetMessage(MSG_BUTTON_PRESSED, argument, true));
    EXPECT_EQ(argument, "Ok");
    // Removing the only current message empties the list.
    EXPECT_TRUE(m_board.GetCurrentMessages().empty());
}

TEST_F(CMessagesBrokerTest, AddresseesMatchExactly)
{
    m_board.PostMessage({MSG_FADING_FINISHED, "", -1}, -1);
    m_board.Update();
    // A message addressed to -1 does not match addressee 7: -1 is compared like any other number.
    EXPECT_FALSE(m_board.HasMessageFor(MSG_FADING_FINISHED, 7, false));
    EXPECT_TRUE(m_board.HasMessageFor(MSG_FADING_FINISHED, -1, false));

    m_board.PostMessage({MSG_FADING_FINISHED, "", -1}, 7);
    m_board.Update();
    // The reverse also fails: a message for 7 is not found by asking for -1, nor for 8.
    EXPECT_FALSE(m_board.HasMessageFor(MSG_FADING_FINISHED, -1, false));
    EXPECT_FALSE(m_board.HasMessageFor(MSG_FADING_FINISHED, 8, true));
    EXPECT_TRUE(m_board.HasMessageFor(MSG_FADING_FINISHED, 7, true));
    // HasMessage also reports false once the message for 7 has been removed above.
    EXPECT_FALSE(m_board.HasMessage(MSG_FADING_FINISHED, false));
}

TEST_F(CMessagesBrokerTest, ParsesTheTextForm)
{
    // The cases show that names match regardless of case and may be either the message name or its
    // MSG_ constant. Parentheses may be left out when there is no argument, and a missing closing
    // parenthesis is tolerated. The argument is kept verbatim, commas and backslashes included.
    // Empty text gives Unknown with no warning. A leading blank, nested or repeated parentheses,
    // an unknown name and an empty name each give Unknown with a warning.
    const struct
    {
        const char* text;
        int32_t     id;
        const char* argument;
        bool        warns;
    } cases[] = {
        {"LoadScene(Intro.xml)", MSG_LOAD_SCENE, "Intro.xml", false},
        {"loadscene(x)", MSG_LOAD_SCENE, "x", false},
        {"EXITAPPLICATION", MSG_EXIT_APPLICATION, "", false},
        {"ExitApplication()", MSG_EXIT_APPLICATION, "", false},
        {"LoadScene(x", MSG_LOAD_SCENE, "x", false},
        {"MusicStart(Music\\Theme.ogg, CrossFade)", MSG_MUSIC_START, "Music\\Theme.ogg, CrossFade", false},
        {"MSG_START_MAGIC_5(true)", MSG_START_MAGIC_5, "true", false},
        {"MSG_MUSHROOM_PICKEDUP", MSG_MUSHROOM_PICKEDUP, "", false},
        {"", MSG_UNKNOWN, "", false},
        {" LoadScene(x)", MSG_UNKNOWN, "", true},       // blanks belong to the name
        {"LoadScene(a(b))", MSG_UNKNOWN, "", true},     // nested: three pieces
        {"LoadScene(a)(b)", MSG_UNKNOWN, "", true},
        {"Teleport(x)", MSG_UNKNOWN, "", true},
        {"()", MSG_UNKNOWN, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared per case so Contains sees only the warning for this text.
        m_log.Clear();
        const tMessage message = CMessagesBroker::ParseMessage(c.text);
        EXPECT_EQ(message.iID, c.id);
        EXPECT_EQ(message.sArgument, c.argument);
        // Parsing sets the addressee to -1 in every case.
        EXPECT_EQ(message.iAddressee, -1);
        EXPECT_EQ(m_log.Contains(std::string(kParseWarning) + ": \"" + c.text + "\""), c.warns);
    }
}

TEST_F(CMessagesBrokerTest, UnparsableTextsTakeTheirTurnAsUnknown)
{
    // An unparsable text is still queued, as Unknown with addressee 2 and an empty argument, so it
    // pushes the next message back by one tick.
    m_board.PostMessageText("Teleport(home)", 2);
    m_board.PostMessageText("LoadLevel(Island)", -1);
    EXPECT_TRUE(m_log.Contains(kParseWarning));
    m_board.Update();
    EXPECT_TRUE(m_board.HasMessageFor(MSG_UNKNOWN, 2, false));
    EXPECT_EQ(m_board.GetCurrentMessages().front().sArgument, "");
    m_board.Update();
    EXPECT_TRUE(m_board.HasMessage(MSG_LOAD_LEVEL, false));
}

TEST_F(CMessagesBrokerTest, FormatsEveryNamedMessageSoThatItParsesBack)
{
    int named = 0;
    // Ids 0 to 1099 are scanned. An id without a name formats to empty text, and every named id
    // must survive a format-then-parse round trip.
    for (int32_t id = 0; id < 1100; ++id) {
        const char* name = GetGameMessageName(id);
        if (!name) {
            EXPECT_EQ(CMessagesBroker::FormatMessage({id, "x", -1}), "");
            continue;
        }
        ++named;
        const tMessage parsed = CMessagesBroker::ParseMessage(CMessagesBroker::FormatMessage({id, "arg", -1}));
        EXPECT_EQ(parsed.iID, id) << name;
        EXPECT_EQ(parsed.sArgument, "arg") << name;
    }
    // Exactly 33 ids in that range have names.
    EXPECT_EQ(named, 33);
    EXPECT_EQ(CMessagesBroker::FormatMessage({MSG_EXIT_APPLICATION, "", -1}), "ExitApplication()");
    EXPECT_EQ(CMessagesBroker::FormatMessage({15, "", -1}), "");

    // A long argument is kept whole.
    const std::string argument(3000, 'a');
    const std::string text = CMessagesBroker::FormatMessage({MSG_TEXT_MESSAGE, argument, -1});
    // The formatted text is the argument plus 13 characters, which are the message name and its
    // two parentheses.
    EXPECT_EQ(text.size(), argument.size() + 13);
    EXPECT_EQ(CMessagesBroker::ParseMessage(text).sArgument, argument);
}

TEST_F(CMessagesBrokerTest, MessageListsReadAndWriteTheirElements)
{
    // Only children named "sMessage" are read; "sOther" is skipped.
    enXml element("AI");
    element.AddChild("sMessage")->SetStringValue("LoadScene(Game.xml)");
    element.AddChild("sOther")->SetStringValue("ResetScene");
    element.AddChild("sMessage");                         // no "Value": Unknown, silently
    element.AddChild("sMessage")->SetStringValue("FrontendSwitchDialog(Options)");

    std::vector<tMessage> messages{{MSG_STOP_GAME, "", -1}};   // appended to, not cleared
    CMessagesBroker::ReadMessageList(element, "sMessage", messages);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].iID, MSG_LOAD_SCENE);
    EXPECT_EQ(messages[1].sArgument, "Game.xml");
    EXPECT_EQ(messages[2].iID, MSG_UNKNOWN);
    EXPECT_EQ(messages[3].iID, MSG_FRONTEND_SWITCH_DIALOG);
    // Not even the value-less child logs a warning, unlike text passed to ParseMessage.
    EXPECT_FALSE(m_log.Contains(kParseWarning));

    enXml saved("State");
    // One child is written per message, including the Unknown one and the StopGame entry that was
    // there before reading.
    CMessagesBroker::WriteMessageList(saved, "sMessage", messages);
    ASSERT_EQ(saved.GetChildCount(), 4);
    std::string text;
    // The second child is the first message that was read from the element.
    EXPECT_TRUE(saved.GetFirstChild()->GetNext()->GetStringValue(text));
    EXPECT_EQ(text, "LoadScene(Game.xml)");
    std::vector<tMessage> reread;
    CMessagesBroker::ReadMessageList(saved, "sMessage", reread);
    ASSERT_EQ(reread.size(), messages.size());
    // Reading the written list back gives the same ids and arguments in the same order, the
    // Unknown entry included.
    for (size_t i = 0; i < reread.size(); ++i) {
        EXPECT_EQ(reread[i].iID, messages[i].iID);
        EXPECT_EQ(reread[i].sArgument, messages[i].sArgument);
    }
}

TEST_F(CMessagesBrokerTest, ReadersMayRemoveWhileWalking)
{
    // Readers see at most one message per tick from the board, but a reader
    // that walks and removes must not trip over the list either way.
    m_board.PostMessageText("MusicStart(a,Instant)", -1);
    m_board.Update();
    // GetCurrentMessages hands out the list itself. Saving the next iterator before erase keeps
    // the walk valid.
    std::list<tMessage>& current = m_board.GetCurrentMessages();
    for (auto it = current.begin(); it != current.end();) {
        const auto next = std::next(it);
        if (it->iID == MSG_MUSIC_START) {
            current.erase(it);
        }
        it = next;
    }
    EXPECT_TRUE(current.empty());
}

}  // namespace
