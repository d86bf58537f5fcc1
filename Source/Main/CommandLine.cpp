/*
 * Turns the program's command line into switch items. A single string is first split at double
 * quotes, then each outside-quote piece is split again at blanks while each quoted piece stays one
 * token; argv entries are already tokens. ReadCommandLineItems matches tokens against kSwitches
 * and pairs each switch that takes an argument with the following token, and ReadLeadingInteger
 * turns such arguments into numbers.
 */
#include "Source/Main/CommandLine.h"

#include <climits>

#include "engine/base/StringUtil.h"

namespace {

// An empty text gives no field; otherwise every separator ends a field, and
// one at the very end gives a final empty field.
void SplitKeepingEmpty(const std::string& text, char separator, std::vector<std::string>& fields)
{
    if (text.empty()) {
        return;
    }
    size_t start = 0;
    // Trace with a blank as separator: "a  b" gives "a", "" and "b", and "a " gives "a" and then a
    // final "".
    for (;;) {
        const size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            fields.push_back(text.substr(start));
            return;
        }
        fields.push_back(text.substr(start, found - start));
        start = found + 1;
        if (start == text.size()) {
            fields.emplace_back();
            return;
        }
    }
}

struct tSwitchName
{
    const char*        sName;
    eCommandLineSwitch eSwitch;
    bool               bTakesArgument;
};

const tSwitchName kSwitches[] = {
    {"/scene", SWITCH_SCENE, true},
    {"/topic", SWITCH_TOPIC, true},
    {"/localisation", SWITCH_LOCALISATION, true},
    {"/debuginfolevel", SWITCH_DEBUGINFOLEVEL, true},
    {"/autorebuildcache", SWITCH_AUTOREBUILDCACHE, false},
    {"/integritycheck", SWITCH_INTEGRITYCHECK, false},
};

}  // namespace

std::vector<std::string> TokenizeCommandLine(const std::string& commandLine)
{
    std::vector<std::string> pieces;
    SplitKeepingEmpty(commandLine, '"', pieces);
    std::vector<std::string> tokens;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Splitting at quotes alternates outside and inside, so even pieces lie outside quotes.
        // For example, a "b c" d gives the pieces "a ", "b c" and " d", which become the tokens
        // "a", "", "b c", "" and "d". With an odd number of quotes, the text after the last quote
        // is kept whole.
        if (i % 2 == 0) {
            SplitKeepingEmpty(pieces[i], ' ', tokens);
        } else {
            tokens.push_back(pieces[i]);
        }
    }
    return tokens;
}

std::vector<std::string> TokensFromArguments(int argc, const char* const* argv)
{
    std::vector<std::string> tokens;
    for (int i = 1; i < argc; ++i) {
        // Index 0, the program name, is skipped, and a null entry becomes an empty token.
        tokens.emplace_back(argv[i] ? argv[i] : "");
    }
    return tokens;
}

std::vector<tCommandLineItem> ReadCommandLineItems(const std::vector<std::string>& tokens, bool skipEmpty)
{
    std::vector<tCommandLineItem> items;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (skipEmpty && token.empty()) {
            continue;
        }
        tCommandLineItem item;
        item.sToken = token;
        bool takesArgument = false;
        // The first name that matches wins. A token that matches no name keeps SWITCH_UNKNOWN and
        // is reported as an item.
        for (const tSwitchName& s : kSwitches) {
            if (EqualsNoCaseAscii(token, s.sName)) {
                item.eSwitch  = s.eSwitch;
                takesArgument = s.bTakesArgument;
                break;
            }
        }
        if (takesArgument) {
            if (i + 1 >= tokens.size()) {
                break;
            }
            // The pre-increment consumes the argument token, so the next pass of the loop starts
            // after it.
            item.sArgument = tokens[++i];
        }
        items.push_back(item);
    }
    return items;
}

int ReadLeadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 keeps the long long from overflowing on long digit runs. After
        // negation that cap is exactly INT_MIN, so "-99999999999" gives INT_MIN, "99999999999"
        // gives INT_MAX, " -12abc" gives -12, and "abc" gives 0.
        if (value > INT_MAX) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}
