/*
 * Runs one ambient sound source. LoadFromXml keeps the nodes and segments twice: once as given,
 * for saving and drawing, and once with y doubled, for measuring distance. Update runs each tick:
 * it turns the hero's distance into a volume, opens the stream the first time the hero is in
 * range, and pauses it when the hero leaves. After kReleaseTicks of pause the stream is stopped.
 * SaveState writes the data as given, and LoadState reads bActive before passing the same element
 * to LoadFromXml.
 */
#include "Source/SoundSources/CSoundSource.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Source/Level/CStaticGrid.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "Source/SoundSources/CSoundSourcesManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/sound/CMusicManager.h"
#include "engine/sound/SoundEnvironment.h"
#include "engine/xml/enXml.h"

namespace
{

float Distance(const CVector2& a, const CVector2& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
}

CSoundSource::~CSoundSource()
{
    if (m_channel.IsValid()) {
        m_channel.Stop();
    }
}

bool CSoundSource::LoadFromXml(const enXml& element)
{
    // Attributes that are absent keep their current values.
    element.GetHashStringAttribute("sName", m_sName);
    element.GetBoolAttribute("bGlobal", m_bGlobal);

    if (const enXml* nodes = element.FindChild("Nodes")) {
        for (const enXml* node = nodes->GetFirstChild(); node; node = node->GetNext()) {
            CVector3 position(0.0f, 0.0f, 0.0f);
            node->GetVector3Attribute("p3Position", position);
            // The z coordinate is dropped. A ground node doubles y, so the node (10, 5) becomes
            // (10, 10).
            m_nodes.emplace_back(position.x, position.y);
            m_groundNodes.emplace_back(position.x, 2.0f * position.y);
        }
    }
    if (const enXml* links = element.FindChild("Links")) {
        // Link indices refer to the order in which nodes were read; self-links are rejected along
        // with indices out of range.
        const int32_t count = int32_t(m_nodes.size());
        for (const enXml* link = links->GetFirstChild(); link; link = link->GetNext()) {
            int32_t from = 0, to = 0;
            link->GetIntAttribute("iFrom", from);
            link->GetIntAttribute("iTo", to);
            if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
                CDebugLog::LogLevelAt({__FILE__, __LINE__}, 0, "One of the scenario sound sources is currupt! (\"%s\")",
                                      m_sName.c_str());
                continue;
            }
            // The three vectors grow together, so index i of m_segments, m_groundSegments and
            // m_links describes the same link.
            m_segments.emplace_back(m_nodes[size_t(from)], m_nodes[size_t(to)]);
            m_groundSegments.emplace_back(m_groundNodes[size_t(from)], m_groundNodes[size_t(to)]);
            m_links.emplace_back(from, to);
        }
    }
    if (const enXml* options = element.FindChild("Options")) {
        options->GetStringSubParameter("sFileName", m_sFileName);
        options->GetFloatSubParameter("fHearDistance", m_fHearDistance);
        options->GetFloatSubParameter("fFullVolDistance", m_fFullVolDistance);
        options->GetFloatSubParameter("fVolume", m_fVolume);
        options->GetBoolSubParameter("bSyncWithLocationMainTheme", m_bSyncWithLocationMainTheme);
        // The full-volume distance is capped at the hearing distance. When the two are equal,
        // Update's range test and fade test cannot both pass, so the fade never divides by zero.
        m_fFullVolDistance = std::min(m_fFullVolDistance, m_fHearDistance);
    }
    // Loading clears the failure flag, so the stream is tried again.
    m_bStreamFailed = false;
    return true;
}

