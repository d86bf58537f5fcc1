#pragma once
#include <string>
#include <vector>

// The program's switches. The command line is read twice: once before the
// application exists (scene, localisation, debug level, cache rebuild) and
// once after the window and device exist (topic, and the batch jobs that end
// the process). Switches are compared without regard to ASCII case.

// The tokens of a command line given as one string: text inside double
// quotes is one token; text outside is split at every blank, so adjacent
// blanks and a blank before a quote give empty tokens.
std::vector<std::string> TokenizeCommandLine(const std::string& commandLine);

// The tokens of the command line as the system hands it over (argv after
// the program name): each argument is one token, quotes already removed.
std::vector<std::string> TokensFromArguments(int argc, const char* const* argv);

enum eCommandLineSwitch
{
    SWITCH_SCENE,
    SWITCH_TOPIC,
    SWITCH_LOCALISATION,
    SWITCH_DEBUGINFOLEVEL,
    SWITCH_AUTOREBUILDCACHE,
    SWITCH_INTEGRITYCHECK,
    SWITCH_UNKNOWN,
};

struct tCommandLineItem
{
    eCommandLineSwitch eSwitch = SWITCH_UNKNOWN;
    std::string        sToken;      // the token as written
    std::string        sArgument;   // for switches that take one
};

// Walks the tokens: a switch that takes an argument takes the next token
// unchanged (even an empty one), which is then not read as a switch; such a
// switch as the last token is dropped and ends the walk. With `skipEmpty`
// (the second pass) empty tokens are not reported as unknown switches.
std::vector<tCommandLineItem> ReadCommandLineItems(const std::vector<std::string>& tokens, bool skipEmpty);

// The decimal number at the start of `text`, as the switches read them:
// leading blanks, an optional sign, digits up to the first non-digit; 0 when
// there are none. Values past 32 bits saturate.
int ReadLeadingInteger(const std::string& text);
