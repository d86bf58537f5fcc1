#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/xfile/XFileData.h"

// Reads .x model files in the text and binary forms and their compressed
// ("tzip", "bzip") twins, from a disk path or a block of memory (a group-file
// member). The block belongs to the caller and may be freed on return.
//
// A file whose structure is damaged (bad header, truncated, a count past the
// end of the data, nesting deeper than kMaxXFileDepth, a reference where a
// frame expects an object) is refused: `file` is left empty, one level-1 line
// names the file and the reason, and false is returned. A mesh whose data is
// well formed but unusable (see tXMesh::bLoaded) is kept without geometry
// after its own level-1 line; the rest of the file still loads.
// `name` only labels log lines.

constexpr int kMaxXFileDepth = 64;

bool ReadXFile(const std::string& diskPath, tXFile& file);
bool ReadXFileMemory(const uint8_t* data, size_t size, const std::string& name, tXFile& file);

// Bounds of `count` positions stored `stride` bytes apart (three floats at
// the start of each record, no alignment needed). Both return false and
// leave their outputs alone when `count` is 0.
// The box is the minimum and maximum on each axis.
bool ComputeBoundingBox(const void* positions, size_t count, size_t stride,
                        CVector3& p3Min, CVector3& p3Max);
// The sphere's centre is the mean of the positions, its radius the largest
// distance from the centre to a position.
bool ComputeBoundingSphere(const void* positions, size_t count, size_t stride,
                           CVector3& p3Centre, float& fRadius);
