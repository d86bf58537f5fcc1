/*
 * Prepares a copy of the built demo for runs that must leave the original alone, and edits one
 * scenario document. CopyDemoProgramFolder filters the top level, skipping the DebugLogs folder
 * and files with the owner-execute bit set. It hands each folder to CopyDataFolder, which recurses
 * and drops level caches. Topic1WithoutOpeningCutScene reads a binary document, uses
 * FindElementByTag to find the topic graph, removes the link from 1 to 3 and writes the document
 * out again.
 */
#include "tools/common/DemoProgramFolder.h"

#include <cctype>
#include <memory>
#include <string>

#include "engine/xml/BinaryXml.h"

namespace fs = std::filesystem;

namespace {

// What a run of the game leaves beside a level: its caches, remade from the
// level when missing. A copy goes without them, whatever their letter case.
bool IsLevelCache(const fs::path& file)
{
    std::string extension = file.extension().string();
    // Lowered byte by byte so that ".Cache" or ".FLAT" count as caches too; the cast to unsigned
    // char keeps tolower defined for bytes above 127.
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".cache" || extension == ".flat" || extension == ".surface" || extension == ".terrain";
}

void CopyDataFolder(const fs::path& from, const fs::path& to)
{
    // The throwing overloads are used here, so a folder that cannot be created, or a file that
    // already exists at the destination, ends the copy with an exception.
    fs::create_directory(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (entry.is_directory()) {
            CopyDataFolder(entry.path(), to / entry.path().filename());
        } else if (entry.is_regular_file() && !IsLevelCache(entry.path())) {
            fs::copy_file(entry.path(), to / entry.path().filename());
        }
    }
}

}  // namespace

void CopyDemoProgramFolder(const fs::path& from, const fs::path& to)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        // Skipped by name at the top level only; a DebugLogs folder deeper down is copied.
        if (name == "DebugLogs") {
            continue;
        }
        if (entry.is_directory()) {
            CopyDataFolder(entry.path(), to / name);
        } else if (entry.is_regular_file() &&
                   (entry.status().permissions() & fs::perms::owner_exec) == fs::perms::none) {
            fs::copy_file(entry.path(), to / name);
        }
    }
}

enXml* FindElementByTag(enXml& element, const hashstring& tag)
{
    if (element.GetTag() == tag) {
        return &element;
    }
    // Depth first: a child's whole subtree is searched before its next sibling, so the first match
    // in document order wins.
    for (enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        if (enXml* found = FindElementByTag(*child, tag)) {
            return found;
        }
    }
    return nullptr;
}

bool Topic1WithoutOpeningCutScene(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& changed)
{
    const std::unique_ptr<enXml> topic = BinaryXmlReadDocument(bytes.data(), bytes.size());
    // Each step yields null when the previous one failed, so the loop below never runs and the
    // function returns false.
    enXml* const graph = topic ? FindElementByTag(*topic, hashstring("ScenarioTopicGraph")) : nullptr;
    enXml* const links = graph ? graph->FindChild(hashstring("Links")) : nullptr;
    for (enXml* link = links ? links->GetFirstChild() : nullptr; link; link = link->GetNext()) {
        int32_t from = 0, to = 0;
        if (link->GetIntSubParameter(hashstring("iFrom"), from) && link->GetIntSubParameter(hashstring("iTo"), to) &&
            from == 1 && to == 3) {
            // The link is detached from Links and then deleted here; the function returns straight
            // away, so the loop never steps to the next link through the freed one.
            links->RemoveChild(link);
            delete link;
            // changed is emptied before the writer fills it and stays unchanged when no link
            // matches; only the first 1-to-3 link is removed.
            changed.clear();
            return BinaryXmlWriteDocument(*topic, changed);
        }
    }
    return false;
}
