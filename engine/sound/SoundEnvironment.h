#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/audio/CPlatformAudio.h"

struct tSoundTableDoc;

// The option values the sound classes read, each time they need them.
struct tSoundOptions
{
    int  iMusicVolume         = 100;   // 0..100
    int  iSoundVolume         = 100;   // 0..100
    bool bMute                = false;
    bool bInactive            = false; // the window is inactive or minimised (never saved)
    bool bEnableSoundPitching = false;

    bool IsSilenced() const { return bMute || bInactive; }
};

// One message of the current tick's list, as the music manager reads it.
struct tSoundMessage
{
    int         iId = 0;
    std::string sArgument;
};

constexpr int kMessageMusicStart = 19;
constexpr int kMessageMusicStop  = 20;

// What the sound classes need of the rest of the engine: options, files
// (loose, then the group file), the sound table and the message board. The
// application fills it at start-up; tests fill it with their own world.
// Data paths use "\" separators and are absolute below the program folder.
struct tSoundEnvironment
{
    // The program folder in the engine's path form, ending with "\";
    // empty means GetModuleDirectory().
    std::string sProgramFolder;
    std::function<tSoundOptions()> options;
    // True and the disk path when the data path exists as a loose file.
    std::function<bool(const std::string& dataPath, std::string& diskPath)> findLooseFile;
    // True and the member's bytes when the group file holds the path.
    std::function<bool(const std::string& dataPath, std::vector<uint8_t>& bytes)> readGroupedFile;
    // True and the archive's disk path with the member's offset and size.
    std::function<bool(const std::string& dataPath, tAudioFileRegion& region)> findGroupedRegion;
    // The parsed sound table of the path; false when it cannot be read.
    // Unset: the document on disk (LoadSoundTable).
    std::function<bool(const std::string& dataPath, tSoundTableDoc& doc)> readSoundTable;
    // Appends the messages of the current tick, in posting order.
    std::function<void(std::vector<tSoundMessage>& messages)> currentMessages;
};

// The process-wide environment. Unset members act as "nothing there":
// default options, no group file, no messages; loose files are found through
// the path layer (FileExists, GetDiskPath), the table read from disk.
tSoundEnvironment& SoundEnvironment();
tSoundOptions      SoundOptions();
std::string        SoundProgramFolder();
bool               FindLooseSoundFile(const std::string& dataPath, std::string& diskPath);

// The audio output every sound class plays through. Null before the music
// manager starts it and after it is destroyed; sound calls then fail quietly.
class CSoundDevice
{
public:
    static CPlatformAudio* Get();
    // Takes `audio` as the output (tests install a silent one before the
    // music manager starts).
    static void Install(std::unique_ptr<CPlatformAudio> audio);
    // Stops and frees the output and everything loaded into it.
    static void Release();
};
