#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/LiveWindowInstance.h"

class CEntity;
class enXml;

// The tools shop: every level of the listed tools that the game has made
// available and the hero does not own yet, in a scrolling grid of slots, a
// basket of chosen levels with its total and the money left, and tabs that
// show one tool at a time. Prices are differences: a level costs its price
// less the price of the level the hero would have without it.
//
// It opens itself whenever it is hidden, so its data must set
// "bAutoDestroyOnHidden".
class CAIToolsShopWindow : public CAIWindow, public tmLiveWindowInstance<CAIToolsShopWindow>
{
public:
    struct tToolOffer
    {
        std::string sName;        // "<tool> Level<n>"
        hashstring  sTool;
        int32_t     iLevel = 0;   // from 1
        std::string sDisplayName;
        std::string sShortDescription;
        std::string sFullDescription;
        int32_t     iCost = 0;
        hashstring  sBuyButtonID;
        hashstring  sUndoButtonID;
        hashstring  sInfoButtonID;
        hashstring  sNoteID;
        hashstring  sCostLayerID;
        hashstring  sCostTextID;
        bool        bShown = false;
    };

    explicit CAIToolsShopWindow(CEntity& owner);
    // The window keys, then "fTopSlotsCutLine", "fBottomSlotsCutLine",
    // "dwDisableColor" and "sToolsList"; an unknown tool or one without
    // levels is logged and left out.
    explicit CAIToolsShopWindow(const enXml& element);
    ~CAIToolsShopWindow() override;

    // The live tools shop, or null.
    static CAIToolsShopWindow* GetLiveInstance() { return GetInstance(); }

    void Tick() override;
    void Reset() override {}
    bool CanActivate() override { return true; }
    std::string GetToolTipText(const hashstring& controlID) const override;

    void UpdateContents() override;
    bool OnMessage(const hashstring& buttonID) override;
    void OnShow() override;

    void FillSlots();
    void RefreshControls();
    // Pays the total and sets the levels; false (the basket kept, "error"
    // and "ic_nomoney") when the money does not cover it.
    bool ApplyBasket();
    int32_t GetBasketLevel(const hashstring& tool) const;
    int64_t GetBasketTotal() const;

    const std::vector<tToolOffer>&  GetOffers() const { return m_offers; }
    const std::vector<std::string>& GetBasket() const { return m_basket; }
    const std::string&              GetBookmark() const { return m_sBookmark; }
    int32_t                         GetSlotCount() const { return m_iSlotCount; }
    bool                            IsScrollBarShown() const { return m_bScrollBarShown; }

private:
    CEntity* SlotsPane() const;
    void     ApplyScroll();
    void     ResetScroll();
    void     RemoveToolFromBasket(const hashstring& tool);
    void     UpdateBalloonHints();
    // The cost of `tool` at `level`; 0 for level 0 or a level it lacks.
    int64_t  CostOf(const hashstring& tool, int32_t level) const;
    static int32_t OwnedLevel(const hashstring& tool);
    static int32_t AvailableLevel(const hashstring& tool);

    float       m_fTopSlotsCutLine    = -100.0f;
    float       m_fBottomSlotsCutLine = 100.0f;
    std::string m_sBookmark;
    int32_t     m_iSlotCount = 1;
    bool        m_bOriginPending = true;
    CVector3    m_p3SlotsOrigin;
    bool        m_bScrollBarShown = true;
    std::vector<tToolOffer>  m_offers;
    std::vector<hashstring>  m_tools;
    std::vector<std::string> m_basket;
    uint32_t    m_dwDisableColor = 0xFFFF7070u;
};
