#pragma once
#include <cstddef>
#include <string>

// Makes the other forms of a text .x file for tests and benchmarks.

// The binary twin of a text .x file: the same tokens, numbers gathered into
// integer and float lists as binary writers do, separators dropped. With
// `doubles` the float lists hold 64-bit numbers ("0064" in the header).
std::string XTextToBinary(const std::string& text, bool doubles);

// The compressed twin of a text or binary .x file ("tzip" or "bzip"): the
// body in chunks of at most `chunkSize` bytes, each deflated with the output
// before it as its dictionary.
std::string XCompress(const std::string& file, size_t chunkSize = 32768);
