#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CEntity;
class enXml;
struct tMessage;

// Seconds from a parameter as ticks of the 60-tick game: value x 60,
// truncated towards zero. A value that is no number gives 0, one beyond the
// 32-bit range the range's end, so data never reaches an undefined cast.
int32_t SecondsToTicks(float seconds);
// The float of `key` as ticks, when present; `ticks` is left alone otherwise.
void ReadSecondsAsTicks(const enXml& element, const char* key, int32_t& ticks);

// Kills the entity and takes it out of reach at once: it leaves its parent
// (so a child of that name can be made again in the same tick), and the
// frontend controls, dialogs and game windows on it and below it leave the
// frontend manager, the tooltip manager and the window registry, so their
// identifiers are free at once and their destructors say nothing later. The
// entity manager deletes it at the end of its update, as every killed
// entity. Never call it for the entity being updated or one of its
// ancestors. Null does nothing.
void RemoveEntityNow(CEntity* entity);

// The broker string at `path`; empty when absent.
std::string BrokerString(const char* path);

// The arguments of the "ButtonPressed" messages of the board's current list,
// in order.
std::vector<std::string> CurrentButtonPresses();
// The first of them; false when there is none.
bool FirstButtonPress(std::string& argument);
// Posts "ButtonPressed" with `id` to all; nothing for an empty `id`.
void PostButtonPressed(const std::string& id);
// Posts message texts to all, in order.
void PostMessageTexts(const std::vector<const char*>& texts);
// The pieces of a list cut at every ';' and ',' (empty pieces kept, so a
// list ending with a separator ends with the empty name).
std::vector<std::string> SplitNameList(const std::string& list);

// Two floats as one text, "x,y" with no blanks, each as "%g" writes it
// (-460,-200; 0.5,2.25). Read back with "%f,%f".
std::string FormatFloatPair(float x, float y);
