#include "tools/common/DemoProgramFolder.h"

#include <memory>

#include "engine/xml/BinaryXml.h"

namespace fs = std::filesystem;

void CopyDemoProgramFolder(const fs::path& from, const fs::path& to)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == "DebugLogs") {
            continue;
        }
        if (entry.is_directory()) {
            fs::copy(entry.path(), to / name, fs::copy_options::recursive);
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
    enXml* const graph = topic ? FindElementByTag(*topic, hashstring("ScenarioTopicGraph")) : nullptr;
    enXml* const links = graph ? graph->FindChild(hashstring("Links")) : nullptr;
    for (enXml* link = links ? links->GetFirstChild() : nullptr; link; link = link->GetNext()) {
        int32_t from = 0, to = 0;
        if (link->GetIntSubParameter(hashstring("iFrom"), from) && link->GetIntSubParameter(hashstring("iTo"), to) &&
            from == 1 && to == 3) {
            links->RemoveChild(link);
            delete link;
            changed.clear();
            return BinaryXmlWriteDocument(*topic, changed);
        }
    }
    return false;
}
