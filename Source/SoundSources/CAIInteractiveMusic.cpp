/*
 * Drives the location music component. The constructors make the new component the live one and
 * read its tuning, with times given in seconds and turned into ticks. Tick runs each frame: it
 * steps the fades of the three layers, moves the shared action and danger levels and the
 * suppression level, and on every 30th tick checks whether the hero has entered a different music
 * location. The static entry points NotifyEvent and Suppress reach the live component through
 * s_pLive and rearm delay counters, which Tick then counts down.
 */
#include "Source/SoundSources/CAIInteractiveMusic.h"

#include <algorithm>
#include <cmath>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/SoundSources/CSoundSourcesManager.h"
#include "engine/app/GameFrame.h"
#include "engine/base/CRandom.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/CAIBoot.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"
#include "engine/sound/SoundEnvironment.h"
#include "engine/xml/enXml.h"

namespace
{
// The most recently constructed component. The destructor clears it only if it still points at
// that component, so destroying an older component after a newer one exists leaves the newer one
// live.
CAIInteractiveMusic* s_pLive = nullptr;
// Shared by every instance and never reset: a new component (a level
// change) goes on from the levels the old one left.
float    s_fActionLevel = 0.0f;
float    s_fDangerLevel = 0.0f;
// Counts every Tick call of any instance; FollowTheHero runs only when this counter is a multiple
// of 30.
uint32_t s_iTickCounter = 0;

// Scales CRandom::Next() into an index. For example, with 3 themes and Next() = 20000, 20000 * 3 /
// 32768 = 1. The std::min clamps the index if the product reaches the size. An empty list gives an
// empty name, which StartTrack treats as a request to fade the layer out.
std::string PickTheme(const std::vector<std::string>& themes)
{
    if (themes.empty()) {
        return std::string();
    }
    const size_t index = size_t(CRandom::Next()) * themes.size() / 32768u;
    return themes[std::min(index, themes.size() - 1)];
}

bool Contains(const std::vector<hashstring>& ids, const hashstring& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
}

// Parameters missing from the element keep the defaults from the header. An unknown sSwitchType is
// logged and replaced by 0, the Instant switch.
CAIInteractiveMusic::CAIInteractiveMusic(const enXml& element)
{
    s_pLive = this;
    if (element.GetStringSubParameter("sSwitchType", m_sSwitchType)) {
        m_iSwitchType = ParseSwitchType(m_sSwitchType, -1);
        if (m_iSwitchType < 0) {
            CDebugLog::Instance().LogLevel(2,
                "CAIInteractiveMusic: Unknown sSwitchType parameter \"%s\". You can use Instant, ThroughSilence or "
                "CrossFade only. Using default (Instant)", m_sSwitchType.c_str());
            m_iSwitchType = 0;
        }
    }
    float value = 0.0f;
    // The step is 100 divided by the number of ticks in the fade, so a full volume of 100 reaches
    // 0 in exactly fFadeTime seconds. Values within 0.001 of zero are skipped, which avoids
    // dividing by zero and keeps the default step.
    if (element.GetFloatSubParameter("fFadeTime", value) && std::fabs(value) > 0.001f) {
        m_fFadeStep = 100.0f / (kTicksPerSecond * value);
    }
    if (element.GetFloatSubParameter("fAfterActionFalloffDelay", value)) {
        // Delays are converted from seconds to whole ticks, with the fraction truncated.
        m_iAfterActionDelay = int32_t(value * kTicksPerSecond);
    }
    if (element.GetFloatSubParameter("fActionFalloffSpeed", value)) {
        // Speeds are converted from units per second to units per tick; the update functions use
        // their absolute value.
        m_fActionFalloffSpeed = value / kTicksPerSecond;
    }
    if (element.GetFloatSubParameter("fAfterAttackFalloffDelay", value)) {
        m_iAfterAttackDelay = int32_t(value * kTicksPerSecond);
    }
    if (element.GetFloatSubParameter("fDangerFalloffSpeed", value)) {
        m_fDangerFalloffSpeed = value / kTicksPerSecond;
    }
    if (element.GetFloatSubParameter("fAfterSuppressFalloffDelay", value)) {
        m_iAfterSuppressDelay = int32_t(value * kTicksPerSecond);
    }
    if (element.GetFloatSubParameter("fSuppressFalloffSpeed", value)) {
        m_fSuppressFalloffSpeed = value / kTicksPerSecond;
    }
    // Read as given, with no conversion: the lowest percentage the suppression level may fall to.
    element.GetFloatSubParameter("fSuppressedVolume", m_fSuppressedVolume);
    element.GetBoolSubParameter("bSuppressAlsoAmbientSounds", m_bSuppressAlsoAmbientSounds);
}

CAIInteractiveMusic::CAIInteractiveMusic(CEntity& owner) : C_AI(&owner)
{
    s_pLive = this;
}

CAIInteractiveMusic::~CAIInteractiveMusic()
{
    // The themes loop: left alone they would play on for good, under the
    // themes of the next component.
    StopAllTracks(MUSICSTOP_INSTANT);
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

bool CAIInteractiveMusic::SaveState(enXml& /*element*/) const
{
    return false;
}

CAIInteractiveMusic* CAIInteractiveMusic::GetLiveInstance()
{
    return s_pLive;
}

float CAIInteractiveMusic::GetActionLevel()
{
    return s_fActionLevel;
}

float CAIInteractiveMusic::GetDangerLevel()
{
    return s_fDangerLevel;
}

// Moves fVolume toward fTarget by fStep. When the remaining gap is smaller than the step, the
// volume snaps to the target and the step is cleared. For example, with volume 3, target 0 and
// step -1.5, the volume goes to 1.5, then to 0, and on the next call it snaps and stops. A slot
// marked bFreeWhenSilent then drops its channel, which StepLayer uses as its signal to promote
// slot 1.
void CAIInteractiveMusic::StepSlot(tLayerSlot& slot, float factor) const
{
    if (std::fabs(slot.fStep) > std::fabs(slot.fVolume - slot.fTarget)) {
        slot.fVolume = slot.fTarget;
        slot.fStep = 0.0f;
        if (slot.bFreeWhenSilent) {
            slot.channel.Stop();
            slot.channel = CSoundChannel();
        }
    } else {
        slot.fVolume += slot.fStep;
    }
    if (slot.channel.IsValid()) {
        // The level heard is the slot volume times factor, divided by 100, or 0 when sound is
        // silenced.
        slot.channel.SetVolume(SoundOptions().IsSilenced() ? 0.0f : slot.fVolume * factor * 0.01f);
    }
}

// An empty slot 0 means the layer is idle, and slot 1 is never stepped on its own.
void CAIInteractiveMusic::StepLayer(tLayer& layer, float factor) const
{
    tLayerSlot* slots = layer.slots;
    if (!slots[0].channel.IsValid()) {
        return;
    }
    StepSlot(slots[0], factor);
    if (!slots[0].channel.IsValid()) {
        // Slot 0 has just faded out and been freed, so the incoming track takes its place in the
        // same tick. A track that was held back for a through-silence switch starts playing only
        // at this point. Slot 1 is marked empty by clearing its channel.
        slots[0] = slots[1];
        slots[1].channel = CSoundChannel();
        if (slots[0].channel.IsValid() && slots[0].bPlayWhenPromoted) {
            slots[0].channel.Play(true);
        }
        StepSlot(slots[0], factor);
    } else if (!slots[1].bPlayWhenPromoted && slots[1].channel.IsValid()) {
        StepSlot(slots[1], factor);
    }
}

void CAIInteractiveMusic::StartTrack(tLayer& layer, const std::string& name, float volume)
{
    // An empty theme name fades the layer out instead of switching.
    if (name.empty()) {
        StopTrack(layer, MUSICSTOP_FADEOUT);
        return;
    }
    const CSoundChannel channel =
        CMusicManager::Instance().CreateSoundStream(SoundProgramFolder() + "Music\\" + name, 0, 0, 0.0f, true, false);
    tLayerSlot* slots = layer.slots;
    // A switch that is still in progress is cut short: the outgoing track stops and the incoming
    // one becomes slot 0. This keeps each layer at two tracks at most.
    if (slots[1].channel.IsValid()) {
        slots[0].channel.Stop();
        slots[0] = slots[1];
        slots[1].channel = CSoundChannel();
    }
    // The new track goes straight into slot 0 when the layer is silent; otherwise it goes into
    // slot 1 and replaces slot 0.
    const int i = slots[0].channel.IsValid() ? 1 : 0;
    const auto fadeOutSlot0 = [&]() {
        slots[0].fTarget = 0.0f;
        slots[0].fStep = -m_fFadeStep;
        slots[0].bFreeWhenSilent = true;
    };
    switch (m_iSwitchType) {
    // The slot fields are channel, volume, target, step, free-when-silent and play-when-promoted.
    // Here the new track rises from 0 to the requested volume. If another track is playing, the
    // new one waits unplayed until that track has faded out and been freed.
    case MUSICSWITCH_THROUGHSILENCE:
        slots[i] = {channel, 0.0f, volume, m_fFadeStep, false, true};
        if (i == 0) {
            channel.Play(true);
        } else {
            fadeOutSlot0();
        }
        break;
    // Both tracks play at the same time, the new one rising while the old one falls.
    case MUSICSWITCH_CROSSFADE:
        slots[i] = {channel, 0.0f, volume, m_fFadeStep, false, false};
        channel.Play(true);
        if (i == 1) {
            fadeOutSlot0();
        }
        break;
    // Instant, and any other switch type: the old track is stopped and the new one plays at once
    // at full volume with no step.
    default:
        if (slots[0].channel.IsValid()) {
            slots[0].channel.Stop();
        }
        slots[0] = {channel, volume, volume, 0.0f, false, false};
        channel.Play(true);
        break;
    }
}

void CAIInteractiveMusic::StopTrack(tLayer& layer, int stopType) const
{
    tLayerSlot* slots = layer.slots;
    // An instant stop resets both slots to their defaults.
    if (stopType == MUSICSTOP_INSTANT) {
        for (int i = 0; i < 2; ++i) {
            if (slots[i].channel.IsValid()) {
                slots[i].channel.Stop();
            }
            slots[i] = tLayerSlot();
        }
        return;
    }
    // A fade-out cuts the incoming track at once and fades slot 0 until it is freed. StepLayer
    // then promotes an empty slot 1, which leaves the layer idle.
    if (slots[1].channel.IsValid()) {
        slots[1].channel.Stop();
    }
    slots[1] = tLayerSlot();
    if (slots[0].channel.IsValid()) {
        slots[0].fTarget = 0.0f;
        slots[0].bFreeWhenSilent = true;
        slots[0].fStep = -m_fFadeStep;
    }
}

void CAIInteractiveMusic::StopAllTracks(int stopType)
{
    StopTrack(m_main, stopType);
    StopTrack(m_action, stopType);
    StopTrack(m_danger, stopType);
}

void CAIInteractiveMusic::UpdateActionLayer()
{
    float direction = -1.0f;
    if (m_iActionDelayCounter > 0 && s_fDangerLevel <= kHighDanger) {
        --m_iActionDelayCounter;
        direction = 1.0f;
    }
    s_fActionLevel = std::clamp(s_fActionLevel + direction * std::fabs(m_fActionFalloffSpeed), 0.0f, 100.0f);
    const CSoundChannel& track = m_action.slots[0].channel;
    // At level 0 the track is paused. Once the level rises it resumes, synced to the main theme's
    // slot 0, so the layers stay aligned even while unheard. The loudness itself comes from the
    // factor computed in Tick.
    if (track.IsPlaying() && !track.IsPaused() && s_fActionLevel <= kFloatEpsilon) {
        track.Pause();
    } else if (!(track.IsPlaying() && !track.IsPaused()) && s_fActionLevel > kFloatEpsilon &&
               track.IsValid()) {
        track.Play(false);
        track.SyncPositionWith(m_main.slots[0].channel);
    }
}

// Works the same way as the action layer, but the danger level is never held back by another
// level.
void CAIInteractiveMusic::UpdateDangerLayer()
{
    float direction = -1.0f;
    if (m_iDangerDelayCounter > 0) {
        --m_iDangerDelayCounter;
        direction = 1.0f;
    }
    s_fDangerLevel = std::clamp(s_fDangerLevel + direction * std::fabs(m_fDangerFalloffSpeed), 0.0f, 100.0f);
    const CSoundChannel& track = m_danger.slots[0].channel;
    if (track.IsPlaying() && !track.IsPaused() && s_fDangerLevel <= kFloatEpsilon) {
        track.Pause();
    } else if (!(track.IsPlaying() && !track.IsPaused()) && s_fDangerLevel > kFloatEpsilon &&
               track.IsValid()) {
        track.Play(false);
        track.SyncPositionWith(m_main.slots[0].channel);
    }
}

void CAIInteractiveMusic::FollowTheHero()
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    CollisionCell             cell;
    // Nothing happens without a hero or when the hero stands off the map.
    if (!hero || !CLevel::WorldToMapCell(hero->GetGroundPosition(), cell)) {
        return;
    }
    const uint8_t location = CLevelManager::Instance().GetLevel().GetMusicLocation(cell);
    // Themes are picked only when the hero crosses into a different location, not on each check.
    if (location == m_iCurrentLocation) {
        return;
    }
    m_iCurrentLocation = location;
    CMusicManager::Instance().StopMusic(MUSICSTOP_FADEOUT);

    std::string main, action, danger;
    float mainVolume = 100.0f, actionVolume = 100.0f, dangerVolume = 100.0f;
    // A location with no record, or with no themes, leaves all three names empty, so every layer
    // fades out.
    if (const tMusicLocation* record = CGameAssets::Instance().GetMusicLocation(location)) {
        main = PickTheme(record->mainThemes);
        action = PickTheme(record->actionThemes);
        danger = PickTheme(record->dangerThemes);
        mainVolume = record->fMainThemeVolume;
        actionVolume = record->fActionThemeVolume;
        dangerVolume = record->fDangerThemeVolume;
    }
    if (main.empty() && action.empty() && danger.empty()) {
        StopAllTracks(MUSICSTOP_FADEOUT);
        return;
    }
    // Each layer switches on its own, so a layer with no theme fades out while the others move to
    // their new themes.
    StartTrack(m_main, main, mainVolume);
    StartTrack(m_action, action, actionVolume);
    StartTrack(m_danger, danger, dangerVolume);
}

void CAIInteractiveMusic::Tick()
{
    // Layer factors: for example, with music volume 80, suppression level 50 and action level 40,
    // the factor is 80 * 0.5 * 0.4 = 16. StepSlot then plays a slot at volume 100 at 100 * 16 *
    // 0.01 = 16.
    const float music = float(SoundOptions().iMusicVolume);
    const float suppress = m_fSuppressLevel * 0.01f;
    StepLayer(m_main, music * suppress);
    StepLayer(m_action, suppress * s_fActionLevel * 0.01f * music);
    StepLayer(m_danger, suppress * s_fDangerLevel * 0.01f * music);

    if (m_bSuppressAlsoAmbientSounds) {
        // Ambient sources get the suppression level as a percentage; CSoundSource::Update
        // multiplies it in.
        CSoundSourcesManager::Instance().SetVolume(m_fSuppressLevel);
    }
    // Danger is updated first, so the action gate checks this tick's danger level.
    UpdateDangerLayer();
    UpdateActionLayer();

    float r = 0.0f;
    // While the suppression delay runs, the level falls by the speed toward m_fSuppressedVolume;
    // after that it climbs back to 100. For example, with the defaults it takes 34 ticks to go
    // from 100 down to 50.
    if (m_iSuppressDelayCounter > 0) {
        r = m_fSuppressLevel - std::fabs(m_fSuppressFalloffSpeed);
        --m_iSuppressDelayCounter;
    } else {
        r = m_fSuppressLevel + std::fabs(m_fSuppressFalloffSpeed);
    }
    m_fSuppressLevel = r < m_fSuppressedVolume ? m_fSuppressedVolume : (r > 100.0f ? 100.0f : r);

    std::vector<tSoundMessage> messages;
    // The message source is a callable that may be unset, in which case no messages are read.
    if (SoundEnvironment().currentMessages) {
        SoundEnvironment().currentMessages(messages);
    }
    for (const tSoundMessage& message : messages) {
        // A music start or stop message fades out all three layers. m_iCurrentLocation is left
        // unchanged, so FollowTheHero brings themes back only on the next change of location.
        if (message.iId == kMessageMusicStart || message.iId == kMessageMusicStop) {
            StopAllTracks(MUSICSTOP_FADEOUT);
        }
    }

    ++s_iTickCounter;
    if (s_iTickCounter % 30 == 0) {
        FollowTheHero();
    }
}

void CAIInteractiveMusic::NotifyEvent(const std::string& identifier)
{
    // Events are ignored until FollowTheHero has set a location, since the animal lists belong to
    // the current location.
    if (!s_pLive || s_pLive->m_iCurrentLocation == kNoLocation) {
        return;
    }
    const tMusicLocation* record = CGameAssets::Instance().GetMusicLocation(s_pLive->m_iCurrentLocation);
    if (!record) {
        return;
    }
    const hashstring id(identifier);
    if (Contains(record->actionAnimals, id)) {
        // Sets the action delay to its full length rather than adding to it, so repeated activity
        // keeps the layer up.
        s_pLive->m_iActionDelayCounter = s_pLive->m_iAfterActionDelay;
    }
    if (Contains(record->dangerAnimals, id)) {
        // An attack starts the danger delay and zeroes the action counter, so the action level
        // begins to fall. If an identifier is in both lists, this clearing runs second and wins.
        s_pLive->m_iDangerDelayCounter = s_pLive->m_iAfterAttackDelay;
        s_pLive->m_iActionDelayCounter = 0;
    }
}

void CAIInteractiveMusic::Suppress()
{
    if (s_pLive) {
        // Restarts the suppression delay; Tick lowers the music while it runs.
        s_pLive->m_iSuppressDelayCounter = s_pLive->m_iAfterSuppressDelay;
    }
}

bool CAIInteractiveMusic::IsDangerLevelHigh()
{
    return s_pLive && s_fDangerLevel > kHighDanger;
}

void CAIInteractiveMusic::SyncWithMainTheme(const CSoundChannel& channel)
{
    if (!s_pLive) {
        return;
    }
    // Slot 1 holds the incoming theme during a switch, and that is the theme that will go on being
    // heard.
    const tLayerSlot* slots = s_pLive->m_main.slots;
    if (slots[1].channel.IsValid()) {
        channel.SyncPositionWith(slots[1].channel);
    } else if (slots[0].channel.IsValid()) {
        channel.SyncPositionWith(slots[0].channel);
    }
}

void RegisterInteractiveMusicClass(CAIBoot& boot)
{
    // Registers the component with the boot's AI class table under the name "CAIInteractiveMusic".
    boot.RegisterAIClass("CAIInteractiveMusic", CAIBoot::MakeCreators<CAIInteractiveMusic>());
}
