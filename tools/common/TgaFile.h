#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes a 32-bit uncompressed TGA image, top row first, from ARGB pixels
// (width x height of them, rows top to bottom): the form the generators use
// for the demo's textures. False, with nothing left behind worth reading,
// when the pixels do not fill the image or the file cannot be written.
bool WriteTgaFile(const std::string& path, int width, int height, const std::vector<uint32_t>& argb);
