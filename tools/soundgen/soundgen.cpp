// soundgen: writes the demo's generated sounds, so the demo ships no sound
// made elsewhere.
//
//   soundgen <click|chime|music|meadow|night|tavern|track|bird1|bird2|waves|hum|firework1|firework2|step_*|heartbeat|ghostdown|magic_*|error|story_in|story_out|voice|wild_boar_*|bird_*|snake_*|crocodile_run|hero_fishing_*|hero_chop_end|garbage_can|plus_hero_energy> <out.wav|out.ogg>
//
// The extension picks the format: ".wav" 16-bit PCM, ".ogg" Ogg Vorbis. The
// same kind always gives the same samples. "music" (the intro's), "meadow",
// "night" and "tavern" are seamless loops: notes that ring past a loop's end
// are mixed back into its start. "track" is the intro
// video's sound track: a soft tick at each of the picture's flashes, as long
// as the clip (write it as .wav: its ticks must start on the exact sample).
// "bird1" and "bird2" are calls, "waves" (surf) and "hum" seamless loops.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/videogen/IntroTimeline.h"

namespace {

constexpr int    kRate = 44100;
constexpr double kPi   = 3.14159265358979323846;

// Interleaved float frames that wrap: a write past the end lands at the
// start, which is what a looping piece hears.
struct tBuffer
{
    int                iChannels = 1;
    int64_t            iFrames   = 0;
    bool               bWrap     = false;
    std::vector<float> samples;

    tBuffer(int channels, double seconds, bool wrap)
        : iChannels(channels), iFrames(static_cast<int64_t>(seconds * kRate)), bWrap(wrap),
          samples(static_cast<size_t>(iFrames * channels), 0.0f)
    {
    }

    void Add(int64_t frame, int channel, double value)
    {
        if (bWrap) {
            frame %= iFrames;
        } else if (frame >= iFrames) {
            return;
        }
        samples[static_cast<size_t>(frame * iChannels + channel)] += static_cast<float>(value);
    }

