/*
 * Three sound components, each driven by Tick and registered with the component factory by name.
 * CAIPlaySound starts sound-table events through the music manager, counting plays and ticks with
 * 64-bit adds, and saves its counters. The two stream components open a file stream through the
 * same manager and scale its volume by the sound options every tick. The broker variant reads a
 * bool flag each tick, steps its current volume toward that flag's target, and from the result
 * pauses, stops, reopens or resumes its stream. Both stream components stop their stream when
 * destroyed.
 */
#include "engine/components/CAISoundComponents.h"

#include <cmath>

#include "engine/app/GameFrame.h"
#include "engine/base/CRandom.h"
#include "engine/base/MathTypes.h"
#include "engine/base/StringUtil.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/sound/CMusicManager.h"
#include "engine/sound/SoundEnvironment.h"
#include "engine/xml/enXml.h"

namespace
{
const hashstring kSoundsNames("sSoundsNames");
const hashstring kDelay("iDelay");
const hashstring kNumTicks("iNumTicks");
const hashstring kRandomChoice("bRandomChoice");
const hashstring kWaitForPrevFinish("bWaitForPrevFinish");
const hashstring kNumSoundsPlayed("iNumSoundsPlayed");
const hashstring kLoop("bLoop");
const hashstring kDieOnFinish("bDieOnFinish");
const hashstring kFirstTick("bFirstTick");

const hashstring kFileName("sFileName");
const hashstring kVolume("iVolume");
const hashstring kPan("iPan");
const hashstring kPitch("fPitch");
const hashstring kVolumeFadeInTime("fVolumeFadeInTime");

const hashstring kBrokerValue("sBrokerValue");
const hashstring kDefaultValue("bDefaultValue");
const hashstring kVolumeOnTrue("fVolumeOnTrue");
const hashstring kVolumeOnFalse("fVolumeOnFalse");
const hashstring kFadeTimeFalseTrue("fFadeTimeFalseTrue");
const hashstring kFadeTimeTrueFalse("fFadeTimeTrueFalse");
const hashstring kKillOnSilence("bKillOnSilence");
const hashstring kStopOnSilenceTimeout("fStopOnSilenceTimeout");
const hashstring kStartVolume("fStartVolume");

// Either ',' or ';' separates names; JoinSoundNames writes ';' only, which this split accepts.
void SplitSoundNames(const std::string& text, std::vector<std::string>& names)
{
    SplitString(text, ",;", names, false);
}

// Example: {"a", "b"} becomes "a;b"; an empty list gives an empty string.
std::string JoinSoundNames(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i != 0) {
            text += ';';
        }
        text += names[i];
    }
    return text;
}

// The sum is formed in 64 bits so it cannot overflow itself; fitting it back into 32 bits is left
// to TruncateToInt.
int32_t SaturatedAdd(int32_t a, int64_t b)
{
    return TruncateToInt(double(int64_t(a) + b));
}

// The pitch a stream gets: its own with the pitching option, else none.
float StreamPitch(float pitch)
{
    return SoundOptions().bEnableSoundPitching ? pitch : 0.0f;
}

// A component that goes stops its stream, paused or playing, so the output
// frees it.
void ReleaseStream(const CSoundChannel& stream)
{
    if (stream.IsValid()) {
        stream.Stop();
    }
}
}

void RegisterSoundPlayerComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIPlaySound", CAIBoot::MakeCreators<CAIPlaySound>());
    boot.RegisterAIClass("CAIPlayStreamSound", CAIBoot::MakeCreators<CAIPlayStreamSound>());
    boot.RegisterAIClass("CAIPlayStreamSoundByBroker", CAIBoot::MakeCreators<CAIPlayStreamSoundByBroker>());
}

// ---- CAIPlaySound ----

CAIPlaySound::CAIPlaySound(const enXml& element)
{
    std::string names;
    if (element.GetStringSubParameter(kSoundsNames, names)) {
        SplitSoundNames(names, m_soundNames);
    }
    element.GetIntSubParameter(kDelay, m_iDelay);
    element.GetBoolSubParameter(kRandomChoice, m_bRandomChoice);
    element.GetBoolSubParameter(kWaitForPrevFinish, m_bWaitForPrevFinish);
    element.GetBoolSubParameter(kLoop, m_bLoop);
    element.GetBoolSubParameter(kDieOnFinish, m_bDieOnFinish);
}

