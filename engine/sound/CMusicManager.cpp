/*
 * A lazily created singleton that plays the game's sounds and music. Construction reads the sound
 * table into named events; samples are loaded on demand and cached by name, and sound streams come
 * from a loose file or a region of a grouped file. Music uses two slots: slot 0 is the current
 * track and slot 1 an incoming one, each with a volume, target and per-tick step that StepFade
 * moves. When slot 0 fades out and is freed, Update promotes slot 1. Update also advances event
 * playbacks and acts on MusicStart and MusicStop messages from the sound environment.
 */
#include "engine/sound/CMusicManager.h"

#include <cmath>

#include "engine/base/MathTypes.h"
#include "engine/base/StringUtil.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/SoundEnvironment.h"
#include "engine/sound/SoundTable.h"
#include "engine/sound/SoundTableXml.h"

namespace {

// Voice count passed to every sample load.
constexpr int   kSampleVoices = 100;
constexpr float kFadeStep     = 1.5f;   // volume units per tick: 67 ticks from 100 to 0

std::unique_ptr<CMusicManager>& InstanceStorage()
{
    static std::unique_ptr<CMusicManager> s_instance;
    return s_instance;
}

void ResetSlot(tMusicSlot& slot)
{
    slot = tMusicSlot();
}

// A stream of the loose file, else of the grouped file's region; 0 when the
// sound is in neither or there is no audio. `kind` ("Sound", "Music") names
// the stream in the log.
tAudioHandle OpenStream(CPlatformAudio* audio, const std::string& path, uint32_t flags, const char* kind)
{
    if (!audio) {
        return 0;
    }
    CDebugLog& log = CDebugLog::Instance();
    tAudioHandle stream = 0;
    std::string diskPath;
    tAudioFileRegion region;
    const tSoundEnvironment& environment = SoundEnvironment();
    // The grouped region is tried only when no loose file is found, the environment hook exists
    // and it reports a nonzero offset and length; the region's name is then set to the path.
    if (FindLooseSoundFile(path, diskPath)) {
        stream = audio->CreateStream({diskPath, 0, 0}, flags);
        if (stream) {
            log.LogLevel(3, "Created %s Stream from generic file: %s", kind, path.c_str());
        }
    } else if (environment.findGroupedRegion && environment.findGroupedRegion(path, region) &&
               region.iOffset != 0 && region.iLength != 0) {
        region.sName = path;
        stream = audio->CreateStream(region, flags);
        if (stream) {
            log.LogLevel(3, "Created %s Stream from grouped file: %s", kind, path.c_str());
        }
    }
    return stream;
}

}  // namespace

// Names match case-insensitively; anything else returns fallback, which the message handlers set
// to -1 to spot unknown words.
int ParseSwitchType(const std::string& text, int fallback)
{
    if (EqualsNoCaseAscii(text, "Instant")) {
        return MUSICSWITCH_INSTANT;
    }
    if (EqualsNoCaseAscii(text, "ThroughSilence")) {
        return MUSICSWITCH_THROUGHSILENCE;
    }
    if (EqualsNoCaseAscii(text, "CrossFade")) {
        return MUSICSWITCH_CROSSFADE;
    }
    return fallback;
}

int ParseStopType(const std::string& text, int fallback)
{
    if (EqualsNoCaseAscii(text, "Instant")) {
        return MUSICSTOP_INSTANT;
    }
    if (EqualsNoCaseAscii(text, "FadeOut")) {
        return MUSICSTOP_FADEOUT;
    }
    return fallback;
}

// After DestroyInstance the next call builds a new manager, which reads the sound table again.
CMusicManager& CMusicManager::Instance()
{
    std::unique_ptr<CMusicManager>& instance = InstanceStorage();
    if (!instance) {
        instance.reset(new CMusicManager);
    }
    return *instance;
}

bool CMusicManager::HasInstance()
{
    return InstanceStorage() != nullptr;
}

