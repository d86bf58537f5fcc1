#pragma once
#include <string>

// Checks for text from data that goes into a script state. Data configures
// scripts; it never runs code, so only names and plain values pass.

// A Lua name: a letter or '_', then letters, digits or '_'; not a keyword.
bool IsLuaIdentifier(const std::string& text);

// A Lua literal: a number (an optional leading '-'), a quoted or long-bracket
// string, true, false, nil, or a table constructor whose keys and values are
// such literals (a key may also be a bare name, {speed = 2}, which is a
// string key and reads no variable). Nothing that names a variable or makes
// a call passes. Spaces around the parts are allowed; comments are not.
bool IsLuaLiteral(const std::string& text);
