#pragma once
#include <string>
#include <vector>

class CMyD3DApplication;

// The program's start-up, from the entry's first line to its exit code:
// log device, per-user folder, crash reporter, first command-line pass, the
// application (group file, window settings, options, profiles), window and
// device, second pass (maybe a batch job that ends the program), message
// loop, application destroyed.
//
// Exit codes: 0 after a normal close or a batch job that succeeded; 1 when
// the program could not start (no group file, no window or device), when a
// fatal error ended the run, or when a batch job failed.
int RunProgram(const std::vector<std::string>& tokens);

// The per-user folder: the application-data folder + "Quarel Games" +
// "Ostrel 2" (+ the localisation file's language), each level made when
// missing, set with SetUserDataFolder. Nothing is set when there is no
// application-data folder or a level cannot be made: the program folder
// then keeps the user's files.
void CreateUserDataFolder();

// The crash reporter of the original platform does not exist here; the
// start-up says so in the log.
void SetupCrashReporter();

// The first pass, before the application exists: "/scene", "/integritycheck",
// "/localisation", "/autorebuildcache", "/debuginfolevel". Unknown tokens are
// ignored silently.
void ParseCommandLineEarly(const std::vector<std::string>& tokens);

// The second pass, after the window and device exist: "/scene", "/topic",
// "/localisation", "/debuginfolevel" and the batch jobs "/autorebuildcache"
// and "/integritycheck", which run at once; the tokens after one are not
// read. Returns -1 when the program goes on, else the batch job's exit code.
int ParseCommandLine(CMyD3DApplication& app, const std::vector<std::string>& tokens);

// The batch jobs (also run by ParseCommandLine). True when they succeeded.
bool RebuildLevelCaches(CMyD3DApplication& app);
bool RunIntegrityCheck();