void CMusicManager::DestroyInstance()
{
    InstanceStorage().reset();
}

CMusicManager::CMusicManager()
{
    m_sTablePath = SoundProgramFolder() + "\\Sound\\AllSounds.xml";
    const tSoundEnvironment& environment = SoundEnvironment();
    tSoundTableDoc doc;
    // An environment reader replaces the built-in loader; when reading fails the manager has no
    // events and nothing is logged here.
    const bool read = environment.readSoundTable ? environment.readSoundTable(m_sTablePath, doc)
                                                 : LoadSoundTable(m_sTablePath, doc);
    if (read) {
        LoadSoundEvents(doc);
    }
}

CMusicManager::~CMusicManager()
{
    // Music streams are freed before the device is released, so FreeSlotStream still finds the
    // device.
    StopMusic(MUSICSTOP_INSTANT);
    m_events.clear();    // playbacks still held elsewhere turn inert
    m_samples.clear();
    CSoundDevice::Release();
}

void CMusicManager::Init()
{
    // Installs the platform audio only when none is installed yet; Start runs on every call.
    if (!CSoundDevice::Get()) {
        CSoundDevice::Install(CreatePlatformAudio());
    }
    CSoundDevice::Get()->Start();
}

void CMusicManager::SetGlobalVolume(float factor)
{
    CPlatformAudio* audio = CSoundDevice::Get();
    if (!audio) {
        return;
    }
    // The output takes whole ten-thousandths.
    const float level = static_cast<float>(static_cast<int>(factor * 10000.0f)) / 10000.0f;
    audio->SetGlobalVolume(AUDIOGLOBAL_SAMPLES, level);
    audio->SetGlobalVolume(AUDIOGLOBAL_STREAMS, level);
}

float CMusicManager::MusicLevel() const
{
    const tSoundOptions options = SoundOptions();
    // Silenced options give 0; otherwise the level is the option's music volume, which
    // SetSlotAttribute scales by 0.01 for the device.
    return options.IsSilenced() ? 0.0f : static_cast<float>(options.iMusicVolume);
}

// A pending transition is finished at once: slot 0 is dropped, and slot 1 takes its place at its
// target volume and starts if it was waiting for silence. Slot 0 is then set straight to the music
// level times factor.
void CMusicManager::UpdateMusicVolume(float factor)
{
    if (m_slots[1].stream) {
        FreeSlotStream(m_slots[0]);
        m_slots[0] = m_slots[1];
        m_slots[1].stream = 0;
        m_slots[0].fVolume = m_slots[0].fTarget;
        if (m_slots[0].bPlayWhenPromoted) {
            CSoundChannel(m_slots[0].stream).Play(true);
        }
        // With the volume already at its target, any nonzero step ends the fade here and zeroes
        // the step.
        StepFade(m_slots[0]);
    }
    if (m_slots[0].stream) {
        m_slots[0].fVolume = MusicLevel() * factor;
        SetSlotAttribute(m_slots[0], m_slots[0].fVolume);
    }
}

