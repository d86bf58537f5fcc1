#pragma once
#include <string>

class enXml;
struct tSoundTableDoc;

// Reads the sound table's document into parsed values: the root's tag; for
// "SoundEvents" every child with its "Name", "iVolume" and "fPitch" and every
// grandchild with its "Name" and sub-parameters; for "AllSounds" every child
// with its "Name" and "FileName". Judging the values is the music manager's
// work.
void ReadSoundTable(const enXml& root, tSoundTableDoc& doc);

// The table's document at `path` (the binary ".lbm" beside the name), read
// into `doc`; false (with the document layer's log line) when it cannot be
// read. The music manager's reader unless the environment sets another.
bool LoadSoundTable(const std::string& path, tSoundTableDoc& doc);
