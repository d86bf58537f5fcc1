// Font sources from outside bytes: the first byte chooses an image font
// (the rest is its image, a TGA, scanned for the marker grid) or an outline
// font (the rest is the font file, rasterised for a few code units). Runs on
// the null device in a temporary program folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/enXml.h"

namespace {

// A program folder with the two font descriptions and the null device,
// made once; the folder is removed at exit.
struct tWorld
{
    std::string                        sFolder;
    std::unique_ptr<CNullRenderDevice> device;

    tWorld()
    {
        char pattern[] = "/tmp/fuzz_font_XXXXXX";
        if (mkdtemp(pattern)) {
            sFolder = pattern;
        }
        CPlatformFolders::SetTestProgramFolder(sFolder.empty() ? "/tmp" : sFolder);
        CreateDirectories(GetModuleDirectory() + "Fonts");
        enXml list(hashstring("AllFonts"));
        for (const char* name : {"Image", "Outline"}) {
            enXml* entry = list.AddChild(hashstring("Font"));
            entry->SetStringAttribute(hashstring("Name"), name);
            entry->SetStringAttribute(hashstring("FileName"), std::string(name) + ".xml");
        }
        list.Save(GetModuleDirectory() + "Fonts\\AllFonts.xml");
        enXml image(hashstring("Font"));
        image.AddChild(hashstring("Image"))->SetStringAttribute(hashstring("FileName"), "Input.tga");
        enXml* letters = image.AddChild(hashstring("Letters"));
        for (const char* letter : {"A", "B", "C", "g"}) {
            letters->AddChild(hashstring("Char"))->SetStringAttribute(hashstring("Char"), letter);
        }
        image.Save(GetModuleDirectory() + "Fonts\\Image.xml");
        enXml outline(hashstring("Font"));
        outline.AddChild(hashstring("Image"))->SetStringAttribute(hashstring("FileName"), "Input.ttf");
        outline.SetIntSubParameter(hashstring("iFontHeight"), 24);
        outline.Save(GetModuleDirectory() + "Fonts\\Outline.xml");
        tPresentParams params;
        params.backBufferWidth = params.backBufferHeight = 64;
        device = std::make_unique<CNullRenderDevice>(params);
        device->BeginScene();
        CRenderServices::SetDevice(device.get());
    }
    ~tWorld()
    {
        CRenderServices::SetDevice(nullptr);
        if (!sFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(sFolder, ignored);
        }
    }
};

tWorld& World()
{
    static tWorld world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    World();
    const bool  outline = (data[0] & 1) != 0;
    std::string disk;
    GetDiskPath(GetModuleDirectory() + (outline ? "Fonts\\Input.ttf" : "Fonts\\Input.tga"), disk);
    WriteFileAtomic(disk, data + 1, size - 1);
    CPlatformDisk::ForgetListings();
    CD3DFont* const font = CFontManager::Instance().GetFont(hashstring(outline ? "Outline" : "Image"));
    font->MeasureTextScaled("ABC g\n\xC3\xA9", 1.0f, 1.0f);
    font->DrawTextScaled(1.0f, 40.0f, 0.0f, 1.0f, 1.0f, "ABg", 0xFFFFFFFFu, 0);
    CFontManager::Shutdown();
    CTextureCache::Instance().ReleaseAll();
    return 0;
}