// Two layouts are read. An "AllSounds" root holds flat Sound entries, each an event with one file
// and no category; a "SoundEvents" root holds Category groups of Event records. Any other root
// loads nothing, and for repeated names the first entry is kept.
void CMusicManager::LoadSoundEvents(const tSoundTableDoc& doc)
{
    CDebugLog& log = CDebugLog::Instance();
    const auto duplicate = [&](const std::string& name) {
        if (m_events.count(name) == 0) {
            return false;
        }
        log.LogLevel(1, "Warning: AllSounds.xml contains more than one event named \"%s\". Using first one.",
                     name.c_str());
        return true;
    };
    if (doc.sRoot == "AllSounds") {
        for (const tSoundTableSound& sound : doc.sounds) {
            if (sound.sTag != "Sound") {
                log.LogLevel(1, "Warning: AllSounds.xml\\AllSounds contains wrong tag: \"%s\".", sound.sTag.c_str());
                continue;
            }
            if (!sound.sName) {
                log.LogLevel(1, "Warning: AllSounds.xml\\AllSounds\\Sound has no \"Name\" attribute.");
                continue;
            }
            if (!sound.sFileName) {
                log.LogLevel(1, "Warning: AllSounds.xml\\AllSounds\\Sound has no \"FileName\" attribute.");
                continue;
            }
            if (duplicate(*sound.sName)) {
                continue;
            }
            // operator[] creates the event on first use.
            m_events[*sound.sName].AddFile(*sound.sFileName);
        }
        return;
    }
    if (doc.sRoot != "SoundEvents") {
        log.LogLevel(1, "Warning: AllSounds.xml was not loaded -- root must be named\"SoundEvents\".");
        return;
    }
    for (const tSoundTableCategory& category : doc.categories) {
        if (category.sTag != "Category") {
            log.LogLevel(1, "Warning: AllSounds.xml\\SoundEvents contains wrong tag: \"%s\".", category.sTag.c_str());
            continue;
        }
        for (const tSoundTableEvent& entry : category.events) {
            if (entry.sTag != "Event") {
                log.LogLevel(1, "Warning: AllSounds.xml\\SoundEvents\\Category \"%s\" contains wrong tag: \"%s\".",
                             category.sName.c_str(), entry.sTag.c_str());
                continue;
            }
            if (duplicate(entry.record.sName)) {
                continue;
            }
            CSoundEvent& event = m_events[entry.record.sName];
            event.SetCategory(category.sName);
            // The category's volume and pitch go to every event in it.
            event.LoadFromRecord(entry.record, category.iVolume, category.fPitch);
        }
    }
}

const CSoundEvent* CMusicManager::FindEvent(const std::string& name) const
{
    const auto found = m_events.find(name);
    return found == m_events.end() ? nullptr : &found->second;
}

// Cached by the name as given, not by the resolved path. A failed load is not cached, so each
// later request retries and logs again.
const CSoundSample* CMusicManager::GetSoundByName(const std::string& name)
{
    if (name.empty()) {
        return nullptr;
    }
    const auto cached = m_samples.find(name);
    if (cached != m_samples.end()) {
        return cached->second.get();
    }
    return LoadSample(name);
}

const CSoundSample* CMusicManager::LoadSample(const std::string& name)
{
    CDebugLog& log = CDebugLog::Instance();
    // Relative names resolve against the sound table's file.
    const std::string path = ResolveRelativePath(name, m_sTablePath);
    CPlatformAudio* audio = CSoundDevice::Get();
    tAudioHandle handle = 0;
    std::string diskPath;
    if (audio && FindLooseSoundFile(path, diskPath)) {
        handle = audio->LoadSampleFile(diskPath, kSampleVoices);
        if (handle) {
            log.LogLevel(3, "Created Sound Sample from generic file: %s", path.c_str());
        }
    }
    std::vector<uint8_t> bytes;
    const tSoundEnvironment& environment = SoundEnvironment();
    // The grouped fallback reads the whole file into memory and runs only when no loose file
    // loaded.
    if (!handle && audio && environment.readGroupedFile && environment.readGroupedFile(path, bytes)) {
        handle = audio->LoadSampleMemory(bytes.data(), bytes.size(), kSampleVoices);
        if (handle) {
            log.LogLevel(3, "Created Sound Sample from grouped file: %s", path.c_str());
        }
    }
    if (!handle) {
        log.LogLevel(1, "Failed to load Sound Sample from file: %s", path.c_str());
        return nullptr;
    }
    std::unique_ptr<CSoundSample>& slot = m_samples[name];
    slot.reset(new CSoundSample(handle, name));
    return slot.get();
}

