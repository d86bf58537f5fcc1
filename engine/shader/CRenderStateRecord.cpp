/*
 * Copies a model's render settings into a batch key and fetches its X file's material, texture and
 * mesh arrays. The key is assembled in a local copy and the members are written only after every
 * fetch succeeds. A failed Build therefore leaves the record unbuilt with its old key, and a later
 * call can try again.
 */
#include "engine/shader/CRenderStateRecord.h"

#include "engine/model/CD3DFile.h"
#include "engine/model/CModel.h"

bool CRenderStateRecord::Build(const CModel& model)
{
    if (m_bBuilt) {
        return true;
    }
    CD3DFile* const file = model.GetXFile();
    if (!file) {
        return false;
    }
    tStateKey key;
    key.b2D                    = model.b2D;
    key.bUseAlpha              = model.bUseAlpha;
    key.iAlphaFunction         = model.eAlphaFunc;
    key.bZWriteEnable          = model.bZWriteEnable;
    key.bZBufferEnable         = model.bZBufferEnable;
    key.bEnableLighting        = model.bEnableLighting;
    key.bEnableDynamicLighting = model.bEnableDynamicLighting;
    key.bEnableSpecular        = model.bEnableSpecular;
    key.iCullMode              = model.eCullMode;
    key.iMipFilter             = model.eMipFilter;
    key.iMinMagFilter          = model.eMinMagFilter;
    // A 2D model is never lit; otherwise any one light or specular flag is enough. For example,
    // b2D false with only bEnableSpecular true gives true.
    key.bLit = !key.b2D && (key.bEnableLighting || key.bEnableDynamicLighting || key.bEnableSpecular);
    if (!file->GetDeferralInfo(key.material, key.texture)) {
        return false;
    }
    const std::vector<tDeferralVertex>* vertices = nullptr;
    const std::vector<uint16_t>*        indices = nullptr;
    if (!file->GetMeshArrays(vertices, indices)) {
        return false;
    }
    m_key      = key;
    m_vertices = vertices;
    m_indices  = indices;
    m_bBuilt   = true;
    return true;
}