bool CSoundSource::SaveState(enXml& element) const
{
    element.SetStringAttribute("sName", m_sName.str());
    element.SetBoolAttribute("bActive", m_bActive);
    element.SetBoolAttribute("bGlobal", m_bGlobal);
    enXml* nodes = element.AddChild("Nodes");
    for (const CVector2& node : m_nodes) {
        nodes->AddChild("Node")->SetVector3Attribute("p3Position", CVector3(node.x, node.y, 0.0f));
    }
    enXml* links = element.AddChild("Links");
    for (const auto& link : m_links) {
        enXml* child = links->AddChild("Link");
        child->SetIntAttribute("iFrom", link.first);
        child->SetIntAttribute("iTo", link.second);
    }
    enXml* options = element.AddChild("Options");
    options->SetStringSubParameter("sFileName", m_sFileName);
    options->SetFloatSubParameter("fHearDistance", m_fHearDistance);
    options->SetFloatSubParameter("fFullVolDistance", m_fFullVolDistance);
    options->SetFloatSubParameter("fVolume", m_fVolume);
    options->SetBoolSubParameter("bSyncWithLocationMainTheme", m_bSyncWithLocationMainTheme);
    return true;
}

bool CSoundSource::LoadState(const enXml& element)
{
    element.GetBoolAttribute("bActive", m_bActive);
    return LoadFromXml(element);
}

float CSoundSource::GetDistanceToPlayer() const
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!m_bActive || !hero) {
        return FLT_MAX;
    }
    // The hero is mapped into the same ground space as the nodes, with y doubled.
    const CVector2 p(hero->GetGroundPosition().x, 2.0f * hero->GetGroundPosition().y);
    float best = FLT_MAX;
    for (const CVector2& node : m_groundNodes) {
        // Distances to the nodes cover the ends of each segment and any node that has no links.
        best = std::min(best, Distance(p, node));
    }
    for (const CSegment2D& s : m_groundSegments) {
        // t is the position of the hero's projection along the segment. The distance to the line
        // counts only when the projection falls between the ends. For example, for a segment from
        // (0, 0) to (10, 0) and the hero at (4, 3), t is 4 and the distance is |0 * 4 - 1 * 3| =
        // 3.
        const float t = (p.x - s.x1) * s.ux + (p.y - s.y1) * s.uy;
        if (t >= 0.0f && t <= s.fLength) {
            best = std::min(best, std::fabs(s.a * (p.x - s.x1) + s.b * (p.y - s.y1)));
        }
    }
    return best;
}

void CSoundSource::StartStream(float volume)
{
    if (m_bStreamFailed) {
        return;
    }
    // The volume passed when the stream is created is truncated to an int.
    m_channel = CMusicManager::Instance().CreateSoundStream(m_sFileName, int(volume), 0, 0.0f, false, true);
    if (!m_channel.IsValid()) {
        m_bStreamFailed = true;
        CDebugLog::Instance().LogLevel(1, "CSoundSource: \"%s\" cannot play \"%s\"; it stays silent",
                                       m_sName.c_str(), m_sFileName.c_str());
        return;
    }
    m_channel.SetLooped(true);
    // Opening scales by the sound volume option itself; the level computed
    // here already holds it, so set it again rather than play one tick too quiet.
    m_channel.SetVolume(volume);
    if (m_bSyncWithLocationMainTheme) {
        CAIInteractiveMusic::SyncWithMainTheme(m_channel);
    }
}

