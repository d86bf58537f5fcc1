#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/LiveWindowInstance.h"
#include "Source/Windows/PaneHelpers.h"

class CEntity;
class enXml;
struct lua_State;

// A shop: the hero's bag on the left (pane 0), the shop's goods on the right
// (pane 1), each a scrolling slot grid clipped at two cut lines. An item
// taken from the left is sold, one taken from the right is bought; the
// amount is chosen in an amount panel. Discard undoes every trade since the
// window was shown.
//
// The goods live in the broker's game branch (sShopBrokerPath), filled once
// per game from the items list file. The window opens itself whenever it is
// hidden, so its data must set "bAutoDestroyOnHidden".
class CAIShopWindow : public CAIWindow, public tmLiveWindowInstance<CAIShopWindow>
{
public:
    // Pane numbers, which also name the direction of a trade.
    enum : int32_t
    {
        NoTrade       = -1,
        InventoryPane = 0,   // sell
        ShopPane      = 1,   // buy
    };

    explicit CAIShopWindow(CEntity& owner);
    // The window keys, then the cut lines, "bSellMagicItems",
    // "bSellNonMagicItems", "sShopBrokerPath" and "sItemsListFile" (read
    // relative to the declaring entity file; "Failed to load %s" when it
    // cannot be read).
    explicit CAIShopWindow(const enXml& element);
    ~CAIShopWindow() override;

    // The live shop window, or null.
    static CAIShopWindow* GetLiveInstance() { return GetInstance(); }

    void Tick() override;
    void Reset() override {}
    bool CanActivate() override { return true; }
    std::string GetToolTipText(const hashstring& controlID) const override;

    // Both panes and the texts; nothing before the first tick.
    void UpdateContents() override;
    bool OnMessage(const hashstring& buttonID) override;
    void OnShow() override;
    void OnHide() override;

    // ---- the panes ----
    void InitShopBranch();
    bool SetupPane(int32_t pane, bool storeHome);
    void FillPane(int32_t pane);
    void ApplyDisabledItems();
    void UpdateTexts();
    void ColourShopPrices();

    // ---- trading ----
    void HandleDragAndDrop();
    void EndDrag();
    // The panel for `itemID` in direction `trade`; false (with the refusal
    // shown) when nothing can be traded.
    bool OpenAmountPanel(const std::string& itemID, int32_t trade);
    bool SyncAmountSlider(bool fromSlider);
    void Sell();
    void Buy();
    void ShowBudgetChange(int64_t change);

    // A catalogue price as the shop uses it: 0 for an item the catalogue
    // does not know, and 0 with a warning (once per item) for a negative
    // one.
    static int32_t BuyPrice(const std::string& itemID);
    static int32_t SellPrice(const std::string& itemID);

    // ---- for tests and tools ----
    bool               IsDraggingItem() const { return m_bDragging; }
    const std::string& GetDraggedItemID() const { return m_sDraggedItem; }
    int32_t            GetPendingTrade() const { return m_iPendingTrade; }
    int32_t            GetAmount() const { return m_iAmount; }
    int32_t            GetMaximumAmount() const { return m_iMaximumAmount; }
    void               SetAmount(int32_t amount) { m_iAmount = amount; }
    bool               AreTradesMade() const { return m_bTradesMade; }
    bool               IsPaneScrolled(int32_t pane) const { return pane == 0 ? m_bScrollLeft : m_bScrollRight; }
    const std::string& GetShopBrokerPath() const { return m_sShopBrokerPath; }
    const std::vector<std::string>& GetItemsList() const { return m_items; }

private:
    CEntity* Child(const std::string& name) const;
    CEntity* GetPaneEntity(int32_t pane) const;
    const enXml* PaneBranch(int32_t pane) const;
    void ClipPane(CEntity& pane);
    void UpdateScrollBars();
    void ScrollPanes();
    void UpdateBalloonHints();
    void TakeSnapshot();
    void RestoreSnapshot();
    void HideAmountPanel();
    bool HitTestSlot(std::string& itemID, int32_t& pane) const;
    void StartDrag(const std::string& itemID, int32_t pane, bool waitForMovement);
    bool IsOverDropTarget() const;
    void Drop(const std::string& targetName);
    static bool ShowRefusal(const char* key);

    float       m_fTopSlotsCutLine    = -100.0f;
    float       m_fBottomSlotsCutLine = 100.0f;
    std::string m_sShopBrokerPath     = "Game\\Shop\\";
    std::vector<std::string> m_items;
    bool        m_bSellMagicItems    = true;
    bool        m_bSellNonMagicItems = true;
    bool        m_bScrollLeft  = true;
    bool        m_bScrollRight = true;
    float       m_fLeftExtent  = 0.0f;
    float       m_fRightExtent = 0.0f;
    CVector3    m_p3LeftHome;
    CVector3    m_p3RightHome;
    std::unique_ptr<enXml> m_leftCopy;
    std::unique_ptr<enXml> m_rightCopy;
    bool        m_bFirstTick = true;

    bool        m_bDragging = false;
    bool        m_bWaitingForMovement = false;
    std::string m_sDraggedItem;
    int32_t     m_iDragSourcePane = 0;
    CDragIcon   m_dragIcon;
    int32_t     m_iLastPressTick = -1000;
    CVector2    m_p2LastPress;
    int32_t     m_iPendingTrade  = NoTrade;
    int32_t     m_iMaximumAmount = 0;
    int32_t     m_iAmount        = 0;
    std::string m_sTradedItem;
    // What Discard returns to: the bag's and the story slots and the money
    // as they were when the window was last shown.
    std::unique_ptr<enXml> m_inventorySnapshot;
    std::unique_ptr<enXml> m_scenarioSnapshot;
    int32_t     m_iMoneySnapshot = 0;
    bool        m_bHasSnapshot = false;
    bool        m_bTradesMade = false;
};

// The list "Game\Shop\sDisabledItems" that every shop window applies at its
// next fade-in: the identifiers are cut at ';' and ',' (empty pieces kept).
void DisableShopItems(const std::string& list);
void EnableShopItems(const std::string& list);
void EnableAllShopItems();
// DisableShopItems, EnableShopItems, EnableAllShopItems for scripts.
void RegisterShopScriptFunctions(lua_State* state);
