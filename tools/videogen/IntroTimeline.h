#pragma once

// The intro clip's timeline, shared by videogen (the picture) and soundgen
// (its sound track), so each flash of the picture has its tick on the track
// at the same moment.
namespace IntroTimeline {

constexpr int kFramesPerSecond = 25;
constexpr int kFrames          = 75;   // 3 s; the track is exactly as long, so a loop stays in step
// The picture turns white on these frames and fades back over the next two;
// the track ticks at their start. Away from the clip's ends, so a loop's
// seam never hides one.
constexpr int kFlashFrames[]   = {12, 37, 62};

constexpr double FrameSeconds(int frame) { return static_cast<double>(frame) / kFramesPerSecond; }
constexpr double kSeconds = FrameSeconds(kFrames);

}  // namespace IntroTimeline