void CSoundSource::Update()
{
    if (gaGlobalOptions::Instance().bRenderSoundSources) {
        DrawDebug();
    }
    const float d = GetDistanceToPlayer();
    // In range, the volume is m_fVolume up to the full-volume distance and falls linearly to 0 at
    // the hearing distance. For example, with hearing distance 50, full-volume distance 10, volume
    // 100 and distance 30: (1 - 20 / 40) * 100 = 50.
    if (m_bActive && d <= m_fHearDistance - 0.001f) {
        float v = m_fVolume;
        if (d > m_fFullVolDistance + 0.001f) {
            v = (1.0f - (d - m_fFullVolDistance) / (m_fHearDistance - m_fFullVolDistance)) * m_fVolume;
        }
        const tSoundOptions options = SoundOptions();
        // The sound volume option and the manager's percentage are applied next. For example, 80 *
        // 50 * 0.01 * 50 * 0.01 = 20.
        v = options.IsSilenced() ? 0.0f
                                 : float(options.iSoundVolume) * v * 0.01f * CSoundSourcesManager::Instance().GetVolume() * 0.01f;
        if (!m_channel.IsValid()) {
            // The stream opens lazily, the first time the hero is in range, unless an earlier
            // attempt has failed.
            StartStream(v);
        } else {
            m_channel.SetVolume(v);
            if (m_channel.IsPaused()) {
                m_channel.Resume();
                // The main theme kept running while this source was paused, so the source is
                // synced to it again.
                if (m_bSyncWithLocationMainTheme) {
                    CAIInteractiveMusic::SyncWithMainTheme(m_channel);
                }
            }
        }
        return;
    }
    // Only a stream that is playing and not paused gets here, so the countdown starts once on each
    // exit from range.
    if (m_channel.IsValid() && m_channel.IsPlaying() && !m_channel.IsPaused()) {
        m_channel.SetVolume(0.0f);
        m_channel.Pause();
        m_iStopCountdown = kReleaseTicks;
    }
    // Counting stops at 0, so a source left alone for ages never wraps.
    if (m_iStopCountdown > 0) {
        // The in-range branch returns before reaching this point, so the countdown freezes while
        // the hero is in range, and leaving again restarts it at kReleaseTicks.
        --m_iStopCountdown;
        if (m_iStopCountdown == 0 && m_channel.IsValid()) {
            m_channel.Stop();   // the stream frees itself when stopped
        }
    }
}

void CSoundSource::DrawDebug() const
{
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    const CMatrix  oldTransform = overlay.m_transform;
    const uint32_t oldColor = overlay.m_color;
    CMatrix half = IdentityMatrix;
    // Drawing happens in ground space, where y is doubled, and this transform halves y. The round
    // hearing circles therefore appear as the flattened ellipses that are actually heard.
    half.m[1][1] = 0.5f;
    overlay.m_transform = half;

    const bool     playing = m_bActive && m_channel.IsPlaying();
    // The outline colour shows whether the stream is playing; the band colour shows only whether
    // the source is active.
    const uint32_t color = 0x7F000000u | (playing ? 0xFF2222u : 0xFF7777u);
    const uint32_t bandColor = 0x3F000000u | (m_bActive ? 0xFF2222u : 0xFF7777u);
    overlay.m_color = color;

    const CVector3 origin = GetViewportOrigin(true);
    const auto map = [&origin](float x, float y) { return CVector2(x - origin.x, 2.0f * (y - origin.y)); };
    for (const CVector2& node : m_nodes) {
        const CVector2 centre = map(node.x, node.y);
        overlay.AddCircle(centre, m_fHearDistance, 20, false, true, true);
        if (m_fFullVolDistance > 0.0f) {
            overlay.AddCircle(centre, m_fFullVolDistance, 20, false, false, true);
        }
    }
    for (const CSegment2D& s : m_segments) {
        const CVector2 a = map(s.x1, s.y1);
        const CVector2 b = map(s.x2, s.y2);
        const float    length = Distance(a, b);
        if (length <= kFloatEpsilon) {
            continue;
        }
        // n is the unit normal on screen. Each distance band is the rectangle between the offsets
        // +h and -h, drawn as two triangles.
        const CVector2 n(-(b.y - a.y) / length, (b.x - a.x) / length);
        const auto offset = [](const CVector2& p, const CVector2& dir, float h) {
            return CVector2(p.x + dir.x * h, p.y + dir.y * h);
        };
        overlay.m_color = bandColor;
        for (const float h : {m_fHearDistance, m_fFullVolDistance}) {
            if (h <= 0.0f) {
                continue;
            }
            overlay.AddTriangle(offset(a, n, h), offset(b, n, h), offset(b, n, -h));
            overlay.AddTriangle(offset(b, n, -h), offset(a, n, -h), offset(a, n, h));
        }
        overlay.m_color = color;
        overlay.AddLine(offset(a, n, m_fHearDistance), offset(b, n, m_fHearDistance));
        overlay.AddLine(offset(b, n, -m_fHearDistance), offset(a, n, -m_fHearDistance));
    }
    // The overlay's colour and transform are restored, so other users of the overlay draw
    // unaffected.
    overlay.m_color = oldColor;
    overlay.m_transform = oldTransform;
}
