#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/image/Image.h"

// Image files into plain data. DDS files (recognised by their magic) go
// through our own reader and keep DXT blocks compressed; PNG, TGA, BMP and
// JPG go through stb_image and come out as A8R8G8B8 when the file carries
// alpha (an alpha channel or a transparent colour), X8R8G8B8 otherwise.
// Every image keeps its own size (no rounding to powers of two).
//
// On failure the image is left empty, one level-1 line names the file and the
// reason, and false is returned. `name` only labels log lines.

bool ReadImageFile(const std::string& diskPath, tImage& image);
bool ReadImageMemory(const uint8_t* data, size_t size, const std::string& name, tImage& image);

// The DDS reader alone (used by ReadImageMemory for "DDS " files).
bool ReadDdsMemory(const uint8_t* data, size_t size, const std::string& name, tImage& image);
