#pragma once
#include <optional>
#include <string>
#include <vector>

// The sound table "\Sound\AllSounds.xml" as parsed values: the XML reader
// fills these records from the document, and the music manager applies the
// table's rules (layouts, wrong tags, duplicates, defaults, validation) to
// them. Values absent from the document keep the defaults below.

// The settings of one "Event" element, read from its sub-parameters.
struct tSoundEventRecord
{
    std::string sName;                 // the "Name" attribute
    std::string sFilesList;            // names separated by ";"
    int   iPlayMode               = 0;
    bool  bLoop                   = false;
    int   iSinglePlaybackIs       = 0;
    int   iPlaybackParametersAre  = 0;
    int   iApplyRandomizationMode = 0;
    int   iVolume                 = 100;
    int   iVolumeRandomization    = 0;
    int   iPan                    = 0;
    // The float keys override the integer ones when both are present.
    std::optional<int>   iPitch;
    std::optional<float> fPitch;
    std::optional<int>   iPitchRandomization;
    std::optional<float> fPitchRandomization;
    bool  bLimitPlayback          = false;
    int   iMaxPlaybacks           = 1;
    int   iSuppressMethod         = 0;
    int   iFadeIn                 = 0;
    int   iFadeOut                = 0;
};

// A child of a "Category" element; only the tag "Event" is an event.
struct tSoundTableEvent
{
    std::string       sTag;
    tSoundEventRecord record;
};

// A child of the root "SoundEvents"; only the tag "Category" is a category.
struct tSoundTableCategory
{
    std::string                   sTag;
    std::string                   sName;          // "Name"
    int                           iVolume = 100;  // "iVolume"
    float                         fPitch  = 0.0f; // "fPitch"
    std::vector<tSoundTableEvent> events;
};

// A child of the older root "AllSounds"; only the tag "Sound" is an event.
struct tSoundTableSound
{
    std::string                sTag;
    std::optional<std::string> sName;       // "Name"
    std::optional<std::string> sFileName;   // "FileName"
};

struct tSoundTableDoc
{
    std::string                      sRoot;        // the root element's tag
    std::vector<tSoundTableCategory> categories;   // root "SoundEvents"
    std::vector<tSoundTableSound>    sounds;       // root "AllSounds"
};
