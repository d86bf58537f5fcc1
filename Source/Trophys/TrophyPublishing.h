#pragma once
#include <string>
#include <vector>

// Publishes the got levels of the listed trophies (in list order) with the
// account's login and password, as "PublishTrophys.xml" in the program
// folder configures it (Server, Path, game_id and game_version, all needed).
// The levels and their times are read from the broker's "Game\Trophys"
// branch, which publishing never changes.
//
// True when the service accepted them (code 0). Otherwise false, with
// `errorText` "Unknown error" (no usable configuration), "pub_notrophys"
// (nothing got yet) or the text key of the failure's code.
bool PublishTrophyLevels(const std::vector<std::string>& trophyIds, const std::string& login,
                         const std::string& password, std::string& errorText);
