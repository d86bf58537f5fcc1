#include "Source/GameAssets/CGameAssets.h"

#include "engine/base/StringUtil.h"
#include "engine/xml/enXml.h"

namespace
{
std::vector<std::string> ReadList(const enXml& element, const char* key)
{
    std::vector<std::string> names;
    std::string text;
    if (element.GetStringSubParameter(key, text)) {
        SplitString(text, ";,", names, true);
    }
    return names;
}

std::vector<hashstring> ReadIdList(const enXml& element, const char* key)
{
    std::vector<hashstring> ids;
    for (const std::string& name : ReadList(element, key)) {
        ids.emplace_back(name);
    }
    return ids;
}
}

CGameAssets& CGameAssets::Instance()
{
    static CGameAssets s_instance;
    return s_instance;
}

bool CGameAssets::LoadMusicLocationsList()
{
    m_musicLocations.clear();
    enXml root;
    if (!root.Load("GameAssets\\MusicLocations.xml")) {
        return false;
    }
    ReadMusicLocations(root);
    return true;
}

void CGameAssets::ReadMusicLocations(const enXml& root)
{
    m_musicLocations.clear();
    for (const enXml* child = root.GetFirstChild(); child; child = child->GetNext()) {
        tMusicLocation location;
        child->GetHashStringSubParameter("sID", location.sID);
        location.mainThemes   = ReadList(*child, "sMainTheme");
        location.actionThemes = ReadList(*child, "sActionTheme");
        location.dangerThemes = ReadList(*child, "sDangerTheme");
        child->GetFloatSubParameter("fMainThemeVolume", location.fMainThemeVolume);
        child->GetFloatSubParameter("fActionThemeVolume", location.fActionThemeVolume);
        child->GetFloatSubParameter("fDangerThemeVolume", location.fDangerThemeVolume);
        location.actionAnimals = ReadIdList(*child, "sActionAnimalsList");
        location.dangerAnimals = ReadIdList(*child, "sDangerAnimalsList");
        m_musicLocations.push_back(std::move(location));
    }
}
