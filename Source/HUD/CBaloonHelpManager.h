#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

class enXml;

// Stand-in for the tutorial balloon help, reduced to the records' flags, the
// shown balloons' entities and the saved flags. Balloons are spawned by the
// hints work; until then SetShownEntity stands for a spawn. The windows work
// replaces this file.
class CBaloonHelpManager
{
public:
    static constexpr int kBaloonCount = 52;

    static CBaloonHelpManager& Instance();

    // A balloon whose entity is gone counts as done first.
    bool IsAnyShown();
    bool IsDone(int index) const;
    // Lets the balloon appear, unless it is done already.
    void EnableToSpawn(int index)
    {
        if (index >= 0 && index < kBaloonCount && !m_records[std::size_t(index)].bDone) {
            m_records[std::size_t(index)].bEnableToSpawn = true;
        }
    }
    // What a spawn records: the balloon is shown with that entity.
    void SetShownEntity(int index, int32_t entityID);
    // Every shown balloon is marked done and its entity removed: deleted at
    // once with `deleteNow`, killed otherwise.
    void HideShownBaloons(bool deleteNow);
    // All records back to their first flags; remaining entities deleted.
    void Reset();

    // "bHelp%iDone" and "bHelp%iEnableToSpawn" of every balloon.
    bool SaveState(enXml& element) const;
    bool LoadState(const enXml& element);

private:
    struct tRecord
    {
        bool    bDone = false;
        bool    bShown = false;
        bool    bEnableToSpawn = false;
        int32_t iEntityID = -1;
    };
    std::array<tRecord, kBaloonCount> m_records;

    static void RemoveEntity(int32_t entityID, bool deleteNow);
};
