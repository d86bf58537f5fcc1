/*
 * Turns a parsed Mesh (tXRawMesh) into indexed 16-bit triangle geometry. BuildXMesh builds into a
 * fresh tXMesh through Build. Build first checks every index and count, then resolves the material
 * list against the named materials and fills the vertices. It then splits vertices whose corners
 * carry different normals, fans each face into triangles and sorts those triangles by material, so
 * each material gets one contiguous subset. Any failure stops with a short reason and leaves the
 * caller's mesh with its name only.
 */
#include "engine/platform/xfile/XFileMesh.h"

#include <algorithm>
#include <cstddef>

namespace {

// Marks the end of a chain of normal copies in SplitByNormals.
constexpr uint32_t kNone           = 0xFFFFFFFFu;
constexpr size_t   kMaxVertexCount = 65535;   // indices are 16-bit

// Stores the reason and returns false, so each check can be written as return Fail(...).
bool Fail(std::string& reason, const char* text)
{
    reason = text;
    return false;
}

// The corners' vertices after normals are applied: a vertex keeps the
// normal of its first use, and each further distinct normal gets a copy
// appended at the end, so the result depends on the file alone.
bool SplitByNormals(const tXRawMesh& raw, std::vector<tXVertex>& vertices,
                    std::vector<uint32_t>& corners, std::string& reason)
{
    // nextCopy links each vertex to its next copy with another normal, forming one chain per
    // original vertex; it grows alongside vertices so the indices of copies stay valid. assigned
    // marks originals whose first normal is set. Example: vertex 7 used with normals A, B, A: the
    // first corner sets 7 to A, the second appends a copy 7' with B and links 7 to 7', and the
    // third walks the chain, finds A on 7 and reuses it.
    const size_t original = raw.positions.size();
    std::vector<uint32_t> nextCopy(original, kNone);
    std::vector<uint8_t>  assigned(original, 0);
    corners.resize(raw.faceIndices.size());
    for (size_t i = 0; i < raw.faceIndices.size(); ++i) {
        const uint32_t p = raw.faceIndices[i];
        const CVector3& n = raw.normals[raw.normalFaceIndices[i]];
        if (!assigned[p]) {
            assigned[p] = 1;
            vertices[p].p3Normal = n;
            corners[i] = p;
            continue;
        }
        uint32_t v = p;
        // Stops at a vertex with exactly this normal or at the chain's last link; the comparison
        // is exact, so normals differing in any bit get separate copies.
        while (vertices[v].p3Normal != n && nextCopy[v] != kNone) {
            v = nextCopy[v];
        }
        if (vertices[v].p3Normal != n) {
            // This check keeps every index, copies included, within 16 bits.
            if (vertices.size() >= kMaxVertexCount) {
                return Fail(reason, "more than 65535 vertices after splitting by normals");
            }
            // Copies from the original p so position, texture coordinate and colour carry over,
            // then sets the new normal.
            tXVertex copy = vertices[p];
            copy.p3Normal = n;
            nextCopy[v] = static_cast<uint32_t>(vertices.size());
            nextCopy.push_back(kNone);
            vertices.push_back(copy);
            v = nextCopy[v];
        }
        corners[i] = v;
    }
    return true;
}

bool ResolveMaterials(const tXRawMesh& raw, const tXNamedMaterials& named,
                      std::vector<tXMaterial>& materials, std::string& reason)
{
    // Slots past iMaterialCount are ignored; fewer slots than the count are refused.
    if (raw.materials.size() < raw.iMaterialCount) {
        return Fail(reason, "fewer materials than the material list counts");
    }
    materials.reserve(raw.iMaterialCount);
    for (uint32_t i = 0; i < raw.iMaterialCount; ++i) {
        const tXMaterialSlot& slot = raw.materials[i];
        // Inline slots are taken as they stand; reference slots are looked up by name among the
        // materials collected from the whole file.
        if (!slot.bReference) {
            materials.push_back(slot.material);
            continue;
        }
        const auto found = named.find(slot.sReference);
        if (found == named.end()) {
            return Fail(reason, "reference to an unknown material");
        }
        materials.push_back(found->second);
    }
    return true;
}

bool Build(const tXRawMesh& raw, const tXNamedMaterials& named, tXMesh& mesh, std::string& reason)
{
    const size_t vertexCount = raw.positions.size();
    // faceStarts holds one entry per face plus the end, so n entries mean n-1 faces.
    const size_t faceCount   = raw.faceStarts.empty() ? 0 : raw.faceStarts.size() - 1;
    if (vertexCount == 0 || faceCount == 0) {
        return Fail(reason, "no vertices or no faces");
    }
    if (vertexCount > kMaxVertexCount) {
        return Fail(reason, "more than 65535 vertices");
    }
    // Every index is checked here, before any vector is indexed with it, so the loops below index
    // without checks.
    for (const uint32_t index : raw.faceIndices) {
        if (index >= vertexCount) {
            return Fail(reason, "vertex index out of range");
        }
    }
    if (raw.bHasTexCoords && raw.texCoords.size() != vertexCount) {
        return Fail(reason, "texture coordinate count differs from the vertex count");
    }
    // A repeated colour index is allowed; in the fill loop below the later colour wins.
    for (const uint32_t index : raw.colorIndices) {
        if (index >= vertexCount) {
            return Fail(reason, "vertex colour index out of range");
        }
    }
    if (raw.bHasNormals) {
        // The normal faces must have the same corner counts as the faces so that corner i of both
        // is the same corner; SplitByNormals relies on this.
        if (raw.normalFaceStarts != raw.faceStarts) {
            return Fail(reason, "normal faces do not match the faces");
        }
        for (const uint32_t index : raw.normalFaceIndices) {
            if (index >= raw.normals.size()) {
                return Fail(reason, "normal index out of range");
            }
        }
    }

    std::vector<tXMaterial> materials;
    if (raw.bHasMaterialList && !ResolveMaterials(raw, named, materials, reason)) {
        return false;
    }
    // A short list repeats its last entry; without a list every face is 0.
    std::vector<uint32_t> faceAttributes(faceCount, 0);
    // Example: faceMaterials {2,0} for four faces gives attributes {2,0,0,0}. Each attribute must
    // index the resolved materials, so a list that states zero materials fails on its first face.
    for (size_t f = 0; f < faceCount && !raw.faceMaterials.empty(); ++f) {
        faceAttributes[f] = f < raw.faceMaterials.size() ? raw.faceMaterials[f] : raw.faceMaterials.back();
        if (faceAttributes[f] >= materials.size()) {
            return Fail(reason, "material index out of range");
        }
    }

    std::vector<tXVertex> vertices(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        vertices[i].p3Position = raw.positions[i];
        if (raw.bHasTexCoords) {
            vertices[i].p2TexCoord = raw.texCoords[i];
        }
    }
    for (size_t i = 0; i < raw.colorIndices.size(); ++i) {
        vertices[raw.colorIndices[i]].dwColor = raw.colors[i];
    }
    std::vector<uint32_t> corners;
    if (raw.bHasNormals) {
        if (!SplitByNormals(raw, vertices, corners, reason)) {
            return false;
        }
    } else {
        // Without normals the corners are the file's indices unchanged.
        corners = raw.faceIndices;
    }

    // Fans, then a stable counting sort of the triangles by attribute.
    size_t triangleCount = 0;
    for (size_t f = 0; f < faceCount; ++f) {
        const uint32_t n = raw.faceStarts[f + 1] - raw.faceStarts[f];
        // A face of n corners fans into n-2 triangles; faces of fewer than three corners add none.
        triangleCount += n >= 3 ? n - 2 : 0;
    }
    if (triangleCount == 0) {
        return Fail(reason, "no face with three corners");
    }
    // Without a material list every triangle falls into the single bucket of attribute 0.
    const size_t attributeCount = materials.empty() ? 1 : materials.size();
    std::vector<size_t> firstOfAttribute(attributeCount + 1, 0);
    for (size_t f = 0; f < faceCount; ++f) {
        const uint32_t n = raw.faceStarts[f + 1] - raw.faceStarts[f];
        // Counts go one slot up so that the prefix sums below turn them into start offsets.
        // Example: two attributes with 1 and 3 triangles give {0,1,3}, then {0,1,4}: attribute 0
        // starts at 0, attribute 1 at 1, and the last entry is the total.
        firstOfAttribute[faceAttributes[f] + 1] += n >= 3 ? n - 2 : 0;
    }
    for (size_t a = 0; a < attributeCount; ++a) {
        firstOfAttribute[a + 1] += firstOfAttribute[a];
    }
    mesh.indices.assign(triangleCount * 3, 0);
    mesh.attributes.assign(triangleCount, 0);
    // next holds each attribute's write position; faces are visited in file order, so triangles
    // keep that order within each attribute.
    std::vector<size_t> next(firstOfAttribute.begin(), firstOfAttribute.end() - 1);
    for (size_t f = 0; f < faceCount; ++f) {
        const uint32_t start = raw.faceStarts[f];
        const uint32_t n     = raw.faceStarts[f + 1] - start;
        // Fans from the first corner: for corners c0..c4 the triangles are (c0,c1,c2), (c0,c2,c3)
        // and (c0,c3,c4).
        for (uint32_t k = 1; k + 1 < n; ++k) {
            const size_t t = next[faceAttributes[f]]++;
            mesh.indices[t * 3 + 0] = static_cast<uint16_t>(corners[start]);
            mesh.indices[t * 3 + 1] = static_cast<uint16_t>(corners[start + k]);
            mesh.indices[t * 3 + 2] = static_cast<uint16_t>(corners[start + k + 1]);
            mesh.attributes[t] = faceAttributes[f];
        }
    }
    for (size_t a = 0; a < attributeCount; ++a) {
        const size_t first = firstOfAttribute[a], last = firstOfAttribute[a + 1];
        if (first == last) {
            continue;
        }
        // A subset states the range of vertices its triangles use: indices 4..9 give start 4 and
        // count 6. Attributes with no triangle get no subset.
        const auto range = std::minmax_element(mesh.indices.begin() + static_cast<std::ptrdiff_t>(first * 3),
                                               mesh.indices.begin() + static_cast<std::ptrdiff_t>(last * 3));
        tXSubset subset;
        subset.iAttribute   = static_cast<uint32_t>(a);
        subset.iFaceStart   = static_cast<uint32_t>(first);
        subset.iFaceCount   = static_cast<uint32_t>(last - first);
        subset.iVertexStart = *range.first;
        subset.iVertexCount = static_cast<uint32_t>(*range.second - *range.first + 1);
        mesh.subsets.push_back(subset);
    }
    mesh.vertices      = std::move(vertices);
    mesh.materials     = std::move(materials);
    mesh.bHasNormals   = raw.bHasNormals;
    mesh.bHasTexCoords = raw.bHasTexCoords;
    mesh.bHasColors    = raw.bHasColors;
    return true;
}

} // namespace

bool BuildXMesh(const tXRawMesh& raw, const tXNamedMaterials& named, tXMesh& mesh, std::string& reason)
{
    // Building into a local means the caller's mesh is replaced whole on success and reset,
    // keeping only its name, on failure; it is never left half built.
    tXMesh built;
    built.sName = mesh.sName;
    if (!Build(raw, named, built, reason)) {
        tXMesh empty;
        empty.sName = mesh.sName;
        mesh = std::move(empty);
        return false;
    }
    built.bLoaded = true;
    mesh = std::move(built);
    return true;
}
