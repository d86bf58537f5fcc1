#include <cstddef>
#include <cstdint>
#include <memory>

#include "Source/GameAssets/CGameAssets.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

// A damaged catalogue document read as every catalogue: whatever is read
// must be found again by its identifier without touching memory it does not
// own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (!root) {
        return 0;
    }
    CGameAssets assets;
    assets.ReadNPCs(*root);
    assets.ReadItems(*root);
    assets.ReadTools(*root);
    assets.ReadAbilities(*root);
    assets.ReadRecipes(*root);
    assets.ReadLocations(*root);
    assets.ReadMusicLocations(*root);
    assets.ReadShopItems(*root);
    for (const CGameAssets::tItem& item : assets.GetItems()) {
        assets.FindItem(item.sID);
    }
    for (const CGameAssets::tRecipe& recipe : assets.GetRecipes()) {
        assets.FindItem(recipe.sItemID);
        assets.GetNPCRealName(recipe.sID);
    }
    assets.GetMusicLocation(assets.GetMusicLocationCount());
    return 0;
}
