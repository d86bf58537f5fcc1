#pragma once
#include <cstdint>
#include <string>

#include "engine/base/MathTypes.h"
#include "engine/xml/hashstring.h"

class CEntity;
class enXml;

// What the world-object components share of their neighbours: the hero's
// place, texts above him, fire-and-forget sounds, the owner's place on the
// level and the no-room refusal. Each does nothing harmful without a hero,
// a sound device or a level.

// The hero's position on the ground; false without a hero.
bool GetHeroGroundPosition(CVector2& position);
// The localised text of `key` above the hero (white).
void ShowLocalisedTextAbovePlayer(const std::string& key);
// Plays the sound event and lets the playback go.
void PlaySoundEvent(const std::string& name);
// The translation of the entity's local matrix: its level point and depth.
CVector3 GetEntityPosition(const CEntity& entity);
void     SetEntityPosition(CEntity& entity, const CVector3& position);
// The translation of the entity's world matrix, x and y.
CVector2 GetEntityWorldPoint(const CEntity& entity);
// The inventory had no room: "pop_invnospace" above the hero, the sound
// "error" and the balloon that explains the trash.
void ReportNoRoomInInventory();
// Tool-level stroke counts of trees and beds: level 0 (no tool) has none,
// a level above 3 counts as 3, and a count below 1 reads as 1 (the strokes
// are divided into 100 hit points). False for level 0.
bool StrokesForToolLevel(int32_t level, const int32_t (&counts)[3], int32_t& strokes);

// Durations in entity files: seconds, read as whole ticks (60 x, towards
// zero); false when the key is missing, `ticks` then untouched.
bool ReadSecondsAsTicks(const enXml& element, const hashstring& key, int32_t& ticks);
// Durations in saved states: seconds (ticks / 60) written with every digit
// of the float and read back to the nearest tick, so a save holds the ticks
// it was given (six digits of "%g" would lose one now and then).
void WriteSavedSeconds(enXml& element, const hashstring& key, int32_t ticks);
bool ReadSavedSeconds(const enXml& element, const hashstring& key, int32_t& ticks);

// One more tick in a state; a counter from a damaged save stops at the
// largest value rather than overflow.
void AdvanceTickCounter(int32_t& counter);
