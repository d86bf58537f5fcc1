/*
 * Runs the game's message board: a name table links message numbers to the names data files use, a
 * parser and formatter convert the "Name(argument)" text form, and a broker queues posted messages
 * and releases them to readers. Text that is posted or read from XML goes ParseMessage, then
 * TryParse, then FindMessageId, while saving goes FormatMessage, then GetGameMessageName, so both
 * directions depend on the one table. Posting appends only to m_pending. Update clears m_current
 * and moves at most one pending message into it, and every search and removal works only on
 * m_current.
 */
#include "engine/broker/CMessagesBroker.h"

#include <string_view>

#include "engine/base/StringUtil.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

struct tMessageName
{
    int32_t     iID;
    const char* sName;
};

// Both lookups scan this table in order and take the first match, so a number added to
// GameMessageId without a row here can be neither parsed nor formatted.
const tMessageName kMessageNames[] = {
    {MSG_UNKNOWN, "Unknown"},
    {MSG_RESET_SCENE, "ResetScene"},
    {MSG_LOAD_SCENE, "LoadScene"},
    {MSG_LOAD_LEVEL, "LoadLevel"},
    {MSG_CLEAR_LEVEL, "ClearLevel"},
    {MSG_STOP_GAME, "StopGame"},
    {MSG_LOAD_GAME, "LoadGame"},
    {MSG_SAVE_GAME, "SaveGame"},
    {MSG_PAUSE_GAME, "PauseGame"},
    {MSG_REPLAY_LAST_EPISODE, "ReplayLastEpisode"},
    {MSG_EXIT_APPLICATION, "ExitApplication"},
    {MSG_FRONTEND_START, "FrontendStart"},
    {MSG_FRONTEND_STOP, "FrontendStop"},
    {MSG_FRONTEND_SWITCH_DIALOG, "FrontendSwitchDialog"},
    {MSG_BUTTON_PRESSED, "ButtonPressed"},
    {MSG_OPEN_HIGH_SCORE_LINK, "OpenHighScoreLink"},
    {MSG_OPEN_LOCAL_LINK, "OpenLocalLink"},
    {MSG_OPEN_WEB_LINK, "OpenWebLink"},
    {MSG_MUSIC_START, "MusicStart"},
    {MSG_MUSIC_STOP, "MusicStop"},
    {MSG_TEXT_MESSAGE, "TextMessage"},
    {MSG_CONFIRM_REPLACE_PROFILE, "ConfirmReplaceProfile"},
    {MSG_CONFIRM_DELETE_PROFILE, "ConfirmDeleteProfile"},
    {MSG_PENDING_LOAD_GAME, "PendingLoadGame"},
    {MSG_FADING_FINISHED, "FadingFinished"},
    {MSG_SPAWN_WINDOW, "MSG_SPAWN_WINDOW"},
    {MSG_START_MAGIC_1, "MSG_START_MAGIC_1"},
    {MSG_START_MAGIC_2, "MSG_START_MAGIC_2"},
    {MSG_START_MAGIC_3, "MSG_START_MAGIC_3"},
    {MSG_START_MAGIC_4, "MSG_START_MAGIC_4"},
    {MSG_START_MAGIC_5, "MSG_START_MAGIC_5"},
    {MSG_PREACTIVATE_MAGIC_5, "MSG_PREACTIVATE_MAGIC_5"},
    {MSG_MUSHROOM_PICKEDUP, "MSG_MUSHROOM_PICKEDUP"},
};

// Compares ignoring ASCII case and succeeds only when both ends are reached together: "loadscene"
// matches "LoadScene", but "Load" does not.
bool EqualsNoCase(std::string_view a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

// Linear scan of the table; on a miss `id` keeps whatever value the caller put in it.
bool FindMessageId(std::string_view name, int32_t& id)
{
    for (const tMessageName& row : kMessageNames) {
        if (EqualsNoCase(name, row.sName)) {
            id = row.iID;
            return true;
        }
    }
    return false;
}

// The message of a text, or false when it does not parse (see ParseMessage).
bool TryParse(const std::string& text, tMessage& message)
{
    // Cuts the text at every '(' and ')' and skips empty pieces, so "LoadScene(Intro.xml)" gives
    // "LoadScene" and "Intro.xml". A third non-empty piece fails, as "b" does in
    // "LoadScene(a)(b)".
    std::string_view pieces[2];
    int              count = 0;
    size_t           start = 0;
    // The loop runs one past the end so the last piece is closed even without a ")":
    // "LoadScene(Intro.xml" splits the same way.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '(' && text[i] != ')') {
            continue;
        }
        if (i > start) {
            if (count == 2) {
                return false;
            }
            pieces[count++] = std::string_view(text).substr(start, i - start);
        }
        start = i + 1;
    }
    int32_t id = MSG_UNKNOWN;
    // A count of 0 comes from a text made only of parentheses, such as "()".
    if (count == 0 || !FindMessageId(pieces[0], id)) {
        return false;
    }
    message.iID = id;
    // With a single piece, pieces[1] is an empty view, so "LoadScene" and "LoadScene()" both give
    // an empty argument.
    message.sArgument.assign(pieces[1]);
    // PostMessage overwrites this addressee with its own argument.
    message.iAddressee = -1;
    return true;
}

}  // namespace

