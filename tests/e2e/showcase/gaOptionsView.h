#pragma once

// The options that the showcase's dialogs show through broker values: the
// music volume slider reads and writes "View\Settings\fMusicVolume"; the
// check box "SoundOn" is the opposite of the option bMute.
namespace gaOptionsView
{
extern const char* const kMusicVolumePath;
extern const char* const kSoundOnControl;

// Once after each game tick. Publishes the options' value
// where the broker has none (first tick, after a scene reset); otherwise a
// value changed there (a slider drag) goes into the options, truncated and
// kept to 0..100, and the playing music follows at once. A value that is not
// a number is put back to the option's. The "SoundOn" check box, when a
// dialog holds one, is set from bMute on the first tick it is seen and then
// sets bMute; sound already playing follows at once.
void Tick();
}  // namespace gaOptionsView