void CAIPlaySound::StartNextSound()
{
    const int64_t count = static_cast<int64_t>(m_soundNames.size());
    if (count == 0) {
        return;
    }
    // A draw of 32767 lands one past the end, and so on the first name.
    int64_t index = m_bRandomChoice ? int64_t(CRandom::Next()) * count / 32767 : m_iNumSoundsPlayed;
    if (index < 0 || index >= count) {
        index = 0;
    }
    // The handle is kept so wait-for-previous mode can see when this sound ends; the other modes
    // just overwrite it.
    m_playback = CMusicManager::Instance().PlaySoundByName(m_soundNames[static_cast<size_t>(index)]);
    m_iNumSoundsPlayed = SaturatedAdd(m_iNumSoundsPlayed, 1);
}

void CAIPlaySound::Tick()
{
    const int64_t count = static_cast<int64_t>(m_soundNames.size());
    // Without looping, a pass ends once as many sounds have been started as there are names. With
    // no names this holds at once, so an empty non-looping list kills its owner, if asked, on the
    // first tick.
    if (!m_bLoop && m_iNumSoundsPlayed >= count) {
        if (m_bDieOnFinish && GetOwner()) {
            GetOwner()->Kill();
        }
        return;
    }
    // With delay 0 and no waiting, every name fires as an event in one tick and all of them are
    // counted, so a non-looping list ends on the next tick.
    if (m_iDelay == 0 && !m_bWaitForPrevFinish) {
        CMusicManager::Instance().PlaySoundEvents(m_soundNames);
        m_iNumSoundsPlayed = SaturatedAdd(m_iNumSoundsPlayed, count);
    } else if (m_bFirstTick) {
        StartNextSound();
    } else if (!m_bWaitForPrevFinish) {
        // The reset to 0 followed by the increment at the end makes the spacing exactly iDelay
        // ticks. Example with delay 3: sounds start on ticks 1, 4, 7.
        if (m_iNumTicks >= m_iDelay) {
            StartNextSound();
            m_iNumTicks = 0;
        }
    } else {
        // Waiting mode counts the delay from the tick the previous sound was seen inactive;
        // dropping the handle lets the check below start the next one.
        if (m_playback && !m_playback->IsActive()) {
            m_iNumTicks = 0;
            m_playback.reset();
        }
        if (!m_playback && m_iNumTicks >= m_iDelay) {
            StartNextSound();
        }
    }
    m_bFirstTick = false;
    m_iNumTicks = SaturatedAdd(m_iNumTicks, 1);
}

bool CAIPlaySound::SaveState(enXml& element) const
{
    element.SetStringSubParameter(kSoundsNames, JoinSoundNames(m_soundNames));
    element.SetIntSubParameter(kDelay, m_iDelay);
    element.SetIntSubParameter(kNumTicks, m_iNumTicks);
    element.SetBoolSubParameter(kRandomChoice, m_bRandomChoice);
    element.SetBoolSubParameter(kWaitForPrevFinish, m_bWaitForPrevFinish);
    element.SetIntSubParameter(kNumSoundsPlayed, m_iNumSoundsPlayed);
    element.SetBoolSubParameter(kLoop, m_bLoop);
    element.SetBoolSubParameter(kDieOnFinish, m_bDieOnFinish);
    element.SetBoolSubParameter(kFirstTick, m_bFirstTick);
    return true;
}

bool CAIPlaySound::LoadState(const enXml& element)
{
    std::string names;
    if (element.GetStringSubParameter(kSoundsNames, names)) {
        SplitSoundNames(names, m_soundNames);
    }
    element.GetIntSubParameter(kDelay, m_iDelay);
    element.GetIntSubParameter(kNumTicks, m_iNumTicks);
    element.GetBoolSubParameter(kRandomChoice, m_bRandomChoice);
    element.GetBoolSubParameter(kWaitForPrevFinish, m_bWaitForPrevFinish);
    element.GetIntSubParameter(kNumSoundsPlayed, m_iNumSoundsPlayed);
    element.GetBoolSubParameter(kLoop, m_bLoop);
    element.GetBoolSubParameter(kDieOnFinish, m_bDieOnFinish);
    element.GetBoolSubParameter(kFirstTick, m_bFirstTick);
    // With the handle gone, wait mode starts its next sound as soon as the loaded tick count
    // reaches the delay.
    m_playback.reset();
    return true;
}

