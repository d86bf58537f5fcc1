#pragma once
#include <string>
#include <vector>

// Small .x files in the text form for the model tests.

// A Mesh object of `quads` unit quads in the z = 0 plane, quad i spanning x
// from x0 + i to x0 + i + 1 and y from y0 to y0 + 1, with one normal, texture
// coordinates and one material per entry of `textures` (quad i uses material
// i modulo their count; "" names no texture). Without textures: no material
// list.
std::string XMesh(const std::string& name, int quads, float x0, float y0, const std::vector<std::string>& textures,
                  float specularRed = 0.0f);

// A frame with an optional FrameTransformMatrix (a translation), and its
// body (meshes, frames).
std::string XFrame(const std::string& name, const std::string& body);
std::string XFrameMoved(const std::string& name, float dx, float dy, float dz, const std::string& body);

// The header and the objects.
std::string XFile(const std::string& body);
