#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/platform/xfile/XFileData.h"

// A Mesh object as the file states it, before it becomes geometry. For the
// reader only.

struct tXMaterialSlot
{
    bool        bReference = false;
    std::string sReference;   // the referenced material's name
    tXMaterial  material;     // inline materials
};

struct tXRawMesh
{
    std::vector<CVector3> positions;
    std::vector<uint32_t> faceStarts;   // one per face plus the end
    std::vector<uint32_t> faceIndices;

    bool                  bHasNormals = false;
    std::vector<CVector3> normals;
    std::vector<uint32_t> normalFaceStarts;
    std::vector<uint32_t> normalFaceIndices;

    bool                  bHasTexCoords = false;
    std::vector<CVector2> texCoords;

    bool                  bHasColors = false;
    std::vector<uint32_t> colorIndices;
    std::vector<uint32_t> colors;       // ARGB

    bool                        bHasMaterialList = false;
    uint32_t                    iMaterialCount   = 0;
    std::vector<uint32_t>       faceMaterials;
    std::vector<tXMaterialSlot> materials;
};

using tXNamedMaterials = std::map<std::string, tXMaterial>;

// Turns the stated mesh into geometry in `mesh` (whose name is kept). False
// with a short reason, and `mesh` without geometry, when the data cannot be
// used.
bool BuildXMesh(const tXRawMesh& raw, const tXNamedMaterials& named, tXMesh& mesh, std::string& reason);
