/*
 * Builds a trigger area from XML nodes and links, measures the player's distance to it, and fires
 * once when the player comes within fAreaDistance. InitFromXml keeps nodes and segments in level
 * coordinates, plus copies with y doubled. Distance and debug drawing use only the doubled copies,
 * so the area is round in that space and squashed vertically in the level. Update clears bActive
 * before notifying CTasksManager and running the script. Save writes nodes, links and options in
 * the form InitFromXml reads, and Load restores bActive first.
 */
#include "Source/Triggers/CTrigger.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "Source/Informers/MovieMode.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/TasksManager/CTasksManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/script/CGameScript.h"
#include "engine/xml/enXml.h"

namespace {

// Hashed once, on the first call to Keys(), instead of on every load.
struct tKeys
{
    hashstring sName{"sName"}, bActive{"bActive"}, bGlobal{"bGlobal"}, Nodes{"Nodes"}, Node{"Node"};
    hashstring Links{"Links"}, Link{"Link"}, Options{"Options"}, p3Position{"p3Position"};
    hashstring iFrom{"iFrom"}, iTo{"iTo"}, sScriptFileName{"sScriptFileName"}, fAreaDistance{"fAreaDistance"};
};
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

}  // namespace

bool CTrigger::InitFromXml(const enXml& element)
{
    const tKeys& k = Keys();
    // Missing attributes leave the fields as they are, and nodes, links and segments are appended
    // rather than replaced.
    element.GetHashStringAttribute(k.sName, sID);
    element.GetBoolAttribute(k.bGlobal, bGlobal);
    if (const enXml* list = element.FindChild(k.Nodes)) {
        for (const enXml* node = list->GetFirstChild(); node; node = node->GetNext()) {
            CVector3 position;
            node->GetVector3Attribute(k.p3Position, position);
            nodes.emplace_back(position.x, position.y);
            // Y is doubled in the scaled copy: a level point (3, 4) is stored scaled as (3, 8).
            nodesScaled.emplace_back(position.x, 2.0f * position.y);
        }
    }
    if (const enXml* list = element.FindChild(k.Links)) {
        const int32_t count = int32_t(nodes.size());
        for (const enXml* link = list->GetFirstChild(); link; link = link->GetNext()) {
            int32_t from = 0, to = 0;
            link->GetIntAttribute(k.iFrom, from);
            link->GetIntAttribute(k.iTo, to);
            // Links index the nodes read above, so a link pointing to itself or to a missing node
            // is logged and dropped. Example: with 3 nodes, iFrom 2 and iTo 3 is rejected.
            if (from < 0 || to < 0 || from >= count || to >= count || from == to) {
                CDebugLog::LogLevelAt({__FILE__, __LINE__}, 0, "One of the scenario triggers sources is currupt! (\"%s\")",
                                      sID.c_str());
                continue;
            }
            // The link is kept even when its segment is degenerate, so Save writes it back
            // unchanged.
            links.emplace_back(from, to);
            // Two nodes at one place make a segment without a direction,
            // which would put every point at distance 0: the nodes alone
            // count there.
            const CSegment2D scaled(nodesScaled[size_t(from)], nodesScaled[size_t(to)]);
            if (scaled.fLength > kFloatEpsilon) {
                segments.emplace_back(nodes[size_t(from)], nodes[size_t(to)]);
                // segments and segmentsScaled grow together, so they stay index-aligned.
                segmentsScaled.push_back(scaled);
            }
        }
    }
    if (const enXml* options = element.FindChild(k.Options)) {
        options->GetStringSubParameter(k.sScriptFileName, sScriptFileName);
        options->GetFloatSubParameter(k.fAreaDistance, fAreaDistance);
    }
    return true;
}

float CTrigger::GetDistanceToPlayer() const
{
    const CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance();
    // FLT_MAX lies beyond any finite area, so an inactive trigger or an absent player never fires.
    if (!bActive || !player) {
        return FLT_MAX;
    }
    const CVector2& ground = player->GetGroundPosition();
    const CVector2  p(ground.x, 2.0f * ground.y);
    float           nearest = FLT_MAX;
    for (const CVector2& node : nodesScaled) {
        const CVector2 d = p - node;
        nearest = std::fmin(nearest, d.x * d.x + d.y * d.y);
    }
    // Without nodes there are no segments either, so the result stays FLT_MAX.
    float distance = nearest == FLT_MAX ? FLT_MAX : std::sqrt(nearest);
    for (const CSegment2D& s : segmentsScaled) {
        const float ax = p.x - s.x1, ay = p.y - s.y1;
        // t projects the point onto the segment's unit direction. Only inside 0..fLength does the
        // perpendicular distance from the cross product count. Example: segment (0,0)-(10,0) and
        // scaled player (4,3) give t 4 and distance 3.
        const float t = ax * s.ux + ay * s.uy;
        if (t >= 0.0f && t <= s.fLength) {
            distance = std::fmin(distance, std::fabs(ax * s.uy - ay * s.ux));
        }
    }
    return distance;
}

