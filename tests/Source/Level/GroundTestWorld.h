#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Source/Level/CLevel.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

// A program folder with the ground textures: "Terrain.xml" with patterns 0
// (64 x 32, switching by "Test\Ground" between "ghost" and nothing), 1
// (32 x 32) and 2 (16 x 16), the 512 x 512 mask atlas, a null device for
// the textures, and a level on the heap. Pattern 0 has stripes, pattern 1
// a checker; mask 0 fades from transparent on the left to opaque.
class GroundTestWorld
{
public:
    // With `device` the world draws on it (the GL tests); else on a null device.
    explicit GroundTestWorld(const tPresentParams& params = DefaultParams(),
                             std::unique_ptr<CRenderDevice> device = nullptr);
    ~GroundTestWorld();

    static tPresentParams DefaultParams();
    // Back to no ground: the level renderer's tile targets released, the
    // ground meshes emptied without device buffers, no active level, the
    // view at the origin.
    static void ResetGround();

    // Writes the text XML as its stored binary form at `relative` (".lbm").
    void WriteDocument(const enXml& root, const std::string& relative);
    void Write(const std::string& relative, const std::string& bytes);
    std::string Disk(const std::string& relative) const { return m_folder.Path() + "/" + relative; }
    std::string ReadFile(const std::string& relative) const;
    void        Remove(const std::string& relative);
    // Packs `relative` files of the folder into Data.grp (their names kept)
    // and opens it; the loose copies are removed.
    void MoveIntoGroupFile(const std::vector<std::string>& relatives);

    CTempFolder                        m_folder;
    CLogCapture                        m_log;
    std::unique_ptr<CRenderDevice>     m_device;
    std::unique_ptr<CLevel>            m_level = std::make_unique<CLevel>();
    int                                m_savedLogLevel = 1;
};
