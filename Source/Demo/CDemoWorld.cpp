/*
 * Runs the demo world scene once per tick. Tick enters or leaves the scene as the ground entity
 * appears or goes, then handles a click, animates the picked object's hop, lays each pick mark
 * over its parent's projected box, keeps the mirror's render target on the mirror model and queues
 * the overlay. ProjectToScreen is shared by the marks and the overlay label. The picked object is
 * held by entity ID and looked up each tick, so an object that goes away simply ends the pick.
 */
#include "Source/Demo/CDemoWorld.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/font/FontFlags.h"
#include "engine/input/tInputState.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CDynamicLightsManager.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/xml/hashstring.h"

namespace
{
const char* const kGroundName = "WorldGround";
const char* const kPickMarkName = "PickMark";
const char* const kMirrorName = "WorldMirror";
const char* const kFont = "Sans";
// The hop takes 24 ticks and rises 1.2 units at its peak.
constexpr int32_t kHopTicks = 24;
constexpr float   kHopHeight = 1.2f;

const hashstring_rendertarget& MirrorTargetID()
{
    // Built once on first use and shared by creating, fetching and releasing the target.
    static const hashstring_rendertarget id("WorldMirror");
    return id;
}

// Late afternoon, from the viewer's left: lit fronts and left sides, shaded
// right sides. Given as the device sees it (x mirrored).
tLight MakeSun()
{
    tLight sun;
    sun.type = LIGHT_DIRECTIONAL;
    sun.diffuse = tColorValue{1.0f, 0.93f, 0.8f, 1.0f};
    sun.specular = tColorValue{0.0f, 0.0f, 0.0f, 1.0f};
    sun.ambient = tColorValue{0.0f, 0.0f, 0.0f, 1.0f};
    sun.direction = Vec3Normalize(CVector3(0.7f, -0.35f, -0.6f));
    sun.range = 0.0f;
    sun.attenuation0 = 1.0f;
    return sun;
}

// Null when no entity has that name; the callers use this to tell whether the scene or the mirror
// is present.
CEntity* FindByName(const char* name)
{
    return gaEntityManager::Instance().GetEntityByName(name);
}
}  // namespace

CDemoWorld& CDemoWorld::Instance()
{
    static CDemoWorld s_world;
    return s_world;
}

bool CDemoWorld::ProjectToScreen(const CVector3& world, CVector3& screen)
{
    const CCamera&  camera = CCameraManager::Instance().GetWorldCamera();
    // The view-projection product takes clip coordinates to the device's space.
    const CVector4  clip = Vec4Transform(CVector4(-world.x, world.y, world.z, 1.0f), camera.GetView() * camera.GetProjection());
    // Written as a negation so that a NaN w is rejected too, and points on or behind the camera
    // plane fail.
    if (!(clip.w > FLT_EPSILON)) {
        return false;
    }
    // Maps -1..1 to 0..1024 across and 1..-1 to 0..768 down: clip centre (0, 0) lands at (512,
    // 384), and y = 1 lands at the top.
    screen.x = (clip.x / clip.w + 1.0f) * 512.0f;
    screen.y = (1.0f - clip.y / clip.w) * 384.0f;
    // The depth kept here orders the pick marks.
    screen.z = clip.z / clip.w;
    return std::isfinite(screen.x) && std::isfinite(screen.y);
}

void CDemoWorld::Tick(const tInputState& input)
{
    const bool present = FindByName(kGroundName) != nullptr;
    // A change of presence enters or leaves; on entering, the rest of the tick runs at once.
    if (present != m_bActive) {
        present ? Enter() : Leave();
    }
    if (!m_bActive) {
        return;
    }
    ++m_iTicks;
    // The click is taken before the hop, so a new pick is at phase 0, its base height, on this
    // same tick.
    HandleClick(input);
    AnimatePicked();
    // Marks are placed after the hop moved the object, so they follow its raised box.
    PlacePickMarks();
    UpdateMirror();
    QueueOverlay();
    if (input.EscapeKey.pressed) {
        CDebugLog::Instance().LogLevel(1, "World: back to the frontend.");
        // The reset is posted before the load, so the world scene is cleared before the frontend
        // comes up.
        CMessagesBroker::Instance().PostMessageText("ResetScene", -1);
        CMessagesBroker::Instance().PostMessageText("LoadScene(Frontend.xml)", -1);
    }
}

void CDemoWorld::Enter()
{
    m_bActive = true;
    m_iPickedID = -1;
    m_iPickTicks = 0;
    m_iTicks = 0;
    // Counters and broker values start fresh on each entry; the mirror texture is looked up again.
    m_iPicks = 0;
    m_pMirrorTexture = nullptr;
    CDynamicLightsManager::Instance().SetSceneLight(MakeSun());
    CBroker::Instance().SetStringSubParameter("Demo\\World\\sPicked", "");
    CBroker::Instance().SetIntSubParameter("Demo\\World\\iPicks", 0);
    CDebugLog::Instance().LogLevel(2, "World: the scene is up.");
}

