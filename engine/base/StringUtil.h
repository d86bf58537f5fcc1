#pragma once
#include <cstdarg>
#include <string>
#include <vector>

// printf-style formatting into a string of at most 1023 characters; longer
// output is cut. For messages, broker paths and names, not for file contents.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);

// Splits `text` at any of the `separators`. Without `dropEmpty`, empty pieces
// stay, including one after a trailing separator ("a," gives "a" and "").
void SplitString(const std::string& text, const std::string& separators,
                 std::vector<std::string>& pieces, bool dropEmpty);

// Removes every occurrence of `pattern`, also those formed by joining the
// two sides of an earlier removal ("ab" from "aabb" leaves "").
std::string RemoveAllOccurrences(const std::string& text, const std::string& pattern);

// ASCII-only lower case, as path keys and hit-group names use it.
std::string ToLowerAscii(std::string text);
bool        EqualsNoCaseAscii(const std::string& a, const std::string& b);

// Without the spaces, tabs and carriage returns at either end (a line of a
// text file read on any system).
std::string TrimBlanks(const std::string& text);
