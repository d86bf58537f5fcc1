/*
 * Reads arbitrary bytes as an X mesh file from memory and, when reading succeeds, walks the frame
 * tree recursively, trapping on any mesh that breaks the layout drawing relies on.
 */
#include <cstddef>
#include <cstdint>

#include "engine/platform/xfile/XFileReader.h"

namespace {

// Whatever the bytes, a loaded mesh must be safe to draw as it stands.
void Check(const tXFrame& frame)
{
    for (const tXMesh& mesh : frame.meshes) {
        if (!mesh.bLoaded) {
            if (!mesh.vertices.empty() || !mesh.indices.empty()) {
                __builtin_trap();
            }
            continue;
        }
        // Each attribute entry is one face of three 16-bit indices, and more than 65535 vertices
        // could not all be indexed.
        if (mesh.indices.size() != mesh.attributes.size() * 3 || mesh.vertices.size() > 65535) {
            __builtin_trap();
        }
        for (const uint16_t index : mesh.indices) {
            if (index >= mesh.vertices.size()) {
                __builtin_trap();
            }
        }
        uint32_t faces = 0;
        for (const tXSubset& subset : mesh.subsets) {
            // Subsets must cover the faces in order with no gap or overlap, e.g. counts 2 and 3
            // need starts 0 and 2.
            if (subset.iFaceStart != faces || (!mesh.materials.empty() && subset.iAttribute >= mesh.materials.size())) {
                __builtin_trap();
            }
            faces += subset.iFaceCount;
        }
        if (faces != mesh.attributes.size()) {
            __builtin_trap();
        }
        CVector3 lo, hi;
        ComputeBoundingBox(&mesh.vertices[0].p3Position, mesh.vertices.size(), sizeof(tXVertex), lo, hi);
    }
    for (const tXFrame& child : frame.children) {
        Check(child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tXFile file;
    if (ReadXFileMemory(data, size, "fuzz.x", file)) {
        Check(file.root);
    }
    return 0;
}