void CDemoWorld::Leave()
{
    m_bActive = false;
    m_iPickedID = -1;
    CDynamicLightsManager::Instance().ClearSceneLight();
    // The target is released only if this class created it.
    if (m_bMirrorTarget) {
        CRenderTargetsManager::Instance().ReleaseRenderTarget(MirrorTargetID());
        m_bMirrorTarget = false;
    }
    m_pMirrorTexture = nullptr;
    CDebugLog::Instance().LogLevel(2, "World: the scene is gone.");
}

void CDemoWorld::PlacePickMarks() const
{
    for (CEntity* mark : gaEntityManager::Instance().GetActiveEntities()) {
        CEntity* const object = mark->GetParent();
        // Only entities named as pick marks and having a parent are placed; each frames its
        // parent.
        if (!object || mark->GetName() != kPickMarkName) {
            continue;
        }
        const CBox& box = object->GetWorldBB();
        float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX, nearest = FLT_MAX;
        bool  seen = true;
        for (int corner = 0; corner < 8 && seen; ++corner) {
            // The corner index's bits pick min or max per axis: corner 5 (binary 101) is max x,
            // min y, max z.
            const CVector3 p((corner & 1) ? box.vMax.x : box.vMin.x, (corner & 2) ? box.vMax.y : box.vMin.y,
                             (corner & 4) ? box.vMax.z : box.vMin.z);
            CVector3 s;
            seen = ProjectToScreen(p, s);
            left = std::min(left, s.x);
            right = std::max(right, s.x);
            top = std::min(top, s.y);
            bottom = std::max(bottom, s.y);
            nearest = std::min(nearest, s.z);
        }
        // A mark is left where it was if any corner fails to project or the screen box is under
        // one unit wide or tall.
        if (!seen || right - left < 1.0f || bottom - top < 1.0f) {
            continue;
        }
        // The mark's depth orders overlapping marks: the nearest object is
        // the topmost hit.
        CMatrix m = MatrixScaling(right - left, bottom - top, 1.0f);
        m.m[3][0] = (left + right) * 0.5f;
        m.m[3][1] = (top + bottom) * 0.5f;
        m.m[3][2] = nearest;
        mark->SetMatrix(m);
        mark->UpdateGlobalMatrix(false);
        mark->UpdateWorldBoundingBox(true);
    }
}

void CDemoWorld::HandleClick(const tInputState& input)
{
    if (!input.MouseButton0.pressed) {
        return;
    }
    const CEntity* const hit = gaHitManager::Instance().GetTopmostMouseHit();
    // Only a mark counts as a hit; its parent is the object picked.
    CEntity* const       object = hit && hit->GetName() == kPickMarkName ? hit->GetParent() : nullptr;
    if (!object) {
        return;
    }
    // A new pick while the last one still hops puts that one down first.
    if (CEntity* const previous = gaEntityManager::Instance().GetEntityByID(m_iPickedID)) {
        previous->Matrix().m[3][2] = m_fPickedBaseZ;
        previous->UpdateGlobalMatrix(true);
        previous->UpdateWorldBoundingBox(true);
    }
    m_iPickedID = object->GetID();
    m_iPickTicks = 0;
    // The base height comes from the local matrix, the same one the hop writes into.
    m_fPickedBaseZ = object->GetMatrix().m[3][2];
    ++m_iPicks;
    CBroker::Instance().SetStringSubParameter("Demo\\World\\sPicked", object->GetName());
    CBroker::Instance().SetIntSubParameter("Demo\\World\\iPicks", m_iPicks);
    CDebugLog::Instance().LogLevel(1, "World: picked \"%s\".", object->GetName().c_str());
}

void CDemoWorld::AnimatePicked()
{
    CEntity* const picked = gaEntityManager::Instance().GetEntityByID(m_iPickedID);
    // The picked entity is gone: the pick is dropped.
    if (!picked) {
        m_iPickedID = -1;
        return;
    }
    if (m_iPickTicks > kHopTicks) {
        return;
    }
    // The last step lands exactly where the hop began.
    const float phase = static_cast<float>(m_iPickTicks) / static_cast<float>(kHopTicks);
    // Tick 12 gives phase 0.5 and sin = 1, the full 1.2 units up; tick 6 about 0.85 up; tick 24 is
    // set to the base. The counter then reads 25 and the hop stops.
    picked->Matrix().m[3][2] =
        m_iPickTicks < kHopTicks ? m_fPickedBaseZ + kHopHeight * std::sin(kPi * phase) : m_fPickedBaseZ;
    picked->UpdateGlobalMatrix(true);
    picked->UpdateWorldBoundingBox(true);
    ++m_iPickTicks;
}

