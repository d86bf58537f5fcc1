#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The bytes of an uncompressed 32-bit TGA image, top row first: W x H ARGB
// pixels (rows top to bottom), or one colour throughout.
std::string MakeTgaPixels(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
std::string MakeTga(uint32_t width, uint32_t height, uint32_t argb);
