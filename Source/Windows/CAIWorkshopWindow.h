#pragma once
#include <cstdint>
#include <string>

#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/LiveWindowInstance.h"

class CEntity;
class enXml;

// The workshop: one "Timber" makes iNumArrowsFromTimber "Arrows" and one
// "Lumber" iNumArrowsFromLumber. The window shows what the bag holds of
// each, greys out a missing source and, once arrows were made, sends an
// arrows flyer to the heads-up display's arrows icon on every closing.
//
// It opens itself whenever it is hidden, so its data must set
// "bAutoDestroyOnHidden".
class CAIWorkshopWindow : public CAIWindow, public tmLiveWindowInstance<CAIWorkshopWindow>
{
public:
    // The arrows' picture, found by its control id; without it the arrows
    // made neither blink nor fly to the HUD.
    static constexpr const char* kArrowsIconID = "Windows\\Workshop\\ArrowsIcon";

    explicit CAIWorkshopWindow(CEntity& owner);
    // The window keys, then "iNumArrowsFromTimber", "iNumArrowsFromLumber"
    // and the colours "dwDisableColorText", "dwDisableColorIcon",
    // "dwDisableBtnAlpha" (hexadecimal).
    explicit CAIWorkshopWindow(const enXml& element);
    ~CAIWorkshopWindow() override;

    // The live workshop window, or null.
    static CAIWorkshopWindow* GetLiveInstance() { return GetInstance(); }

    void Tick() override;
    void Reset() override {}
    bool CanActivate() override { return true; }

    bool OnMessage(const hashstring& buttonID) override;
    void OnShow() override;

    // One piece of `source` into `arrows` arrows; false when nothing was
    // made (no source, or no room: the piece is given back).
    bool MakeArrows(const std::string& source, int32_t arrows);
    void RefreshAmounts();

    bool AreArrowsMade() const { return m_bArrowsMade; }

private:
    void UpdateHints();
    void FlyArrowsToHUD();

    int32_t  m_iNumArrowsFromTimber = 5;
    int32_t  m_iNumArrowsFromLumber = 10;
    uint32_t m_dwDisableColorText = 0xFFFF7070u;
    uint32_t m_dwDisableColorIcon = 0xFFFF7070u;
    uint32_t m_dwDisableBtnAlpha  = 0x7Fu;
    bool     m_bArrowsMade = false;
};