// Never returns null: an empty or unknown name gives a playback with no event, and only the
// unknown name is logged.
tSoundPlaybackPtr CMusicManager::PlaySoundByName(const std::string& eventName)
{
    if (eventName.empty()) {
        return std::make_shared<CSoundEventPlayback>(nullptr);
    }
    const auto found = m_events.find(eventName);
    if (found == m_events.end()) {
        CDebugLog::Instance().LogLevel(1, "CMusicManager::PlaySoundByName: Failed to find event by name \"%s\"",
                                       eventName.c_str());
        return std::make_shared<CSoundEventPlayback>(nullptr);
    }
    return found->second.CreatePlayback();
}

void CMusicManager::PlaySoundEvents(const std::vector<std::string>& eventNames)
{
    for (const std::string& name : eventNames) {
        // The returned playbacks are dropped here.
        PlaySoundByName(name);
    }
}

void CMusicManager::PrecacheAllSoundEvents(const std::string& category)
{
    CDebugLog::Instance().LogLevel(2, "CMusicManager::PrecacheAllSoundEvents(%s) started.", category.c_str());
    for (auto& entry : m_events) {
        // An empty category precaches every event.
        if (category.empty() || entry.second.GetCategory() == category) {
            entry.second.Precache();
        }
    }
    CDebugLog::Instance().LogLevel(2, "CMusicManager::PrecacheAllSoundEvents(%s) finished.", category.c_str());
}

CSoundChannel CMusicManager::CreateSoundStream(const std::string& name, int volume, int pan, float pitch, bool loop,
                                               bool play)
{
    if (name.empty()) {
        return CSoundChannel();
    }
    CDebugLog& log = CDebugLog::Instance();
    CPlatformAudio* audio = CSoundDevice::Get();
    const std::string path = ResolveRelativePath(name, m_sTablePath);
    // A nonzero pitch needs a decoding stream wrapped in a tempo stream; otherwise the stream is
    // opened with AUTOFREE and used directly.
    const bool tempo = std::fabs(pitch) > kFloatEpsilon;
    const uint32_t flags = (loop ? AUDIOSTREAM_LOOP : 0u) | (tempo ? AUDIOSTREAM_DECODE : AUDIOSTREAM_AUTOFREE);

    tAudioHandle stream = OpenStream(audio, path, flags, "Sound");
    if (!stream) {
        log.LogLevel(1, "Failed to load Sound Stream from file: %s", path.c_str());
        return CSoundChannel();
    }
    if (tempo) {
        const tAudioHandle tempoStream = audio->CreateTempoStream(stream, AUDIOSTREAM_AUTOFREE);
        if (!tempoStream) {
            log.LogLevel(1, "Failed to attach tempo effect to Sound Stream from file: %s", path.c_str());
            // The decoding stream was opened without AUTOFREE, so it is freed here by hand.
            audio->FreeStream(stream);
            return CSoundChannel();
        }
        stream = tempoStream;
        audio->SetAttribute(stream, AUDIOATTR_PITCH, pitch);
    }
    const CSoundChannel channel(stream);
    const tSoundOptions options = SoundOptions();
    // For example, option volume 80 and volume 50 give 80 × 50 × 0.01 = 40.
    channel.SetVolume(options.IsSilenced() ? 0.0f : options.iSoundVolume * volume * 0.01f);
    // A pan of 0 leaves the channel's pan untouched.
    if (pan != 0) {
        channel.SetPan(pan);
    }
    if (play) {
        channel.Play(false);
    }
    return channel;
}

