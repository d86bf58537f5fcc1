#pragma once
#include <string>

class enXml;

// The one place where the topic reaches the managers of its four sections
// (zones, sound sources, triggers, light sources).
namespace TopicSections
{
void Start(const enXml& zones, const enXml& sounds, const enXml& triggers, const enXml& lights, bool globalsLoaded);
// Removes the topic's (with `clearGlobals` all) and activates what remains.
void Clear(bool clearGlobals);
bool Save(enXml& zones, enXml& sounds, enXml& triggers, enXml& lights);
bool Load(const enXml& zones, const enXml& sounds, const enXml& triggers, const enXml& lights);
// Switches the sound source, else the trigger, else the light source of that
// identifier; false when none of them knows it.
bool SetObjectActive(const std::string& id, bool active);
}  // namespace TopicSections
