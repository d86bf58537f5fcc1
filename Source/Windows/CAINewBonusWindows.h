#pragma once
#include <cstdint>
#include <string>

#include "engine/entity/C_AI.h"

// Stand-ins for the four pop-ups that describe a new tool, ability,
// collection item or trophy while its presentation entity flies: each is the
// component of its entity ("NewTool Window", "NewAbility Window",
// "NewCollectionItem Window", "NewTrophy Window"), reachable as its one live
// instance, and keeps what it was given to show. The map-windows work
// replaces this file with the real windows.
template <class tWindow>
class tmLiveBonusWindow : public C_AI
{
public:
    explicit tmLiveBonusWindow(const enXml& /*element*/) { s_pInstance = this; }
    explicit tmLiveBonusWindow(CEntity& owner) : C_AI(&owner) { s_pInstance = this; }
    ~tmLiveBonusWindow() override
    {
        if (s_pInstance == this) {
            s_pInstance = nullptr;
        }
    }

    void Tick() override {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // The live instance, or null when its entity does not exist.
    // (Cast here, not when registering: the object is whole only then.)
    static tWindow* GetInstance() { return static_cast<tWindow*>(s_pInstance); }

    const std::string& GetShownID() const { return m_sID; }

protected:
    std::string m_sID;

private:
    static inline tmLiveBonusWindow* s_pInstance = nullptr;
};

class CAINewToolWindow : public tmLiveBonusWindow<CAINewToolWindow>
{
public:
    using tmLiveBonusWindow::tmLiveBonusWindow;
    void SetTool(const std::string& id) { m_sID = id; }
};

class CAINewAbilityWindow : public tmLiveBonusWindow<CAINewAbilityWindow>
{
public:
    using tmLiveBonusWindow::tmLiveBonusWindow;
    void SetAbility(const std::string& id) { m_sID = id; }
};

class CAINewCollectionItemWindow : public tmLiveBonusWindow<CAINewCollectionItemWindow>
{
public:
    using tmLiveBonusWindow::tmLiveBonusWindow;
    void SetItem(const std::string& id) { m_sID = id; }
};

class CAINewTrophyWindow : public tmLiveBonusWindow<CAINewTrophyWindow>
{
public:
    using tmLiveBonusWindow::tmLiveBonusWindow;
    void SetTrophy(const std::string& id, int32_t level)
    {
        m_sID    = id;
        m_iLevel = level;
    }
    int32_t GetShownLevel() const { return m_iLevel; }

private:
    int32_t m_iLevel = 0;
};
