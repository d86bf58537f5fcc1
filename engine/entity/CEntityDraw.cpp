/*
 * Sorts and draws entities. UpdateSortKey refreshes the render flags from the label, the model or
 * the parent, then sets the distance key. DrawsBefore orders entities by render priority and then
 * by that key, so both must be current before a draw list is sorted. Render draws a text label
 * through its font and clip planes, then the model with the global matrix, then any debug boxes
 * and spheres the global options turn on.
 */
#include <algorithm>
#include <cfloat>

#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/font/CD3DFont.h"
#include "engine/model/CModel.h"
#include "engine/options/enGlobalOptions.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CDeferralRenderer.h"

void CEntity::UpdateSortKey(const CVector3& viewDirection)
{
    UpdateRenderFlags();
    if (m_b2D) {
        // A 2D entity sorts by the z translation of its global matrix (row 3, column 2).
        m_fDist = m_m4x4GlobalMatrix.m[3][2];
    } else {
        // A 3D entity sorts by the world box centre projected onto the view direction. For
        // example, box (0,0,0)-(2,4,6) seen along (0,0,1) has centre (1,2,3), so the key is 3.
        const CVector3 centre = (m_b3WorldBB.vMin + m_b3WorldBB.vMax) * 0.5f;
        m_fDist = Vec3Dot(viewDirection, centre);
    }
}

void CEntity::UpdateRenderFlags()
{
    if (m_bTextLabel) {
        m_b2D = true;
        m_bAlpha = true;
    } else if (m_pModel) {
        m_b2D = m_pModel->b2D;
        m_bAlpha = m_pModel->bUseAlpha;
        m_bReceiveShadow = m_pModel->bReceiveShadow;
    } else if (const CEntity* parent = GetParent()) {
        // With neither a label nor a model, the entity takes the parent's 2D flag. Alpha and
        // shadow keep their values.
        m_b2D = parent->m_b2D;
        UpdateRenderPriority(false);
    }
}

void CEntity::UpdateRenderPriority(bool force)
{
    // A priority of -1 means unset. Any other value, from data or a setter, is kept unless forced.
    if (!force && m_iRenderPriority != -1) {
        return;
    }
    // The priority is 60 for 2D. Otherwise it is 20 for shadow receivers and 50 for the rest.
    m_iRenderPriority = m_b2D ? 60 : (m_bReceiveShadow ? 20 : 50);
}

bool CEntity::DrawsBefore(const CEntity& a, const CEntity& b)
{
    if (a.m_iRenderPriority != b.m_iRenderPriority) {
        return a.m_iRenderPriority < b.m_iRenderPriority;
    }
    // Within one priority, 2D and alpha entities draw far to near (a key of 5 before 3) so
    // blending covers what lies behind. Opaque entities draw near to far.
    if (a.m_b2D || a.m_bAlpha) {
        return a.m_fDist > b.m_fDist;
    }
    return a.m_fDist < b.m_fDist;
}

void CEntity::Render(CRenderDevice* device)
{
    // A globally hidden entity draws nothing, debug overlays included.
    if (!m_bVisibleGlobal) {
        return;
    }
    const CMatrix& g = m_m4x4GlobalMatrix;
    if (m_bTextLabel) {
        if (!m_pFont) {
            // A label without a font returns here, so it also skips its model and the debug
            // overlays.
            return;
        }
        // Batched models first, so the label covers what comes before it.
        CDeferralRenderer::Instance().Flush();
        const CVector3 position = GetTranslation(g);
        // The label's scale is the length of the matrix's x and y rows.
        const float    scaleX = Vec3Length(GetRow(g, 0));
        const float    scaleY = Vec3Length(GetRow(g, 1));
        const size_t   planes = std::min<size_t>(m_ap4TextClipPlanes.size(), kMaxClipPlanes);
        if (planes > 0 && device) {
            // This enables one bit per plane; three planes give mask 7. The shift is done in 64
            // bits.
            device->SetRenderState(RS_CLIPPLANEENABLE, static_cast<uint32_t>((uint64_t{1} << planes) - 1));
            CMatrix q;
            // A local point x lands at x·G, so the plane G⁻¹·p keeps the same points after the
            // move. A matrix without an affine inverse falls back to G itself.
            if (!AffineInverse(g, q)) {
                q = g;
            }
            for (size_t i = 0; i < planes; ++i) {
                const CPlane& p = m_ap4TextClipPlanes[i];
                // Q times the plane read as a column, all four rows of Q.
                float moved[4];
                for (int row = 0; row < 4; ++row) {
                    moved[row] = q.m[row][0] * p.a + q.m[row][1] * p.b + q.m[row][2] * p.c + q.m[row][3] * p.d;
                }
                device->SetClipPlane(static_cast<uint32_t>(i), moved);
            }
        }
        if (device) {
            CCameraManager::Instance().ApplyScreenCamera(*device, false);
        }
        m_pFont->DrawTextScaled(position.x, position.y, position.z, scaleX, scaleY, m_sDefaultText.c_str(),
                                m_dwTextColor, m_dwTextFlags);
        if (device) {
            // Clip planes are turned off again so later draws are not clipped.
            device->SetRenderState(RS_CLIPPLANEENABLE, 0);
        }
    }
    if (m_pModel) {
        m_pModel->Render(device, g);
    }
    const enGlobalOptions& options = enGlobalOptions::Instance();
    if (options.bRenderBoundingBoxes && !IsBoxEmpty(m_b3WorldBB)) {
        const CBox& b = m_b3WorldBB;
        if (m_b2D) {
            COverlayRenderer::Instance().AddRect(b.vMin.x, b.vMin.y, b.vMax.x, b.vMax.y);
        } else {
            COverlayRenderer::Instance().AddBox3D(b.vMin.x, b.vMin.y, b.vMin.z, b.vMax.x, b.vMax.y, b.vMax.z);
        }
    }
    // FLT_MIN also rejects zero and NaN radii. 2D models get no sphere.
    if (options.bRenderBoundingSpheres && m_worldSphere.fRadius >= FLT_MIN && m_pModel && !m_pModel->b2D) {
        COverlayRenderer& overlay = COverlayRenderer::Instance();
        const uint32_t    saved = overlay.m_color;
        overlay.m_color = 0x5FFFFFFF;
        overlay.AddSphere(m_worldSphere.p3Origin.x, m_worldSphere.p3Origin.y, m_worldSphere.p3Origin.z,
                          m_worldSphere.fRadius, 15, 15);
        // The overlay colour is restored so later overlay shapes keep theirs.
        overlay.m_color = saved;
    }
}