bool CMusicManager::CreateMusicStream(const std::string& name, int switchType)
{
    CDebugLog& log = CDebugLog::Instance();
    // An empty name counts as success, with nothing changed.
    if (name.empty()) {
        log.LogLevel(2, "Warning! Tried to create Music Stream using empty filename. Skipping.");
        return true;
    }
    CPlatformAudio* audio = CSoundDevice::Get();
    const std::string path = SoundProgramFolder() + "\\Music\\" + name;
    const tAudioHandle stream = OpenStream(audio, path, AUDIOSTREAM_LOOP, "Music");
    if (!stream) {
        log.LogLevel(2, "Failed to create music stream by file %s", path.c_str());
        return false;
    }
    // The stream starts silent; its slot volume reaches the device later through StepFade or
    // UpdateMusicVolume.
    audio->SetAttribute(stream, AUDIOATTR_VOLUME, 0.0f);

    // A transition already in progress is cut short: the outgoing track is freed and the incoming
    // one becomes slot 0, so at most two streams are kept.
    if (m_slots[1].stream) {
        FreeSlotStream(m_slots[0]);
        m_slots[0] = m_slots[1];
        m_slots[1].stream = 0;
    }
    // The new track goes into slot 1 when something is playing, otherwise into slot 0.
    const int incoming = m_slots[0].stream ? 1 : 0;
    const float level = MusicLevel();
    tMusicSlot& slot = m_slots[incoming];
    switch (switchType) {
    case MUSICSWITCH_INSTANT:
        FreeSlotStream(m_slots[0]);
        // Heard from the next tick's fade step, like every slot.
        m_slots[0] = {stream, level, level, 0.0f, false, false};
        CSoundChannel(stream).Play(true);
        break;
    // Through silence: the new track waits in slot 1, not yet playing, while slot 0 fades out and
    // is freed. Update then promotes it, starts it and fades it in at kFadeStep per tick. With
    // nothing playing, it starts at once in slot 0.
    case MUSICSWITCH_THROUGHSILENCE:
        slot = {stream, 0.0f, level, kFadeStep, false, true};
        if (incoming == 0) {
            CSoundChannel(stream).Play(true);
        } else {
            m_slots[0].fTarget = 0.0f;
            m_slots[0].fStep = -kFadeStep;
            m_slots[0].bFreeWhenSilent = true;
        }
        break;
    // Crossfade and any unknown type: the new track plays at once and fades in while slot 0 fades
    // out and is freed.
    default:
        slot = {stream, 0.0f, level, kFadeStep, false, false};
        CSoundChannel(stream).Play(true);
        if (incoming == 1) {
            m_slots[0].fTarget = 0.0f;
            m_slots[0].fStep = -kFadeStep;
            m_slots[0].bFreeWhenSilent = true;
        }
        break;
    }
    return true;
}

void CMusicManager::StopMusic(int stopType)
{
    // Instant frees both slots; a fade-out drops the incoming track and fades slot 0 to silence,
    // freeing it when it gets there.
    if (stopType == MUSICSTOP_INSTANT) {
        FreeSlotStream(m_slots[0]);
        FreeSlotStream(m_slots[1]);
        ResetSlot(m_slots[0]);
        ResetSlot(m_slots[1]);
        return;
    }
    FreeSlotStream(m_slots[1]);
    ResetSlot(m_slots[1]);
    if (m_slots[0].stream) {
        m_slots[0].fTarget = 0.0f;
        m_slots[0].fStep = -kFadeStep;
        m_slots[0].bFreeWhenSilent = true;
    }
}

void CMusicManager::FreeSlotStream(tMusicSlot& slot)
{
    // The handle is cleared even without a device, so the slot reads as empty either way.
    if (slot.stream) {
        if (CPlatformAudio* audio = CSoundDevice::Get()) {
            audio->FreeStream(slot.stream);
        }
        slot.stream = 0;
    }
}

void CMusicManager::SetSlotAttribute(const tMusicSlot& slot, float volume)
{
    if (CPlatformAudio* audio = CSoundDevice::Get()) {
        // For example, a slot volume of 75 is sent as 0.75.
        audio->SetAttribute(slot.stream, AUDIOATTR_VOLUME, volume * 0.01f);
    }
}

