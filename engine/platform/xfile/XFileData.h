#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/CMaterial.h"
#include "engine/base/MathTypes.h"

// A .x model file as plain data: the frame tree and its meshes, no device.
// Everything keeps the file's order, so the same file always gives the same
// data.

struct tXVertex
{
    CVector3 p3Position;
    CVector3 p3Normal;     // (0, 0, 0) when the mesh has no normals or the vertex is unused
    CVector2 p2TexCoord;   // (0, 0) when the mesh has no texture coordinates
    uint32_t dwColor = 0xFFFFFFFFu;  // ARGB; white where the file gives no colour
};

struct tXMaterial
{
    // Diffuse is the file's face colour; specular and emissive take the
    // file's RGB with alpha 1; ambient is (0, 0, 0, 1).
    tMaterial   material;
    std::string sTextureFilename;  // as written in the file; empty when none
};

// The triangles of one attribute: triangles [iFaceStart, iFaceStart +
// iFaceCount) use material iAttribute; they reference vertices in
// [iVertexStart, iVertexStart + iVertexCount).
struct tXSubset
{
    uint32_t iAttribute   = 0;
    uint32_t iFaceStart   = 0;
    uint32_t iFaceCount   = 0;
    uint32_t iVertexStart = 0;
    uint32_t iVertexCount = 0;
};

struct tXMesh
{
    std::string sName;
    // False when the mesh's data could not be made into geometry (a vertex
    // index out of range, an unknown material, ...): the mesh keeps its name
    // and place in the tree but has no vertices, faces or materials. The
    // reason was logged.
    bool bLoaded = false;

    // Which vertex parts come from the file.
    bool bHasNormals   = false;
    bool bHasTexCoords = false;
    bool bHasColors    = false;

    // Vertex i of the file is vertex i here. A vertex that the faces use
    // with more than one normal is repeated once per further normal, the
    // copies appended in the order the faces first use them.
    std::vector<tXVertex> vertices;
    // Three per triangle. Faces of more than three corners become fans
    // (0, 1, 2), (0, 2, 3), ...; triangles are ordered by attribute, keeping
    // the file's order within an attribute.
    std::vector<uint16_t> indices;
    std::vector<uint32_t> attributes;  // one per triangle, ascending
    std::vector<tXSubset> subsets;     // one per attribute in use, ascending
    std::vector<tXMaterial> materials; // empty when the mesh has no material list
};

struct tXFrame
{
    std::string sName;               // empty for an unnamed frame and for the file's root
    bool        bHasMatrix = false;  // a FrameTransformMatrix was given (the last one counts)
    CMatrix     m4x4Matrix = IdentityMatrix;
    std::vector<tXMesh>  meshes;     // in file order; may hold several
    std::vector<tXFrame> children;   // in file order
};

// The file: top-level meshes, a top-level FrameTransformMatrix and top-level
// frames all land in the root frame.
struct tXFile
{
    tXFrame root;
};