// ---- CAIPlayStreamSound ----

CAIPlayStreamSound::CAIPlayStreamSound(const enXml& element)
{
    element.GetStringSubParameter(kFileName, m_sFileName);
    element.GetIntSubParameter(kVolume, m_iVolume);
    element.GetIntSubParameter(kPan, m_iPan);
    element.GetFloatSubParameter(kPitch, m_fPitch);
    float fadeIn = 0.0f;
    // The sign is dropped and the result is never negative. Example: -0.5 and 0.5 both become
    // 50000.
    if (element.GetFloatSubParameter(kVolumeFadeInTime, fadeIn)) {
        // The data's seconds times 100000: the unit the entity files were
        // written for, so their fades keep their length.
        m_iFadeInTime = std::max(0, TruncateToInt(std::round(std::fabs(double(fadeIn)) * 100000.0)));
    }
    element.GetBoolSubParameter(kLoop, m_bLoop);
    element.GetBoolSubParameter(kDieOnFinish, m_bDieOnFinish);
}

CAIPlayStreamSound::~CAIPlayStreamSound()
{
    ReleaseStream(m_stream);
}

void CAIPlayStreamSound::Tick()
{
    const tSoundOptions options = SoundOptions();
    // Example: an options volume of 80 and iVolume 50 give 40; silenced options give 0.
    const int32_t volume =
        options.IsSilenced() ? 0 : TruncateToInt(double(options.iSoundVolume) * double(m_iVolume) / 100.0);
    if (m_bFirstTick) {
        m_bFirstTick = false;
        // The stream opens at volume 0 so a fade can rise from silence; without a fade, the
        // SetVolume below sets the level on this same tick.
        m_stream = CMusicManager::Instance().CreateSoundStream(m_sFileName, 0, m_iPan, StreamPitch(m_fPitch),
                                                                m_bLoop, true);
        if (m_stream.IsValid() && m_iFadeInTime != 0) {
            // The slide works on the output's 0..1 scale.
            m_stream.SlideVolume(static_cast<float>(volume) * 0.01f, static_cast<uint32_t>(m_iFadeInTime));
        }
    }
    // An invalid or ended stream stops all work; without bDieOnFinish every later tick just
    // returns here.
    if (!m_stream.IsValid() || !m_stream.IsPlaying()) {
        if (m_bDieOnFinish && GetOwner()) {
            GetOwner()->Kill();
        }
        return;
    }
    // Skipped while the fade-in slide runs, so the option volume does not cut the fade short.
    if (!m_stream.IsSliding()) {
        m_stream.SetVolume(static_cast<float>(volume));
    }
}

// ---- CAIPlayStreamSoundByBroker ----

CAIPlayStreamSoundByBroker::CAIPlayStreamSoundByBroker(const enXml& element)
{
    element.GetStringSubParameter(kFileName, m_sFileName);
    if (element.GetStringSubParameter(kBrokerValue, m_sBrokerValue)) {
        CBrokerPath::Parse(m_sBrokerValue, m_brokerPath);
    }
    element.GetBoolSubParameter(kDefaultValue, m_bDefaultValue);
    element.GetFloatSubParameter(kVolumeOnTrue, m_fVolumeOnTrue);
    element.GetFloatSubParameter(kVolumeOnFalse, m_fVolumeOnFalse);
    float seconds = 0.0f;
    // The step spreads the whole gap over the fade's ticks. Example: going from 0 to 100 over 2
    // seconds gives 100 / (2 * kTicksPerSecond) per tick. A fade time near zero leaves the step at
    // 0, which makes the volume jump.
    if (element.GetFloatSubParameter(kFadeTimeFalseTrue, seconds) && std::fabs(seconds) > kFloatEpsilon) {
        m_fStepToTrue = (m_fVolumeOnTrue - m_fVolumeOnFalse) / (kTicksPerSecond * seconds);
    }
    if (element.GetFloatSubParameter(kFadeTimeTrueFalse, seconds) && std::fabs(seconds) > kFloatEpsilon) {
        m_fStepToFalse = (m_fVolumeOnFalse - m_fVolumeOnTrue) / (kTicksPerSecond * seconds);
    }
    element.GetBoolSubParameter(kKillOnSilence, m_bKillOnSilence);
    if (element.GetFloatSubParameter(kStopOnSilenceTimeout, seconds)) {
        m_iSilenceTimeout = SecondsToTicks(seconds);
    }
    element.GetFloatSubParameter(kStartVolume, m_fCurrentVolume);
    element.GetIntSubParameter(kPan, m_iPan);
    element.GetFloatSubParameter(kPitch, m_fPitch);
    element.GetBoolSubParameter(kLoop, m_bLoop);
    element.GetBoolSubParameter(kDieOnFinish, m_bDieOnFinish);
}