void CMusicManager::StepFade(tMusicSlot& slot)
{
    // When the remaining distance is smaller than one step, the volume snaps to the target and the
    // fade ends. For example, volume 1.0, target 0 and step -1.5 snap to 0 and, with
    // bFreeWhenSilent, free the stream. A zero step never moves the volume.
    if (std::fabs(slot.fStep) > std::fabs(slot.fVolume - slot.fTarget)) {
        slot.fVolume = slot.fTarget;
        slot.fStep = 0.0f;
        if (slot.bFreeWhenSilent) {
            FreeSlotStream(slot);
        }
    } else {
        slot.fVolume += slot.fStep;
    }
    if (slot.stream) {
        // Silenced options mute the stream without stopping the fade, which keeps advancing
        // fVolume.
        SetSlotAttribute(slot, SoundOptions().IsSilenced() ? 0.0f : slot.fVolume);
    }
}

void CMusicManager::Update()
{
    for (auto& entry : m_events) {
        entry.second.UpdatePlaybacks();
    }
    // Fades run only while slot 0 has a stream.
    if (m_slots[0].stream) {
        StepFade(m_slots[0]);
        // Slot 0 faded out and was freed: slot 1 is promoted, started if it was waiting for
        // silence, and given its first fade step this tick.
        if (!m_slots[0].stream) {
            m_slots[0] = m_slots[1];
            m_slots[1].stream = 0;
            if (m_slots[0].stream && m_slots[0].bPlayWhenPromoted) {
                CSoundChannel(m_slots[0].stream).Play(true);
            }
            StepFade(m_slots[0]);
        } else if (!m_slots[1].bPlayWhenPromoted) {
            StepFade(m_slots[1]);
        }
    }
    std::vector<tSoundMessage> messages;
    const tSoundEnvironment& environment = SoundEnvironment();
    // Messages come from the environment's hook when it exists and are acted on after the fades.
    if (environment.currentMessages) {
        environment.currentMessages(messages);
    }
    HandleMusicMessages(messages);
}

void CMusicManager::HandleMusicMessages(const std::vector<tSoundMessage>& messages)
{
    // Messages with other ids are ignored.
    for (const tSoundMessage& message : messages) {
        if (message.iId == kMessageMusicStart) {
            HandleMusicStart(message.sArgument);
        } else if (message.iId == kMessageMusicStop) {
            HandleMusicStop(message.sArgument);
        }
    }
}

void CMusicManager::HandleMusicStart(const std::string& argument)
{
    CDebugLog& log = CDebugLog::Instance();
    std::vector<std::string> parts;
    // Expects "path, type" split at commas or semicolons; only exactly two parts are accepted.
    SplitString(argument, ",;", parts, false);
    if (parts.size() != 2) {
        log.LogLevel(2, "MusicStart message takes two arguments only: path and switch type. Got %i. (%s)",
                     static_cast<int>(parts.size()), argument.c_str());
        return;
    }
    std::string path = parts[0];
    // Text between the first and last quote character is kept, so 'Theme.ogg' becomes Theme.ogg.
    // With a single quote character, first equals last and the path stays as it is.
    const size_t first = path.find_first_of("\"'");
    const size_t last = path.find_last_of("\"'");
    if (first != std::string::npos && last != first) {
        path = path.substr(first + 1, last - first - 1);
    }
    const int type = ParseSwitchType(parts[1], -1);
    if (type < 0) {
        log.LogLevel(2, "Unknown MusicStart message argument \"%s\". You can use Instant, ThroughSilence or "
                        "CrossFade only.", parts[1].c_str());
        return;
    }
    CreateMusicStream(path, type);
}

void CMusicManager::HandleMusicStop(const std::string& argument)
{
    // An empty argument stops the music at once.
    if (argument.empty()) {
        StopMusic(MUSICSTOP_INSTANT);
        return;
    }
    const int type = ParseStopType(argument, -1);
    if (type != MUSICSTOP_INSTANT && type != MUSICSTOP_FADEOUT) {
        CDebugLog::Instance().LogLevel(2, "Unknown MusicStop message argument \"%s\". You can use Instant or "
                                          "FadeOut only.", argument.c_str());
        return;
    }
    StopMusic(type);
}
