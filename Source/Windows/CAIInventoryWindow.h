#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/LiveWindowInstance.h"
#include "Source/Windows/PaneHelpers.h"

class CEntity;
class enXml;

// The hero's bag on screen: a grid of the inventory's slots that scrolls
// vertically and a row of the four story slots that scrolls horizontally,
// each clipped at two cut lines of the window. Items are dragged onto the
// hero (eat), the trash (delete) or a dug seedbed (plant), used by a double
// click, or eaten and deleted several at once through two amount panels.
//
// At most one lives: its entity is "Inventory Window" of the entity index.
class CAIInventoryWindow : public CAIWindow, public tmLiveWindowInstance<CAIInventoryWindow>
{
public:
    // The panes looked up by name; a window without one quietly shows that
    // bag empty.
    static constexpr const char* kSlotsPaneName    = "Slots Window";
    static constexpr const char* kScenarioPaneName = "Scenario Slots Window";

    explicit CAIInventoryWindow(CEntity& owner);
    // The window keys, then "fTopSlotsCutLine", "fBottomSlotsCutLine",
    // "fLeftSlotsCutLine", "fRightSlotsCutLine".
    explicit CAIInventoryWindow(const enXml& element);
    ~CAIInventoryWindow() override;

    // The live window, or null.
    static CAIInventoryWindow* GetLiveInstance() { return GetInstance(); }
    // Makes the entity "Inventory Window" (a new one each call) and returns
    // the live window afterwards.
    static CAIInventoryWindow* CreateInstance();

    void Tick() override;
    void Reset() override {}
    bool CanActivate() override { return true; }
    std::string GetToolTipText(const hashstring& controlID) const override;

    // Both panes from the broker; nothing before the first tick.
    void UpdateContents() override;
    bool OnMessage(const hashstring& buttonID) override;
    void OnShow() override;
    void OnHide() override;

    // ---- the items ----
    bool GetItemUnderMouse(std::string& itemID) const;
    void StartDrag(const std::string& itemID);
    void EndDrag();
    bool IsOverDropTarget() const;
    bool DropOnTarget(const std::string& itemID, const std::string& targetName, CEntity* target);
    bool TryEat(const std::string& itemID);
    static int32_t GetMaxEatAmount(const std::string& itemID);
    static bool    AddEnergy(int32_t amount);
    static bool    AddArmor(int32_t amount);
    // kind: 0 delete, 1 eat.
    bool OpenAmountPanel(const std::string& itemID, int32_t kind);
    bool SyncAmountSlider(bool fromBroker);
    void UpdateAmountTexts();
    static bool ShowReservedRefusal(bool trash);

    // ---- for tests and tools ----
    bool               IsDraggingItem() const { return m_bDraggingItem; }
    const std::string& GetDraggedItemID() const { return m_sDraggedItemID; }
    CEntity*           GetDragHolder() const { return m_dragIcon.GetHolder(); }
    int32_t            GetPanelAmount() const { return m_iPanelAmount; }
    int32_t            GetPanelMaximum() const { return m_iPanelMaximum; }
    int32_t            GetPanelKind() const { return m_iPanelKind; }
    const std::string& GetPanelItemID() const { return m_sPanelItemID; }
    bool               IsVertScrollBarShown() const { return m_bVertScrollBarShown; }
    bool               IsHorizScrollBarShown() const { return m_bHorizScrollBarShown; }

private:
    enum Pane : int32_t
    {
        InventoryPane = 0,
        ScenarioPane  = 1,
    };

    void TickDragAndDrop();
    void RebuildSlotGrids();
    void FillSlots(Pane pane);
    // Scroll bars, pane places and cut lines, from the panes' contents and
    // the scroll values: each tick the window shows, and as it is shown.
    void LayOutPanes();
    void UpdateScrollBars();
    void ApplyScrollPositions();
    void ApplyCutLines();
    void HidePanels();
    void DeleteChosenAmount();
    void EatChosenAmount();
    // The chosen amount as far as reservations allow; 0 when none.
    int32_t ChosenUnreserved(bool trash) const;
    CEntity* Child(const std::string& name) const;

    float    m_fTopSlotsCutLine    = -100.0f;
    float    m_fBottomSlotsCutLine = 100.0f;
    float    m_fLeftSlotsCutLine   = -100.0f;
    float    m_fRightSlotsCutLine  = 100.0f;
    bool     m_bVertScrollBarShown  = true;
    bool     m_bHorizScrollBarShown = true;
    // The panes' extents as measured for this tick's scroll bars.
    float    m_fInventoryExtent = 0.0f;
    float    m_fScenarioExtent  = 0.0f;
    CVector3 m_p3InventoryPaneHome;
    CVector3 m_p3ScenarioPaneHome;
    std::unique_ptr<enXml> m_inventorySnapshot;
    std::unique_ptr<enXml> m_scenarioSnapshot;
    bool        m_bDraggingItem = false;
    std::string m_sDraggedItemID;
    CDragIcon   m_dragIcon;
    bool        m_bFirstTickPending = true;
    int32_t     m_iLastPressTick = -1000;
    CVector2    m_p2LastPressPosition;
    int32_t     m_iPanelMaximum = 0;
    int32_t     m_iPanelAmount  = 0;
    std::string m_sPanelItemID;
    int32_t     m_iPanelKind = 0;
    int32_t     m_iShownSlotCount = 0;
    int32_t     m_iShownScenarioSlotCount = 0;
};
