/*
 * Provides the font test fixture and its helpers. Each test runs inside an open scene on the test
 * device, with the font manager shut down and the text screen reset. Teardown fails the test if
 * the log holds an "invalid call" line. The helpers write the font list and per-font description
 * XML, copy a system TrueType file in, read back a font's batched vertices, count draw calls and
 * build TGA glyph grids.
 */
#include "tests/engine/font/FontTestWorld.h"

#include <cstring>

#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "engine/font/TextScreen.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/xml/enXml.h"

void FontTestWorld::SetUp()
{
    ResourceTestWorld::SetUp();
    m_device->BeginScene();
    // Shutting the manager down drops fonts cached by an earlier test, so each test loads its own
    // descriptions.
    CFontManager::Shutdown();
    SetTextScreen(tTextScreen{});
}

void FontTestWorld::TearDown()
{
    // Shutdown runs before the log scan, so any invalid call it makes is caught too.
    CFontManager::Shutdown();
    for (const std::string& line : m_log.Lines()) {
        if (line.find("invalid call") != std::string::npos) {
            ADD_FAILURE() << line;
        }
    }
    SetTextScreen(tTextScreen{});
    ResourceTestWorld::TearDown();
}

void FontTestWorld::WriteFontList(const std::vector<std::pair<std::string, std::string>>& fonts)
{
    enXml root(hashstring("AllFonts"));
    for (const auto& font : fonts) {
        enXml* child = root.AddChild(hashstring("Font"));
        child->SetStringAttribute(hashstring("Name"), font.first);
        child->SetStringAttribute(hashstring("FileName"), font.second);
    }
    // Writing a placeholder creates the Fonts folder before the XML is saved into it.
    Write("Fonts/placeholder", "");
    ASSERT_TRUE(root.Save(EnginePath("Fonts\\AllFonts.xml")));
    // Called after each write so that later lookups are not answered from listings taken before
    // the new file existed.
    CPlatformDisk::ForgetListings();
}

void FontTestWorld::WriteDescription(const std::string& file, const std::string& image,
                                     const std::vector<std::pair<std::string, std::string>>& values,
                                     const std::vector<std::string>& letters)
{
    enXml root(hashstring("Font"));
    root.AddChild(hashstring("Image"))->SetStringAttribute(hashstring("FileName"), image);
    for (const auto& value : values) {
        root.SetStringSubParameter(hashstring(value.first), value.second);
    }
    if (!letters.empty()) {
        enXml* list = root.AddChild(hashstring("Letters"));
        for (const std::string& letter : letters) {
            enXml* child = list->AddChild(hashstring("Char"));
            // "#65" stands for ASCII="65", anything else for Char.
            if (letter.size() > 1 && letter[0] == '#') {
                child->SetStringAttribute(hashstring("ASCII"), letter.substr(1));
            } else if (letter != "<none>") {
                child->SetStringAttribute(hashstring("Char"), letter);
            }
        }
    }
    Write("Fonts/placeholder", "");
    ASSERT_TRUE(root.Save(EnginePath("Fonts\\" + file)));
    CPlatformDisk::ForgetListings();
}

void FontTestWorld::CopyDejaVu()
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", bytes))
        << "fonts-dejavu-core is not installed";
    Write("Fonts/DejaVuSans.ttf", std::string(bytes.begin(), bytes.end()));
}

// Builds a font named "Sans" whose description lists iFontHeight first and then the caller's
// values. It returns whatever the manager gives for that name, which may be null.
CD3DFont* FontTestWorld::MakeOutlineFont(int height, const std::vector<std::pair<std::string, std::string>>& values)
{
    CopyDejaVu();
    WriteFontList({{"Sans", "Sans.xml"}});
    std::vector<std::pair<std::string, std::string>> all = {{"iFontHeight", std::to_string(height)}};
    all.insert(all.end(), values.begin(), values.end());
    WriteDescription("Sans.xml", "DejaVuSans.ttf", all);
    return CFontManager::Instance().GetFont(hashstring("Sans"));
}

std::vector<FontTestWorld::tVertex> FontTestWorld::ReadBatch(CD3DFont& font, uint32_t triangles)
{
    // Three vertices per triangle are copied from the buffer's start. The caller must not ask for
    // more triangles than the buffer holds, because memcpy does not check.
    std::vector<tVertex> vertices(triangles * 3);
    void*                data = nullptr;
    CVertexBuffer* const buffer = font.GetVertexBuffer();
    if (!buffer || StatusFailed(buffer->Lock(0, 0, data, 0))) {
        ADD_FAILURE() << "font has no vertex buffer";
        return {};
    }
    std::memcpy(vertices.data(), data, vertices.size() * sizeof(tVertex));
    buffer->Unlock();
    return vertices;
}

std::vector<uint32_t> FontTestWorld::DrawCounts() const
{
    std::vector<uint32_t> counts;
    for (const tRenderCall& call : m_device->GetCallLog()) {
        // Only draw-primitive entries count, and their c field is returned in log order.
        if (call.kind == tRenderCall::DRAW_PRIMITIVE) {
            counts.push_back(call.c);
        }
    }
    return counts;
}

// Places the cells side by side, with a one-pixel border column before each cell and after the
// last. A border row runs above and below. For example, widths {3,5} give 1+4+6=11 columns and
// cellHeight+2 rows.
std::string MakeGridTga(const std::vector<uint32_t>& widths, uint32_t cellHeight, uint32_t baseline,
                        uint32_t marker, uint32_t baselineColor)
{
    uint32_t width = 1;
    for (const uint32_t w : widths) {
        width += w + 1;
    }
    const uint32_t        height = cellHeight + 2;
    std::vector<uint32_t> pixels(width * height, 0xFFFFFFFFu);
    for (uint32_t x = 0; x < width; ++x) {
        pixels[x] = marker;
        pixels[(height - 1) * width + x] = marker;
    }
    uint32_t border = 0;
    for (size_t i = 0; i <= widths.size(); ++i) {
        for (uint32_t y = 1; y + 1 < height; ++y) {
            // Border columns take the marker colour except at row baseline+1, the baseline's row
            // inside the cell, which takes baselineColor.
            pixels[y * width + border] = y - 1 == baseline ? baselineColor : marker;
        }
        if (i < widths.size()) {
            border += widths[i] + 1;
        }
    }
    // The bottom-right pixel then overrides the marker row with baselineColor.
    pixels[width * height - 1] = baselineColor;
    return MakeTgaPixels(width, height, pixels);
}
