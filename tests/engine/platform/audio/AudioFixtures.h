#pragma once
#include <string>

// Sound files for tests, written with libsndfile.
enum eToneFormat
{
    TONE_WAV,
    TONE_OGG,
};

// A sine tone of `frames` frames at `rate`; every channel carries the same
// tone at `amplitude` (0..1). False when the file cannot be written.
bool WriteToneFile(const std::string& path, eToneFormat format, int channels, int rate, int frames,
                   double frequency, double amplitude);
