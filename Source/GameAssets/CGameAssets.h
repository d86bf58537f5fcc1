#pragma once
#include <string>
#include <vector>

#include "engine/xml/hashstring.h"

class enXml;

// One music location: its three theme lists, their volumes, and the
// identifiers whose reports raise the action and the danger layers.
struct tMusicLocation
{
    hashstring               sID;
    std::vector<std::string> mainThemes, actionThemes, dangerThemes;
    float                    fMainThemeVolume = 100.0f;
    float                    fActionThemeVolume = 100.0f;
    float                    fDangerThemeVolume = 100.0f;
    std::vector<hashstring>  actionAnimals, dangerAnimals;
};

// Stand-in for the game catalogues, reduced to the music-location list the
// interactive music reads. The inventory work replaces this file.
class CGameAssets
{
public:
    static CGameAssets& Instance();

    // Reads "GameAssets\MusicLocations.xml"; false (list empty) when it cannot.
    bool LoadMusicLocationsList();
    // Every child of `root` is one record, numbered from 0 in order.
    void ReadMusicLocations(const enXml& root);

    size_t                GetMusicLocationCount() const { return m_musicLocations.size(); }
    // Null for a number without a record.
    const tMusicLocation* GetMusicLocation(size_t index) const
    {
        return index < m_musicLocations.size() ? &m_musicLocations[index] : nullptr;
    }
    void Clear() { m_musicLocations.clear(); }

private:
    std::vector<tMusicLocation> m_musicLocations;
};