    // Scales the whole buffer so its loudest sample is `peak`.
    void Normalise(double peak)
    {
        float loudest = 0.0f;
        for (const float s : samples) {
            loudest = std::max(loudest, std::fabs(s));
        }
        if (loudest > 0.0f) {
            const float gain = static_cast<float>(peak / loudest);
            for (float& s : samples) {
                s *= gain;
            }
        }
    }
};

double NoteFrequency(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// A triangle wave: odd harmonics falling with their square, soft in the bass.
double Triangle(double phase)
{
    const double t = phase / (2.0 * kPi) - std::floor(phase / (2.0 * kPi));
    return t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
}

// Linear attack, exponential decay while held, then a linear release; zero
// at both ends, so no note starts or stops with a click.
double Envelope(double t, double attack, double decay, double held, double release)
{
    if (t < 0.0) {
        return 0.0;
    }
    if (t < attack) {
        return t / attack;
    }
    const double sustained = std::exp(-(std::min(t, held) - attack) / decay);
    if (t <= held) {
        return sustained;
    }
    return t < held + release ? sustained * (1.0 - (t - held) / release) : 0.0;
}

// A short tick for buttons: a 2.4 kHz blip over a little decaying noise.
tBuffer MakeClick()
{
    tBuffer  out(1, 0.06, false);
    uint32_t noise = 22222;
    for (int64_t i = 0; i < out.iFrames; ++i) {
        const double t   = static_cast<double>(i) / kRate;
        const double env = Envelope(t, 0.001, 0.008, 0.05, 0.009);
        noise            = noise * 1664525u + 1013904223u;
        const double n   = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        out.Add(i, 0, env * (0.7 * std::sin(2.0 * kPi * 2400.0 * t) + 0.2 * n));
    }
    out.Normalise(0.5);
    return out;
}

// Two bell strokes a fifth apart; each stroke has a few bell-like partials
// that die away faster the higher they are.
tBuffer MakeChime()
{
    tBuffer out(1, 1.6, false);
    const struct { double start, frequency; } strokes[] = {{0.0, NoteFrequency(76)}, {0.14, NoteFrequency(83)}};
    const struct { double ratio, level, decay; } partials[] = {
        {1.0, 1.0, 0.45}, {2.0, 0.35, 0.25}, {2.76, 0.18, 0.16}, {5.4, 0.06, 0.08}};
    for (const auto& stroke : strokes) {
        const int64_t first = static_cast<int64_t>(stroke.start * kRate);
        for (int64_t i = first; i < out.iFrames; ++i) {
            const double t = static_cast<double>(i - first) / kRate;
            double       v = 0.0;
            for (const auto& p : partials) {
                v += p.level * Envelope(t, 0.004, p.decay, 1.4, 0.05) *
                     std::sin(2.0 * kPi * stroke.frequency * p.ratio * t);
            }
            out.Add(i, 0, v);
        }
    }
    out.Normalise(0.5);
    return out;
}

// Movie mode's entry and exit: a soft sweep up, or down, over half a second.
tBuffer MakeSweep(bool up)
{
    tBuffer out(1, 0.5, false);
    double  phase = 0.0;
    for (int64_t i = 0; i < out.iFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double k = t / 0.5;
        const double f = up ? 300.0 + 500.0 * k : 800.0 - 500.0 * k;
        phase += 2.0 * kPi * f / kRate;
        out.Add(i, 0, Envelope(t, 0.05, 0.2, 0.45, 0.05) * std::sin(phase));
    }
    out.Normalise(0.35);
    return out;
}

// A spoken line stands in as a murmur: syllables of a voiced hum with a
// moving formant, about a second and a half.
tBuffer MakeVoice()
{
    tBuffer      out(1, 1.5, false);
    const double syllables[] = {0.0, 0.22, 0.40, 0.66, 0.85, 1.10};
    double       phase       = 0.0;
    for (int64_t i = 0; i < out.iFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double       env = 0.0;
        for (const double start : syllables) {
            if (t >= start) {
                env = std::max(env, Envelope(t - start, 0.02, 0.08, 0.16, 0.04));
            }
        }
        const double f = 140.0 + 25.0 * std::sin(2.0 * kPi * 1.3 * t);
        phase += 2.0 * kPi * f / kRate;
        const double formant = 1.0 + 0.5 * std::sin(2.0 * kPi * 3.1 * t);
        out.Add(i, 0, env * (std::sin(phase) + 0.4 * formant * std::sin(3.0 * phase) + 0.2 * std::sin(5.0 * phase)));
    }
    out.Normalise(0.5);
    return out;
}

// The intro video's sound track. Each flash of the picture gets a tick: a
// short pluck on C6 and its octave, starting in a millisecond so its onset is
// the flash's moment, gone in a tenth of a second. In the key of the intro
// music and well below it, so it sits on the music rather than over it.
tBuffer MakeVideoTrack()
{
    tBuffer out(1, IntroTimeline::kSeconds, false);
    const double f = NoteFrequency(84);
    for (const int frame : IntroTimeline::kFlashFrames) {
        const int64_t first = static_cast<int64_t>(std::llround(IntroTimeline::FrameSeconds(frame) * kRate));
        for (int64_t i = 0; i < static_cast<int64_t>(0.12 * kRate); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double v = Envelope(t, 0.001, 0.025, 0.1, 0.02) *
                             (std::sin(2.0 * kPi * f * t) + 0.3 * std::sin(4.0 * kPi * f * t));
            out.Add(first + i, 0, v);
        }
    }
    out.Normalise(0.2);
    return out;
}

// ---- the game scene's ambience ----

// A bird's call: `chirps` quick rising-then-falling whistles around `pitch`
// Hz, each with a little warble.
tBuffer MakeBird(double pitch, int chirps, double gap)
{
    tBuffer out(1, chirps * gap + 0.2, false);
    for (int c = 0; c < chirps; ++c) {
        const int64_t first = static_cast<int64_t>(c * gap * kRate);
        double        phase = 0.0;
        for (int64_t i = 0; i < static_cast<int64_t>(0.11 * kRate); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double f = pitch * (1.0 + 0.35 * std::sin(kPi * t / 0.11)) * (1.0 + 0.03 * std::sin(2.0 * kPi * 60.0 * t));
            phase += 2.0 * kPi * f / kRate;
            out.Add(first + i, 0, Envelope(t, 0.01, 0.06, 0.09, 0.02) * std::sin(phase));
        }
    }
    out.Normalise(0.4);
    return out;
}

// A firework: a short whistle falling in pitch, then a crackling burst of
// noise; `seed` and `pitch` make the two kinds differ.
tBuffer MakeFirework(double pitch, uint32_t seed)
{
    tBuffer out(1, 1.4, false);
    double  phase = 0.0;
    for (int64_t i = 0; i < static_cast<int64_t>(0.45 * kRate); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2.0 * kPi * pitch * (1.0 - 0.4 * t) / kRate;
        out.Add(i, 0, 0.25 * Envelope(t, 0.02, 0.3, 0.4, 0.05) * std::sin(phase));
    }
    const int64_t bang  = static_cast<int64_t>(0.45 * kRate);
    uint32_t      noise = seed;
    double        low   = 0.0;
    for (int64_t i = 0; bang + i < out.iFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        noise          = noise * 1664525u + 1013904223u;
        const double n = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        low += 0.3 * (n - low);
        // Crackles: the noise gated on and off a few hundred times a second.
        const double crackle = (noise >> 28) < 5 ? 1.0 : 0.35;
        out.Add(bang + i, 0, low * crackle * std::exp(-4.0 * t));
    }
    out.Normalise(0.5);
    return out;
}

// Surf: noise, low-passed, swelling and ebbing three times in a seamless
// eight-second stereo loop, the two sides a little apart.
tBuffer MakeWaves()
{
    tBuffer  out(2, 8.0, true);
    uint32_t noise = 4242;
    double   low[2] = {0.0, 0.0};
    // Two passes over the loop, so the filter's state is settled where the
    // loop starts again.
    for (int pass = 0; pass < 2; ++pass) {
        for (int64_t i = 0; i < out.iFrames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            for (int channel = 0; channel < 2; ++channel) {
                noise               = noise * 1664525u + 1013904223u;
                const double n      = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
                low[channel]       += 0.05 * (n - low[channel]);
                const double swell  = 0.5 - 0.5 * std::cos(2.0 * kPi * (3.0 * t / 8.0 + 0.1 * channel));
                if (pass == 1) {
                    out.Add(i, channel, low[channel] * (0.15 + swell * swell));
                }
            }
        }
    }
    out.Normalise(0.5);
    return out;
}

// A low, uneasy hum: two close tones beating, with a slow breath, a
// seamless four-second loop.
tBuffer MakeHum()
{
    tBuffer out(1, 4.0, true);
    for (int64_t i = 0; i < out.iFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double breath = 0.7 + 0.3 * std::sin(2.0 * kPi * t / 4.0);
        out.Add(i, 0, breath * (std::sin(2.0 * kPi * 110.0 * t) + std::sin(2.0 * kPi * 110.5 * t) +
                                0.3 * std::sin(2.0 * kPi * 165.0 * t)));
    }
    out.Normalise(0.4);
    return out;
}

// A footstep: a short burst of noise, low-passed by `smooth` (small: dull
// grass and mud, larger: crisp sand and forest floor), with a wet ring on
// water.
tBuffer MakeStep(double smooth, double length, uint32_t seed, double ring)
{
    tBuffer  out(1, length, false);
    uint32_t noise = seed;
    double   low   = 0.0;
    for (int64_t i = 0; i < out.iFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        noise          = noise * 1664525u + 1013904223u;
        const double n = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        low += smooth * (n - low);
        const double decay = std::exp(-t * 40.0);
        out.Add(i, 0, decay * (low + ring * std::sin(2.0 * kPi * 520.0 * t)));
    }
    out.Normalise(0.5);
    return out;
}

// Two heavy beats of a frightened heart.
tBuffer MakeHeartbeat()
{
    tBuffer out(1, 0.7, false);
    for (int64_t i = 0; i < out.iFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double       v = 0.0;
        for (const double beat : {0.0, 0.28}) {
            if (t >= beat) {
                const double u = t - beat;
                v += std::exp(-u * 18.0) * std::sin(2.0 * kPi * 55.0 * u);
            }
        }
        out.Add(i, 0, v);
    }
    out.Normalise(0.6);
    return out;
}

// A falling sigh: the ghost forest closing in.
tBuffer MakeGhostDown()
{
    tBuffer out(1, 1.2, false);
    for (int64_t i = 0; i < out.iFrames; ++i) {
        const double t     = static_cast<double>(i) / kRate;
        const double pitch = 440.0 * std::exp(-t * 1.2);
        out.Add(i, 0, std::exp(-t * 2.0) * std::sin(2.0 * kPi * pitch * t));
    }
    out.Normalise(0.4);
    return out;
}

// A tone gliding from one pitch to another with a tremolo, dying away: the
// magics' start and end, and the refusal buzz.
tBuffer MakeGlide(double from, double to, double length, double tremolo, double level)
{
    tBuffer out(1, length, false);
    double  phase = 0.0;
    for (int64_t i = 0; i < out.iFrames; ++i) {
        const double t     = static_cast<double>(i) / kRate;
        const double pitch = from * std::pow(to / from, t / length);
        phase += 2.0 * kPi * pitch / kRate;
        const double swell = 1.0 - 0.5 * tremolo * (1.0 - std::cos(2.0 * kPi * 9.0 * t));
        const double env   = std::min(1.0, t / 0.02) * std::exp(-t * 3.0 / length);
        out.Add(i, 0, env * swell * (std::sin(phase) + 0.3 * std::sin(2.0 * phase)));
    }
    out.Normalise(level);
    return out;
}

// A reel's ratchet: `clicks` short ticks a second for `length` seconds, each
// a little noise over a ring at `pitch` Hz, fading out towards the end.
tBuffer MakeRatchet(double clicks, double length, double pitch, uint32_t seed)
{
    tBuffer  out(1, length, false);
    uint32_t noise = seed;
    for (int64_t i = 0; i < out.iFrames; ++i) {
        const double t    = static_cast<double>(i) / kRate;
        const double tick = t * clicks - std::floor(t * clicks);   // 0 .. 1 within a click
        const double env  = std::exp(-tick * 40.0) * (1.0 - 0.6 * t / length) * std::min(1.0, t / 0.01);
        noise             = noise * 1664525u + 1013904223u;
        const double n    = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        out.Add(i, 0, env * (0.6 * n + std::sin(2.0 * kPi * pitch * t)));
    }
    out.Normalise(0.45);
    return out;
}

// Water struck: `plops` drops of a pitch falling from `from` to `to` Hz
// (the bubble), `gap` seconds apart, each with a burst of spray noise.
tBuffer MakePlop(double from, double to, int plops, double gap, double spray, uint32_t seed)
{
    const double drop = 0.25;
    tBuffer      out(1, gap * (plops - 1) + drop + 0.05, false);
    uint32_t     noise = seed;
    double       low   = 0.0;
    for (int p = 0; p < plops; ++p) {
        const int64_t start = static_cast<int64_t>(gap * p * kRate);
        double        phase = 0.0;
        for (int64_t i = 0; i < static_cast<int64_t>(drop * kRate); ++i) {
            const double t = static_cast<double>(i) / kRate;
            phase += 2.0 * kPi * (from * std::pow(to / from, t / drop)) / kRate;
            noise          = noise * 1664525u + 1013904223u;
            const double n = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
            low += 0.3 * (n - low);
            const double env = std::min(1.0, t / 0.003) * std::exp(-t * 18.0);
            out.Add(start + i, 0, env * (std::sin(phase) + spray * low * std::exp(-t * 30.0)));
        }
    }
    out.Normalise(0.55);
    return out;
}

struct tNote
{
    int    iNote;    // MIDI number; -1 rests
    double fBeats;
};

// Adds one note to both channels, placed by `pan` (-1 left .. 1 right).
template <typename Voice>
void AddNote(tBuffer& out, double start, double held, double release, double level, double pan, Voice voice)
{
    const int64_t first = static_cast<int64_t>(start * kRate);
    const int64_t count = static_cast<int64_t>((held + release) * kRate);
    const double  left  = level * std::cos((pan + 1.0) * kPi / 4.0);
    const double  right = level * std::sin((pan + 1.0) * kPi / 4.0);
    for (int64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double v = voice(t);
        out.Add(first + i, 0, left * v);
        out.Add(first + i, 1, right * v);
    }
}

// A looping piece of four bars: a pad of three-note chords (a slightly
// detuned pair per note, left and right), a bass of two notes a bar and a
// tune. The loop's length is the four bars exactly; what rings past it is
// mixed back into its start, so it loops without a seam.
struct tPiece
{
    double             fBeatsPerMinute;
    int                aChords[4][3];
    int                aBass[4][2];
    std::vector<tNote> tune;
    double             fPadLevel;    // per voice
    double             fBassLevel;
    double             fTuneLevel;
    double             fTuneDecay;   // seconds; shorter is more plucked
    double             fTuneOctave;  // level of the tune's octave partial
    double             fPeak;        // the loudest sample after normalising
};

tBuffer MakePiece(const tPiece& piece)
{
    const double beat = 60.0 / piece.fBeatsPerMinute;
    tBuffer      out(2, 16 * beat, true);

    for (int bar = 0; bar < 4; ++bar) {
        const double start = bar * 4 * beat;
        for (const int note : piece.aChords[bar]) {
            const double f = NoteFrequency(note);
            AddNote(out, start, 4 * beat, 0.8, piece.fPadLevel, -0.3, [f, beat](double t) {
                return Envelope(t, 0.5, 6.0, 4 * beat, 0.8) * std::sin(2.0 * kPi * f * t);
            });
            AddNote(out, start, 4 * beat, 0.8, piece.fPadLevel, 0.3, [f, beat](double t) {
                return Envelope(t, 0.5, 6.0, 4 * beat, 0.8) * std::sin(2.0 * kPi * (f + 0.6) * t);
            });
        }
        for (int half = 0; half < 2; ++half) {
            const double f = NoteFrequency(piece.aBass[bar][half]);
            AddNote(out, start + half * 2 * beat, 2 * beat - 0.1, 0.1, piece.fBassLevel, 0.0, [f, beat](double t) {
                return Envelope(t, 0.01, 0.9, 2 * beat - 0.1, 0.1) * Triangle(2.0 * kPi * f * t);
            });
        }
    }

    const double octave = piece.fTuneOctave, decay = piece.fTuneDecay;
    double       at     = 0.0;
    for (const tNote& note : piece.tune) {
        if (note.iNote >= 0) {
            const double f    = NoteFrequency(note.iNote);
            const double held = note.fBeats * beat;
            AddNote(out, at, held, 0.25, piece.fTuneLevel, 0.2, [f, held, octave, decay](double t) {
                const double phase = 2.0 * kPi * f * t;
                return Envelope(t, 0.015, decay, held, 0.25) *
                       ((1.0 - octave) * std::sin(phase) + octave * std::sin(2.0 * phase));
            });
        }
        at += note.fBeats * beat;
    }
    out.Normalise(piece.fPeak);
    return out;
}

// The intro's music: 96 beats a minute over C, A minor, F and G, a bass in
// roots and fifths and a pentatonic tune, about ten seconds.
tBuffer MakeMusic()
{
    return MakePiece({96.0,
                      {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}},
                      {{48, 55}, {45, 52}, {41, 48}, {43, 50}},
                      {{64, 1}, {67, 0.5}, {69, 0.5}, {67, 1}, {64, 0.5}, {62, 0.5},
                       {60, 1}, {64, 1},   {57, 1.5}, {-1, 0.5},
                       {60, 1}, {57, 0.5}, {60, 0.5}, {62, 1}, {65, 1},
                       {67, 1}, {62, 0.5}, {64, 0.5}, {62, 1.5}, {-1, 0.5}},
                      0.06, 0.28, 0.3, 0.7, 0.2, 0.6});
}

// A bright morning in G major at 120: G, E minor, C, D, a quick plucked
// tune running up and down the scale, eight seconds.
tBuffer MakeMeadow()
{
    return MakePiece({120.0,
                      {{67, 71, 74}, {64, 67, 71}, {60, 64, 67}, {62, 66, 69}},
                      {{43, 50}, {40, 47}, {36, 43}, {38, 45}},
                      {{74, 0.5}, {76, 0.5}, {79, 1}, {76, 0.5}, {74, 0.5}, {71, 1},
                       {71, 0.5}, {72, 0.5}, {76, 1}, {72, 0.5}, {71, 0.5}, {67, 1},
                       {72, 0.5}, {71, 0.5}, {69, 0.5}, {67, 0.5}, {64, 1}, {67, 1},
                       {66, 0.5}, {67, 0.5}, {69, 1}, {74, 1}, {-1, 1}},
                      0.05, 0.3, 0.32, 0.35, 0.35, 0.6});
}

// Night in D minor at 72: D minor, B flat, G minor, A, long pad chords and a
// slow, soft tune, about thirteen seconds.
tBuffer MakeNight()
{
    return MakePiece({72.0,
                      {{62, 65, 69}, {58, 62, 65}, {55, 58, 62}, {57, 61, 64}},
                      {{38, 45}, {34, 41}, {31, 38}, {33, 40}},
                      {{69, 2}, {70, 1}, {69, 1},
                       {65, 3}, {-1, 1},
                       {67, 1.5}, {65, 0.5}, {62, 2},
                       {64, 1}, {61, 1}, {57, 2}},
                      0.08, 0.22, 0.22, 1.6, 0.05, 0.5});
}

// A tavern tune in F major at 138: F, D minor, B flat, C, a dancing tune of
// short notes, about seven seconds.
tBuffer MakeTavern()
{
    return MakePiece({138.0,
                      {{65, 69, 72}, {62, 65, 69}, {58, 62, 65}, {60, 64, 67}},
                      {{41, 48}, {38, 45}, {34, 41}, {36, 43}},
                      {{72, 0.5}, {69, 0.5}, {72, 0.5}, {77, 0.5}, {76, 0.5}, {74, 0.5}, {72, 1},
                       {74, 0.5}, {72, 0.5}, {69, 0.5}, {65, 0.5}, {69, 1}, {-1, 1},
                       {70, 0.5}, {74, 0.5}, {77, 0.5}, {74, 0.5}, {70, 0.5}, {67, 0.5}, {70, 1},
                       {72, 0.5}, {67, 0.5}, {64, 0.5}, {67, 0.5}, {65, 1.5}, {-1, 0.5}},
                      0.045, 0.3, 0.3, 0.25, 0.4, 0.6});
}

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Writes beside the target and renames, so a failed run leaves no half file.
bool Write(const tBuffer& sound, const std::string& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels   = sound.iChannels;
    if (EndsWith(path, ".wav")) {
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    } else if (EndsWith(path, ".ogg")) {
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    } else {
        std::fprintf(stderr, "soundgen: %s: the name must end in .wav or .ogg\n", path.c_str());
        return false;
    }
    const std::string temporary = path + ".part";
    SNDFILE*          file      = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "soundgen: %s: %s\n", temporary.c_str(), sf_strerror(nullptr));
        return false;
    }
    if (info.format & SF_FORMAT_VORBIS) {
        double quality = 0.5;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    }
    const sf_count_t written = sf_writef_float(file, sound.samples.data(), sound.iFrames);
    const int        closed  = sf_close(file);
    if (written != sound.iFrames || closed != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: soundgen <click|chime|music|meadow|night|tavern|track|bird1|bird2|waves|hum|firework1|firework2|step_*|heartbeat|ghostdown|magic_*|error|story_in|story_out|voice|wild_boar_*|bird_*|snake_*|crocodile_run|hero_fishing_*|hero_chop_end|garbage_can|plus_hero_energy> <out.wav|out.ogg>\n");
        return 2;
    }
    const std::string kind = argv[1];
    if (kind == "click") {
        return Write(MakeClick(), argv[2]) ? 0 : 1;
    }
    if (kind == "chime") {
        return Write(MakeChime(), argv[2]) ? 0 : 1;
    }
    if (kind == "music") {
        return Write(MakeMusic(), argv[2]) ? 0 : 1;
    }
    if (kind == "track") {
        return Write(MakeVideoTrack(), argv[2]) ? 0 : 1;
    }
    if (kind == "meadow") {
        return Write(MakeMeadow(), argv[2]) ? 0 : 1;
    }
    if (kind == "night") {
        return Write(MakeNight(), argv[2]) ? 0 : 1;
    }
    if (kind == "tavern") {
        return Write(MakeTavern(), argv[2]) ? 0 : 1;
    }
    if (kind == "bird1") {
        return Write(MakeBird(2600.0, 3, 0.16), argv[2]) ? 0 : 1;
    }
    if (kind == "bird2") {
        return Write(MakeBird(3400.0, 2, 0.22), argv[2]) ? 0 : 1;
    }
    if (kind == "waves") {
        return Write(MakeWaves(), argv[2]) ? 0 : 1;
    }
    if (kind == "hum") {
        return Write(MakeHum(), argv[2]) ? 0 : 1;
    }
    if (kind == "firework1") {
        return Write(MakeFirework(1800.0, 777), argv[2]) ? 0 : 1;
    }
    if (kind == "firework2") {
        return Write(MakeFirework(1300.0, 4711), argv[2]) ? 0 : 1;
    }
    // Noises: footsteps by the ground; the animals' rustles (a snake's hiss,
    // a quail's flutter, a crocodile's splashing run); the hero's work (a
    // spade's scrape, soil patted down); the bag's trash can (a lid's clank).
    const struct
    {
        const char* name;
        double      smooth, length, ring;
        uint32_t    seed;
    } noises[] = {
        {"step_grass", 0.08, 0.12, 0.0, 11}, {"step_mud", 0.04, 0.16, 0.0, 12}, {"step_sand", 0.5, 0.10, 0.0, 13},
        {"step_water", 0.1, 0.25, 0.4, 14},  {"step_forest", 0.3, 0.14, 0.0, 15},
        {"snake_move", 0.9, 0.45, 0.0, 21},  {"bird_run", 0.6, 0.18, 0.0, 22},   {"crocodile_run", 0.1, 0.35, 0.5, 23},
        {"hero_dig", 0.2, 0.3, 0.0, 31},     {"hero_plant", 0.7, 0.2, 0.0, 32},   {"garbage_can", 0.6, 0.3, 0.35, 33},
    };
    for (const auto& noise : noises) {
        if (kind == noise.name) {
            return Write(MakeStep(noise.smooth, noise.length, noise.seed, noise.ring), argv[2]) ? 0 : 1;
        }
    }
    // Glides: the magics' sounds and the error; the animals' cries (a boar's
    // trotting grunts and death squeal, a quail's and a snake's last cry);
    // an item taken, the hero hurt, the windows' short click, the hero fed.
    const struct
    {
        const char* name;
        double      from, to, length, tremolo, level;
    } glides[] = {
        {"magic_clear", 660.0, 1320.0, 0.9, 0.2, 0.45}, {"magic_fast", 330.0, 1760.0, 0.5, 0.0, 0.45},
        {"magic_protect", 220.0, 330.0, 1.1, 0.6, 0.5}, {"magic_world", 880.0, 220.0, 1.3, 0.8, 0.45},
        {"magic_over", 990.0, 495.0, 0.7, 0.3, 0.4},    {"error", 140.0, 120.0, 0.25, 1.0, 0.5},
        {"wild_boar_run", 110.0, 90.0, 0.3, 1.0, 0.45}, {"wild_boar_death", 700.0, 180.0, 0.8, 0.7, 0.5},
        {"bird_death", 1800.0, 700.0, 0.35, 0.4, 0.4},  {"snake_death", 500.0, 120.0, 0.7, 0.9, 0.4},
        {"object_take", 520.0, 980.0, 0.15, 0.0, 0.4},  {"hero_hurt", 320.0, 160.0, 0.3, 0.5, 0.5},
        {"panel_click", 1400.0, 1100.0, 0.05, 0.0, 0.35}, {"plus_hero_energy", 392.0, 784.0, 0.4, 0.3, 0.4},
    };
    for (const auto& glide : glides) {
        if (kind == glide.name) {
            return Write(MakeGlide(glide.from, glide.to, glide.length, glide.tremolo, glide.level), argv[2]) ? 0 : 1;
        }
    }
    // Fishing: the cast's whirring reel, the float's splash, the bite (a
    // sharp double plunk the ear cannot miss), reeling in, the line lost
    // (a slack twang falling away) and the catch (the fish out of the
    // water, a glad rise); and a felled tree's crash.
    if (kind == "hero_fishing_reel") {
        return Write(MakeRatchet(38.0, 0.6, 3200.0, 41), argv[2]) ? 0 : 1;
    }
    if (kind == "hero_fishing_reel_out") {
        return Write(MakeRatchet(22.0, 0.45, 2400.0, 42), argv[2]) ? 0 : 1;
    }
    if (kind == "hero_fishing_bait_splash") {
        return Write(MakePlop(900.0, 300.0, 1, 0.0, 0.8, 43), argv[2]) ? 0 : 1;
    }
    if (kind == "hero_fishing_bite") {
        return Write(MakePlop(1400.0, 500.0, 2, 0.14, 1.2, 44), argv[2]) ? 0 : 1;
    }
    if (kind == "hero_fishing_fail") {
        return Write(MakeGlide(392.0, 98.0, 0.6, 0.3, 0.45), argv[2]) ? 0 : 1;
    }
    if (kind == "hero_fishing_catch") {
        return Write(MakeGlide(523.0, 1046.0, 0.45, 0.0, 0.45), argv[2]) ? 0 : 1;
    }
    if (kind == "hero_chop_end") {
        return Write(MakeStep(0.05, 0.7, 45, 0.0), argv[2]) ? 0 : 1;
    }
    if (kind == "story_in" || kind == "story_out") {
        return Write(MakeSweep(kind == "story_in"), argv[2]) ? 0 : 1;
    }
    if (kind == "voice") {
        return Write(MakeVoice(), argv[2]) ? 0 : 1;
    }
    if (kind == "heartbeat") {
        return Write(MakeHeartbeat(), argv[2]) ? 0 : 1;
    }
    if (kind == "ghostdown") {
        return Write(MakeGhostDown(), argv[2]) ? 0 : 1;
    }
    std::fprintf(stderr, "soundgen: unknown kind \"%s\" (click, chime, music, meadow, night, tavern, track, bird1, bird2, waves, hum, firework1, firework2, step_*, heartbeat, ghostdown, magic_*, error, story_in, story_out, voice, wild_boar_*, bird_*, snake_*, crocodile_run, hero_dig, hero_plant, object_take, hero_hurt, panel_click, hero_fishing_*, hero_chop_end, garbage_can or plus_hero_energy)\n", kind.c_str());
    return 2;
}
