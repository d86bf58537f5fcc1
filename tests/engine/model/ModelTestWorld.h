#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/render/RenderTypes.h"
#include "tests/engine/texture/ResourceTestWorld.h"

class CModel;

// The resource world plus what models need: "Model" descriptions written
// as documents, a small textured X file, and the state-block calls the
// device recorded. The model managers and the X-model cache are destroyed
// with the fixture, so every test reads its own templates.
class ModelTestWorld : public ResourceTestWorld
{
protected:
    using tKeys = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override;
    void TearDown() override;

    // Writes a document with root `tag` (attribute "Name" when `name` is
    // given) and one SubParameter child per key. Returns its ".xml" name.
    std::string WriteDescription(const std::string& relative, const tKeys& keys, const char* name = nullptr,
                                 const char* tag = "Model");
    // "Models\Quad.x": one unit quad textured with "Models\quad.tga".
    void WriteQuad();
    // A model made by CModel::Create (the engine's defaults), or null.
    std::unique_ptr<CModel> Create(const tKeys& keys, bool skipMesh = false);

    // The calls recorded between the last BeginStateBlock and its end.
    std::vector<std::string> LastBlockCalls() const;

    int m_iFile = 0;
};

// Expected calls, in the device log's words.
std::string RS(eRenderState state, uint32_t value);
std::string TSS(uint32_t stage, eTextureStageState state, uint32_t value);
