#pragma once
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "engine/base/tmSingleton.h"
#include "engine/xml/hashstring.h"

class enXml;

// The named messages. Numbers are stored in saved games and named in data
// files by their names, so neither may change.
enum GameMessageId : int32_t
{
    MSG_UNKNOWN                 = 0,
    MSG_RESET_SCENE             = 1,
    MSG_LOAD_SCENE              = 2,
    MSG_LOAD_LEVEL              = 3,
    MSG_CLEAR_LEVEL             = 4,
    MSG_STOP_GAME               = 5,
    MSG_LOAD_GAME               = 6,
    MSG_SAVE_GAME               = 7,
    MSG_PAUSE_GAME              = 8,
    MSG_REPLAY_LAST_EPISODE     = 9,
    MSG_EXIT_APPLICATION        = 10,
    MSG_FRONTEND_START          = 11,
    MSG_FRONTEND_STOP           = 12,
    MSG_FRONTEND_SWITCH_DIALOG  = 13,
    MSG_BUTTON_PRESSED          = 14,
    MSG_OPEN_HIGH_SCORE_LINK    = 16,
    MSG_OPEN_LOCAL_LINK         = 17,
    MSG_OPEN_WEB_LINK           = 18,
    MSG_MUSIC_START             = 19,
    MSG_MUSIC_STOP              = 20,
    MSG_TEXT_MESSAGE            = 21,
    MSG_CONFIRM_REPLACE_PROFILE = 1000,
    MSG_CONFIRM_DELETE_PROFILE  = 1001,
    MSG_PENDING_LOAD_GAME       = 1002,
    MSG_FADING_FINISHED         = 1003,
    MSG_SPAWN_WINDOW            = 1004,
    MSG_START_MAGIC_1           = 1005,
    MSG_START_MAGIC_2           = 1006,
    MSG_START_MAGIC_3           = 1007,
    MSG_START_MAGIC_4           = 1008,
    MSG_START_MAGIC_5           = 1009,
    MSG_PREACTIVATE_MAGIC_5     = 1010,
    MSG_MUSHROOM_PICKEDUP       = 1011,
};

// The name of a message number as data files write it ("LoadScene"); null
// for a number that is not in the table.
const char* GetGameMessageName(int32_t id);

// One message: a number of the table, the argument text between the
// parentheses of its text form, and an addressee that a poster and one reader
// agree on (-1: nobody in particular).
struct tMessage
{
    int32_t     iID = MSG_UNKNOWN;
    std::string sArgument;
    int32_t     iAddressee = -1;
};

// The message board. Posted messages wait in a queue; each Update (once per
// game tick, first thing in the entity update) discards the current message
// and makes the oldest waiting one current, so messages are handed out one
// per tick in posting order and each stays readable until the next Update.
// Readers look at the current list only; posting never touches it, so a
// reader may post while it walks. One thread, no locks.
class CMessagesBroker : public tmSingleton<CMessagesBroker>
{
public:
    // The game has one (Instance()); tests may make their own.
    CMessagesBroker() = default;
    virtual ~CMessagesBroker() = default;

    // Copies go to the end of the queue, carrying `addressee`.
    void PostMessage(const tMessage& message, int32_t addressee);
    void PostMessages(const std::vector<tMessage>& messages, int32_t addressee);
    // Parses the text first; a text that does not parse is posted as
    // "Unknown" (after the parser's warning) and takes its turn like any.
    void PostMessageText(const std::string& text, int32_t addressee);

    // Drops the current messages (read or not) and hands out the next one.
    void Update();

    // Searches take the first match from the front of the current list; with
    // `remove`, it is taken off the list, so later readers of this tick miss
    // it. A miss leaves `argument` untouched.
    bool HasMessage(int32_t id, bool remove);
    bool GetMessage(int32_t id, std::string& argument, bool remove);
    // Matches the addressee exactly: -1 is no wildcard here.
    bool HasMessageFor(int32_t id, int32_t addressee, bool remove);

    // For readers that act on every current message. One that removes while
    // walking takes the next position first.
    std::list<tMessage>&       GetCurrentMessages() { return m_current; }
    const std::list<tMessage>& GetCurrentMessages() const { return m_current; }
    size_t                     GetPendingCount() const { return m_pending.size(); }

    // "LoadScene(Intro.xml)" -> {2, "Intro.xml", -1}. The name is matched
    // ignoring ASCII case; a missing ")" is accepted; nothing is trimmed.
    // Anything else (an unknown name, a second or nested pair of
    // parentheses) logs "WARNING! Failed to parse the following message"
    // at level 2 and gives "Unknown"; the empty text gives it silently.
    static tMessage ParseMessage(const std::string& text);
    // "%s(%s)" of the name and the argument, uncut; "" for a number that is
    // not in the table.
    static std::string FormatMessage(const tMessage& message);

    // Appends the message of every child tagged `tag`, in order, read from
    // the child's own "Value" ("" when it has none).
    static void ReadMessageList(const enXml& element, const hashstring& tag, std::vector<tMessage>& messages);
    // Appends one child tagged `tag` per message, its "Value" the text form.
    static void WriteMessageList(enXml& element, const hashstring& tag, const std::vector<tMessage>& messages);

private:
    std::list<tMessage>  m_current;   // readable this tick; at most one put here per Update
    std::deque<tMessage> m_pending;   // oldest first

    std::list<tMessage>::iterator Find(int32_t id, const int32_t* addressee);
};