// Returns the first row that has the number, so MSG_UNKNOWN formats as "Unknown".
const char* GetGameMessageName(int32_t id)
{
    for (const tMessageName& row : kMessageNames) {
        if (row.iID == id) {
            return row.sName;
        }
    }
    return nullptr;
}

// The addressee is set on the queued copy, so the caller's tMessage keeps its own iAddressee.
void CMessagesBroker::PostMessage(const tMessage& message, int32_t addressee)
{
    m_pending.push_back(message);
    m_pending.back().iAddressee = addressee;
}

void CMessagesBroker::PostMessages(const std::vector<tMessage>& messages, int32_t addressee)
{
    for (const tMessage& message : messages) {
        PostMessage(message, addressee);
    }
}

void CMessagesBroker::PostMessageText(const std::string& text, int32_t addressee)
{
    PostMessage(ParseMessage(text), addressee);
}

// Whatever is still in m_current is dropped, read or not. Because only one message moves per call,
// three posts need three Updates before the last one becomes readable.
void CMessagesBroker::Update()
{
    m_current.clear();
    if (!m_pending.empty()) {
        m_current.push_back(std::move(m_pending.front()));
        m_pending.pop_front();
    }
}

// A null addressee matches any addressee; otherwise the match must be exact.
std::list<tMessage>::iterator CMessagesBroker::Find(int32_t id, const int32_t* addressee)
{
    for (auto it = m_current.begin(); it != m_current.end(); ++it) {
        if (it->iID == id && (!addressee || it->iAddressee == *addressee)) {
            return it;
        }
    }
    return m_current.end();
}

bool CMessagesBroker::HasMessage(int32_t id, bool remove)
{
    const auto it = Find(id, nullptr);
    if (it == m_current.end()) {
        return false;
    }
    if (remove) {
        m_current.erase(it);
    }
    return true;
}

// The argument is copied before any erase, so it stays valid after removal.
bool CMessagesBroker::GetMessage(int32_t id, std::string& argument, bool remove)
{
    const auto it = Find(id, nullptr);
    if (it == m_current.end()) {
        return false;
    }
    argument = it->sArgument;
    if (remove) {
        m_current.erase(it);
    }
    return true;
}

bool CMessagesBroker::HasMessageFor(int32_t id, int32_t addressee, bool remove)
{
    const auto it = Find(id, &addressee);
    if (it == m_current.end()) {
        return false;
    }
    if (remove) {
        m_current.erase(it);
    }
    return true;
}

tMessage CMessagesBroker::ParseMessage(const std::string& text)
{
    tMessage message;
    // Empty text returns the default message (MSG_UNKNOWN, addressee -1) without logging.
    if (text.empty() || TryParse(text, message)) {
        return message;
    }
    CDebugLog::Instance().LogLevel(2, "WARNING! Failed to parse the following message: \"%s\"", text.c_str());
    return tMessage();
}

std::string CMessagesBroker::FormatMessage(const tMessage& message)
{
    // Not through FormatString: its 1023-character cut would lose the end of
    // a long argument in a saved list, and the text would no longer parse
    // back to the same message.
    const char* const name = GetGameMessageName(message.iID);
    if (!name) {
        return std::string();
    }
    std::string text(name);
    text += '(';
    text += message.sArgument;
    text += ')';
    return text;
}

void CMessagesBroker::ReadMessageList(const enXml& element, const hashstring& tag, std::vector<tMessage>& messages)
{
    // Walks the children in document order and compares tags by hashstring equality.
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        if (child->GetTag() == tag) {
            // Used for a child without a value; ParseMessage turns that empty text into an
            // "Unknown" message silently.
            static const std::string s_none;
            messages.push_back(ParseMessage(child->GetStringValueRet(s_none)));
        }
    }
}

void CMessagesBroker::WriteMessageList(enXml& element, const hashstring& tag, const std::vector<tMessage>& messages)
{
    for (const tMessage& message : messages) {
        // Each message gets a new child, so writing into an element that already holds such
        // children adds to them.
        element.AddChild(tag)->SetStringValue(FormatMessage(message));
    }
}
