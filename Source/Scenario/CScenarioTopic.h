#pragma once
#include <cstdint>

class enXml;

// Stand-in for the scenario topic, reduced to what the game flow asks of it
// while no story runs: the topic number, clearing it (with its zones) and its
// saved state (the number and the zones). The story work replaces this file.
class CScenarioTopic
{
public:
    static CScenarioTopic& Instance();

    int32_t GetTopic() const { return m_iTopic; }
    void    SetTopic(int32_t topic) { m_iTopic = topic; }

    // Forgets the topic and its zones; the global zones go too with
    // `clearGlobals`. The remaining zones are switched on again.
    void ClearTopic(bool clearGlobals);

    // "iTopic" and a child "Zones" with the zones' saved form. False when the
    // zones cannot be saved.
    bool SaveState(enXml& element) const;
    // Reads back what SaveState wrote; false when the zones fail to load.
    bool LoadState(const enXml& element);

private:
    int32_t m_iTopic = 0;
};
