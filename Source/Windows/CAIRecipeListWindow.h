#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/LiveWindowInstance.h"

class CEntity;
class enXml;

// The cooking window: the known recipes (or, with "bMagicRecipes", the
// magic ones) in a scrolling pane of at least 6 slots, the selected recipe's
// product and its ingredients with the amounts held, and Create, which turns
// the ingredients into the product. The pseudo-ingredients "Fire" and
// "MagicFire" are at hand while "Game\Recipes\bEnableCampFireCooking" or
// "Game\Recipes\bEnableMagicFireCooking" is set.
//
// Both variants use the same control identifiers, so at most one may live:
// their data must set "bAutoDestroyOnHidden".
class CAIRecipeListWindow : public CAIWindow, public tmLiveWindowInstance<CAIRecipeListWindow>
{
public:
    // The panes looked up by name; a window without one quietly lists nothing
    // there.
    static constexpr const char* kSlotsPaneName       = "Slots Window";
    static constexpr const char* kIngredientsPaneName = "Ingredients Slots Window";

    explicit CAIRecipeListWindow(CEntity& owner);
    // The window keys, then "fTopSlotsCutLine", "fBottomSlotsCutLine",
    // "sRecipesBrokerPath" and "bMagicRecipes".
    explicit CAIRecipeListWindow(const enXml& element);
    ~CAIRecipeListWindow() override;

    // The live window (the last made), or null.
    static CAIRecipeListWindow* GetLiveInstance() { return GetInstance(); }
    // Makes the entity "RecipeList Window" and returns the live window
    // afterwards, or null.
    static CAIRecipeListWindow* CreateInstance();

    void Tick() override;
    void Reset() override {}
    bool CanActivate() override { return true; }
    std::string GetToolTipText(const hashstring& controlID) const override;

    void UpdateContents() override;
    bool OnMessage(const hashstring& buttonID) override;
    void OnShow() override;

    // Cooks the selected recipe; false when nothing was made.
    bool OnCreate();

    int32_t GetSelection() const { return m_iSelection; }
    int32_t GetSlotCount() const { return m_iSlotCount; }
    bool    IsScrollBarShown() const { return m_bScrollBarShown; }
    int32_t GetRecipeCount() const;

private:
    CEntity* Child(const std::string& name) const;
    void     ClampSelection();
    void     RebuildPane(int32_t count);
    void     FillRecipeSlots();
    void     FillDetails();
    void     ScrollPane();
    void     ClipPane();
    void     HandleMouse();
    // The recipe identifier in slot `n` (empty when none).
    std::string RecipeInSlot(int32_t n) const;
    void     ShowMessageInIngredientSlot(const char* entityName, int32_t slot);

    float       m_fTopSlotsCutLine    = -100.0f;
    float       m_fBottomSlotsCutLine = 100.0f;
    std::string m_sRecipesBrokerPath  = "Game\\Recipes\\";
    std::string m_sSlotsPath          = "Game\\Recipes\\Slots\\";
    bool        m_bMagicRecipes       = false;
    CVector3    m_p3PaneRest;
    int32_t     m_iSelection  = 0;
    int32_t     m_iSlotCount  = -1;
    bool        m_bScrollBarShown = true;
    bool        m_bFirstTickPending = true;
    // The bag's and the story slots just before the last cooking, which a
    // product that does not fit is undone to.
    std::unique_ptr<enXml> m_inventorySnapshot;
    std::unique_ptr<enXml> m_scenarioSnapshot;
};