void CDemoWorld::UpdateMirror()
{
    CEntity* const mirror = FindByName(kMirrorName);
    CModel* const  model = mirror ? mirror->GetModel() : nullptr;
    // Nothing is done until a mirror entity with a model exists.
    if (!model) {
        return;
    }
    CRenderTargetsManager& targets = CRenderTargetsManager::Instance();
    if (!m_bMirrorTarget) {
        // The back buffer's size, so the shader's copy fills it exactly.
        m_bMirrorTarget = targets.CreateRenderTarget(MirrorTargetID(), true, kBackBufferSize[0], kBackBufferSize[1],
                                                     PIXELFORMAT_X8R8G8B8) != nullptr;
    }
    // Created once, then fetched each tick; a missing target clears the flag so creation runs
    // again.
    const CRenderTarget* const target = targets.GetRenderTarget(MirrorTargetID());
    if (!target) {
        m_bMirrorTarget = false;   // asked again next tick
        return;
    }
    // A restored device makes the target's texture again: follow it.
    const std::shared_ptr<CTexture>& texture = target->GetTexture();
    // The pointer is kept only to compare against, so the texture is set on the model only when it
    // changes.
    if (texture && texture.get() != m_pMirrorTexture) {
        model->SetTexture(texture);
        m_pMirrorTexture = texture.get();
    }
}

void CDemoWorld::QueueOverlay() const
{
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    const uint32_t    colour = overlay.m_color;
    const CMatrix     transform = overlay.m_transform;
    // The overlay's colour and transform are saved and put back at the end, so other users of the
    // overlay find them as they were.
    overlay.m_transform = IdentityMatrix;

    if (const CEntity* const picked = gaEntityManager::Instance().GetEntityByID(m_iPickedID)) {
        const CBox& box = picked->GetWorldBB();
        // A little larger than the box, so that its floor does not sink
        // into the ground it stands on.
        constexpr float kMargin = 0.08f;
        overlay.m_color = 0xFFFFE040u;
        // The bottom is raised by the margin while the other sides grow by it.
        overlay.AddBox3D(box.vMin.x - kMargin, box.vMin.y - kMargin, box.vMin.z + kMargin, box.vMax.x + kMargin,
                         box.vMax.y + kMargin, box.vMax.z + kMargin);
        CVector3 label;
        if (ProjectToScreen(CVector3((box.vMin.x + box.vMax.x) * 0.5f, (box.vMin.y + box.vMax.y) * 0.5f, box.vMax.z),
                            label)) {
            // The label sits 8 units above the box's top centre and is drawn only when that point
            // projects.
            overlay.AddText(label.x, label.y - 8.0f, 1.0f, 1.0f, picked->GetName(), kFont, D3DFONT_CENTERED_X);
        }
    }

    // A frame around the mirror, so it reads as a glass and not a hole.
    if (const CEntity* const mirror = FindByName(kMirrorName)) {
        const CBox& box = mirror->GetWorldBB();
        const float left = std::min(box.vMin.x, box.vMax.x), right = std::max(box.vMin.x, box.vMax.x);
        const float top = std::min(box.vMin.y, box.vMax.y), bottom = std::max(box.vMin.y, box.vMax.y);
        // Four rings at 0.5, 1.5, 2.5 and 3.5 outside the box; ring 1 takes the second colour.
        for (int ring = 0; ring < 4; ++ring) {
            const float out = static_cast<float>(ring) + 0.5f;
            overlay.m_color = ring == 1 ? 0xFFD8B070u : 0xFF5A3A1Eu;
            overlay.AddRect(left - out, top - out, right + out, bottom + out);
        }
    }

    char stats[160];
    // snprintf cuts the line to fit the buffer instead of overrunning it.
    std::snprintf(stats, sizeof(stats), "tick %d   entities %zu   point lights %zu   picks %d", m_iTicks,
                  gaEntityManager::Instance().GetActiveEntities().size(),
                  CDynamicLightsManager::Instance().GetLights().size(), m_iPicks);
    overlay.m_color = 0xC0000000u;
    overlay.AddFilledRect(8.0f, 740.0f, 420.0f, 762.0f);
    overlay.m_color = 0xFFE0F0FFu;
    overlay.AddText(16.0f, 744.0f, 0.75f, 0.75f, stats, kFont, D3DFONT_ALIGN_TOP);

    overlay.m_color = colour;
    overlay.m_transform = transform;
}
