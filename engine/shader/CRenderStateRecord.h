#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/CMaterial.h"

class CModel;
class CTexture;
struct tDeferralVertex;

// The batch key of the deferral renderer: the model's settings that decide
// its device states, and its X file's material and texture. Models with
// equal keys may be drawn in one batch.
struct tStateKey
{
    bool                    b2D = false;
    bool                    bUseAlpha = false;
    int32_t                 iAlphaFunction = 0;
    bool                    bZWriteEnable = false;
    bool                    bZBufferEnable = false;
    bool                    bEnableLighting = false;
    bool                    bEnableDynamicLighting = false;
    bool                    bEnableSpecular = false;
    uint32_t                iCullMode = 0;
    uint32_t                iMipFilter = 0;
    uint32_t                iMinMagFilter = 0;
    tMaterial               material;
    std::weak_ptr<CTexture> texture;
    bool                    bLit = false;   // not 2D, and lit by some light or specular
};

// A compact copy of a model's settings plus its X file's geometry, built
// once on first use by the deferral renderer and never rebuilt.
class CRenderStateRecord
{
public:
    // False (and unbuilt) without an X file or when the file is not
    // deferrable; a built record answers true at once.
    bool Build(const CModel& model);

    bool             IsBuilt() const { return m_bBuilt; }
    const tStateKey& GetKey() const { return m_key; }
    // The X file's arrays; the file owns them. Null until built.
    const std::vector<tDeferralVertex>* GetVertices() const { return m_vertices; }
    const std::vector<uint16_t>*        GetIndices() const { return m_indices; }

private:
    bool                                m_bBuilt = false;
    tStateKey                           m_key;
    const std::vector<tDeferralVertex>* m_vertices = nullptr;
    const std::vector<uint16_t>*        m_indices = nullptr;
};