void CTrigger::Update()
{
    if (gaGlobalOptions::Instance().bRenderTriggers) {
        // Drawing comes before the checks so inactive triggers still show, in their other colour.
        DrawDebug();
    }
    const CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance();
    if (!bActive || IsMovieModeOn() || !player || player->IsFallingOrDead()) {
        return;
    }
    // The bound is the single-precision 0.001 below the area, compared
    // exactly: 49.998 fires a 50-unit trigger, 49.999 does not.
    if (double(GetDistanceToPlayer()) > double(fAreaDistance) - double(0.001f)) {
        return;
    }
    // bActive is cleared before the task and script calls, so nothing they do can fire this
    // trigger again. Save then records it as spent.
    bActive = false;
    const bool listened = CTasksManager::Instance().OnTriggerActivated(sID);
    if (!sScriptFileName.empty()) {
        // The host looks the name up under "Scripts" only and refuses any
        // name that climbs out of it: a saved game could carry anything.
        CGameScript::RunScriptFile(sScriptFileName);
    } else if (!listened) {
        CDebugLog::Instance().LogLevel(0,
                                       "Trigger activated with no script file name assigned to it\nand no tasks were "
                                       "listening to it.\nIt is useless -- please correct. (sID=\"%s\")",
                                       sID.c_str());
    }
}

void CTrigger::DrawDebug() const
{
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    // The overlay's transform and colour are shared, so both are restored at the end for later
    // drawers.
    const CMatrix     transformBefore = overlay.m_transform;
    const uint32_t    colorBefore = overlay.m_color;
    const CVector3    view = GetViewportOrigin(true);
    // Scaled shapes drawn in level units on the screen: y halved back.
    CMatrix transform = IdentityMatrix;
    transform.m[1][1] = 0.5f;
    transform.m[3][0] = -view.x;
    transform.m[3][1] = -view.y;
    overlay.m_transform = transform;
    const uint32_t color = bActive ? 0x7fffff22u : 0x7fbbbb77u;
    // The fill keeps the low 24 bits of the outline colour and sets the top byte to 0x3f.
    const uint32_t fill = (color & 0x00ffffffu) | 0x3f000000u;
    overlay.m_color = color;
    for (const CVector2& node : nodesScaled) {
        overlay.AddCircle(node, fAreaDistance, 20, false, true, false);
    }
    for (const CSegment2D& s : segmentsScaled) {
        // side is the segment direction turned a quarter and scaled to the area width, giving the
        // band's two long edges. The node circles form its rounded ends.
        const CVector2 side(s.uy * fAreaDistance, -s.ux * fAreaDistance);
        const CVector2 a(s.x1, s.y1), b(s.x2, s.y2);
        const CVector2 a1 = a + side, b1 = b + side, a2 = a - side, b2 = b - side;
        overlay.m_color = fill;
        overlay.AddTriangle(a1, b1, b2);
        overlay.AddTriangle(b2, a2, a1);
        overlay.m_color = color;
        overlay.AddLine(a1, b1);
        overlay.AddLine(a2, b2);
    }
    overlay.m_color = colorBefore;
    overlay.m_transform = transformBefore;
}

bool CTrigger::Save(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetStringAttribute(k.sName, sID.str());
    element.SetBoolAttribute(k.bActive, bActive);
    element.SetBoolAttribute(k.bGlobal, bGlobal);
    enXml* nodeList = element.AddChild(k.Nodes);
    for (const CVector2& node : nodes) {
        char text[96];
        // Positions are written unscaled with z 0. %g keeps six significant digits, so a reloaded
        // position can differ slightly.
        std::snprintf(text, sizeof(text), "%g,%g,%g", double(node.x), double(node.y), 0.0);
        nodeList->AddChild(k.Node)->SetStringAttribute(k.p3Position, text);
    }
    enXml* linkList = element.AddChild(k.Links);
    for (const auto& link : links) {
        enXml* child = linkList->AddChild(k.Link);
        child->SetIntAttribute(k.iFrom, link.first);
        child->SetIntAttribute(k.iTo, link.second);
    }
    enXml* options = element.AddChild(k.Options);
    options->SetStringSubParameter(k.sScriptFileName, sScriptFileName);
    options->SetFloatSubParameter(k.fAreaDistance, fAreaDistance);
    return true;
}

bool CTrigger::Load(const enXml& element)
{
    // Only saved state carries bActive; InitFromXml never reads it, so a scenario load keeps the
    // field's current value.
    element.GetBoolAttribute(Keys().bActive, bActive);
    return InitFromXml(element);
}
