#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/xml/enXml.h"

// The built demo's program folder, made over for a run that must not touch
// it: the end-to-end tests, the crash test and the frame benchmark each run
// the game over their own copy.

// Copies the folder's data (not the programs, nor the logs and level caches
// of earlier runs).
void CopyDemoProgramFolder(const std::filesystem::path& from, const std::filesystem::path& to);

// The element itself or its first descendant, depth first, with that tag.
enXml* FindElementByTag(enXml& element, const hashstring& tag);

// Topic 1's document (the binary form, as the group file holds it) without
// the link to its opening cut-scene, so play begins at once. False when the
// bytes are no such topic or it has no such link.
bool Topic1WithoutOpeningCutScene(const std::vector<uint8_t>& topic, std::vector<uint8_t>& changed);
