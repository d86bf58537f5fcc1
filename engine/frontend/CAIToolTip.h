#pragma once
#include <cstdint>
#include <string>

#include "engine/frontend/CAIFrontendControl.h"

// Settings of one tooltip: the tooltip manager's defaults, its current
// settings, and (through the control base) each control's own.
struct tToolTipParams
{
    std::string sText;
    int32_t     iTimeOut = -1;
    std::string sFont;
    float       fSizeX = 0.0f;
    float       fSizeY = 0.0f;
    int32_t     iFlags = -1;
    uint32_t    dwColor = 0;
    bool        bSnapToPivot = false;
    bool        bSnapToCenter = false;
    bool        bShowOnControlDisabled = true;
};

// The tooltip box on the "ToolTip" entity: writes the text into the child
// "Text", measures it, and turns the whole box left or down (mirroring it
// about the anchor) when it would leave the 1024-wide screen or its top.
class CAIToolTip : public CAIFrontendControl
{
public:
    explicit CAIToolTip(CEntity& owner);
    explicit CAIToolTip(const enXml& element);
    ~CAIToolTip() override;

    void Tick() override;

    // Sets the label text of the owner and its labelled descendants, then
    // lays the box out again where it stands.
    void SetText(const std::string& text);
    // Lays the box out at the anchor, with the settings when given.
    void Show(float anchorX, float anchorY, const tToolTipParams* params);

    bool IsTurnedLeft() const { return m_bTurnedLeft; }
    bool IsTurnedDown() const { return m_bTurnedDown; }
    // The box's size at the last layout.
    float GetBoxWidth() const { return m_fBoxWidth; }
    float GetBoxHeight() const { return m_fBoxHeight; }

private:
    float   m_fCornerX = 0.0f, m_fCornerY = 0.0f;
    float   m_fMarginLeft = 0.0f, m_fMarginRight = 0.0f, m_fMarginTop = 0.0f, m_fMarginBottom = 0.0f;
    float   m_fScreenMarginRight = 0.0f, m_fScreenMarginTop = 0.0f;
    bool    m_bTurnLeftForcedly = false, m_bTurnDownForcedly = false;
    int32_t m_iTicks = 0;
    bool    m_bTurnedLeft = false, m_bTurnedDown = false;
    bool    m_bWarnedNoText = false;   // the missing "Text" child is said once
    float   m_fBoxWidth = 0.0f, m_fBoxHeight = 0.0f;
};
