#pragma once
#include <string>

// What the frontend lets data and scripts open with the desktop.

// True for an "http://" or "https://" address (scheme in any letter case)
// with a host and no blank or control character.
bool IsSafeWebLink(const std::string& url);

// Resolves a local link: a relative path is taken from the program folder,
// "." and ".." are applied, and the
// result must be an existing file that lies inside the program folder once
// symbolic links are followed. On success `diskPath` is the file's absolute
// disk path. False otherwise (nothing is logged here).
bool ResolveLocalLink(const std::string& path, std::string& diskPath);
