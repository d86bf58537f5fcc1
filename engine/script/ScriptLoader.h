#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Finds a script's bytes by its data path relative to the program folder
// ("Scripts\Intro.lub", backslashes). False when the script is found nowhere;
// an empty file, loose or in the group file, is not a script. The default
// loader tries the loose file under the program folder (GetModuleDirectory),
// then the same path in the group file (CGroupFile::Instance()).
using tScriptLoader = std::function<bool(const std::string& dataPath, std::vector<uint8_t>& bytes)>;

// An empty loader restores the default.
void SetScriptLoader(tScriptLoader loader);
bool LoadScriptBytes(const std::string& dataPath, std::vector<uint8_t>& bytes);

// Reads loose files under `diskFolder` (a disk path, '/' separators), each
// part of the data path matched without regard to ASCII case. An empty file
// is not found.
tScriptLoader MakeLooseScriptLoader(const std::string& diskFolder);

// A script name with its last three characters replaced by "lub" ("Test.lua"
// gives "Test.lub"); the name must have at least three characters.
std::string ToScriptFileName(const std::string& name);

// False for names that could leave the scripts folder: a ".." part, an
// absolute path, a drive letter, or an embedded zero byte.
bool IsSafeScriptName(const std::string& name);