CAIPlayStreamSoundByBroker::~CAIPlayStreamSoundByBroker()
{
    ReleaseStream(m_stream);
}

void CAIPlayStreamSoundByBroker::Tick()
{
    // Without a broker key the component does nothing, and its stream is never opened.
    if (m_sBrokerValue.empty()) {
        return;
    }
    // The flag starts at the default, which stands whenever the broker lookup does not set it.
    bool flag = m_bDefaultValue;
    CBroker::Instance().GetBoolSubParameter(m_brokerPath, flag);

    const float target = flag ? m_fVolumeOnTrue : m_fVolumeOnFalse;
    const float step = flag ? m_fStepToTrue : m_fStepToFalse;
    // A zero step jumps straight to the target. The sign test clamps an overshoot: current 99.5,
    // target 100 and step 0.83 give 100.33, whose gap to the target has the other sign, so next
    // becomes 100.
    float next = std::fabs(step) > kFloatEpsilon ? m_fCurrentVolume + step : target;
    if (SignOf(target - m_fCurrentVolume) != SignOf(target - next)) {
        next = target;
    }
    m_fCurrentVolume = next;
    const bool audible = m_fCurrentVolume >= kFloatEpsilon;

    if (audible) {
        // Each audible tick refills the countdown, so the timeout measures silent ticks in a row.
        if (m_iSilenceTimeout > 0) {
            m_iSilenceCountdown = m_iSilenceTimeout;
        }
    } else {
        // Silence clears the open failure, allowing one new open attempt on the next audible tick.
        m_bOpenFailed = false;
        if (m_bKillOnSilence) {
            if (GetOwner()) {
                GetOwner()->Kill();
            }
        } else if (m_stream.IsValid() && m_stream.IsPlaying()) {
            m_stream.Pause();
        }
        // Example: a timeout of 60 stops the stream on the 60th silent tick in a row. A component
        // that starts silent still has a countdown of 0 and stops on its first tick.
        if (m_iSilenceTimeout > 0) {
            if (m_iSilenceCountdown > 0) {
                --m_iSilenceCountdown;
            }
            if (m_iSilenceCountdown < 1) {
                m_stream.Stop();
            }
        }
    }

    const bool valid = m_stream.IsValid();
    // A handle that is set but no longer valid means an opened stream has ended or been stopped,
    // including by the silence timeout; with bDieOnFinish that kills the owner.
    if (m_stream.GetHandle() != 0 && !valid && m_bDieOnFinish) {
        if (GetOwner()) {
            GetOwner()->Kill();
        }
        return;
    }
    if (!valid && audible) {
        // A file that does not open is logged (by the manager) and tried again
        // only once the volume has been silent, not on every audible tick.
        if (!m_bOpenFailed) {
            // The manager applies the sound option and the silence itself.
            m_stream = CMusicManager::Instance().CreateSoundStream(m_sFileName, TruncateToInt(m_fCurrentVolume),
                                                                    m_iPan, StreamPitch(m_fPitch), m_bLoop, true);
            m_bOpenFailed = !m_stream.IsValid();
        }
        return;
    }
    // Example: an options volume of 80 and a current volume of 50 give 80 * 50 * 0.01 = 40.
    const tSoundOptions options = SoundOptions();
    m_stream.SetVolume(options.IsSilenced() ? 0.0f : float(options.iSoundVolume) * m_fCurrentVolume * 0.01f);
    // Resumes a stream that an earlier silence paused, once the volume is back above the
    // threshold.
    if (audible && m_stream.IsPaused()) {
        m_stream.Resume();
    }
}
