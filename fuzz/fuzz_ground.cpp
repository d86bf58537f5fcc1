#include <cstddef>
#include <cstdint>

#include "Source/Level/CFlatObjectsMesh.h"
#include "Source/Level/CLevelCache.h"
#include "Source/Level/CTerrainMesh.h"

// The ground's cache payloads (after the checked header): the first byte
// chooses "terrain" or "flat".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const bool terrain = (data[0] & 1) == 0;
    CLevelCacheReader reader;
    reader.OpenPayload(data + 1, size - 1);
    if (terrain) {
        static CTerrainMesh* const s_terrain = new CTerrainMesh();
        s_terrain->ReadCachePayload(reader);
    } else {
        static CFlatObjectsMesh* const s_flat = new CFlatObjectsMesh();
        s_flat->ReadCachePayload(reader);
    }
    return 0;
}
