#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Source/SoundSources/CSegment2D.h"
#include "engine/base/MathTypes.h"
#include "engine/sound/CSoundChannel.h"
#include "engine/xml/hashstring.h"

class enXml;

// An ambient sound of the world: a looping sound file along a polyline on
// the ground, at full volume near the line and fading out with the hero's
// distance from it. Distances are measured with y doubled, so the area heard
// around a point is an ellipse half as high as it is wide.
class CSoundSource
{
public:
    static constexpr int kReleaseTicks = 300;   // paused this long, then released

    CSoundSource() = default;
    virtual ~CSoundSource();   // stops the stream
    CSoundSource(const CSoundSource&) = delete;
    CSoundSource& operator=(const CSoundSource&) = delete;

    // Reads a description; links that name no pair of distinct nodes are
    // skipped and logged. Always true.
    bool LoadFromXml(const enXml& element);
    // Writes the attributes, the nodes (z 0), the links and the options.
    virtual bool SaveState(enXml& element) const;
    // "bActive" (kept when absent), then the description.
    virtual bool LoadState(const enXml& element);

    // Once per tick of play.
    void  Update();
    // The largest float while inactive or without a hero.
    float GetDistanceToPlayer() const;
    void  DrawDebug() const;

    const hashstring&    GetName() const { return m_sName; }
    bool                 IsActive() const { return m_bActive; }
    void                 SetActive(bool active) { m_bActive = active; }
    bool                 IsGlobal() const { return m_bGlobal; }
    const CSoundChannel& GetChannel() const { return m_channel; }
    int                  GetStopCountdown() const { return m_iStopCountdown; }
    const std::vector<std::pair<int32_t, int32_t>>& GetLinks() const { return m_links; }
    const std::vector<CVector2>& GetNodes() const { return m_nodes; }
    const std::string& GetFileName() const { return m_sFileName; }
    float GetHearDistance() const { return m_fHearDistance; }
    float GetFullVolDistance() const { return m_fFullVolDistance; }
    float GetVolume() const { return m_fVolume; }
    bool  IsSyncedWithLocationMainTheme() const { return m_bSyncWithLocationMainTheme; }

private:
    void StartStream(float volume);

    hashstring                               m_sName;
    std::vector<CVector2>                    m_nodes;
    std::vector<CSegment2D>                  m_segments;
    std::vector<std::pair<int32_t, int32_t>> m_links;
    std::vector<CVector2>                    m_groundNodes;   // y doubled
    std::vector<CSegment2D>                  m_groundSegments;
    std::string                              m_sFileName;     // relative to the sound table's folder
    float                                    m_fHearDistance = 50.0f;
    float                                    m_fFullVolDistance = 0.0f;
    float                                    m_fVolume = 100.0f;
    bool                                     m_bSyncWithLocationMainTheme = false;
    bool                                     m_bActive = true;
    bool                                     m_bGlobal = false;
    CSoundChannel                            m_channel;
    int32_t                                  m_iStopCountdown = -1;
    // The stream could not be made: tried once, logged once, silent since,
    // so a missing file costs one line per source rather than one per tick.
    bool                                     m_bStreamFailed = false;
};
