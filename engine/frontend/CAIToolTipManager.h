#pragma once
#include <cstdint>

#include "engine/entity/C_AI.h"
#include "engine/frontend/CAIToolTip.h"

class CAIFrontendControl;

// Decides when and for which control a tooltip shows: once the mouse has
// rested on one control for its timeout (20 ticks by default), the "ToolTip"
// entity (made by name on the first tick, retried until the index has it)
// is laid out with the control's settings over the defaults. Any key or
// button hides it and the wait starts again; moving straight to another
// control while a tooltip shows replaces it at once. While a dialog holds
// the pointer (CAIDialog::HoldsThePointer), the controls outside it show
// none, and one showing goes at once.
//
// The most recently constructed instance is the live one.
class CAIToolTipManager : public C_AI
{
public:
    explicit CAIToolTipManager(CEntity& owner);
    explicit CAIToolTipManager(const enXml& element);
    ~CAIToolTipManager() override;

    void Tick() override;

    // A control going away: when it is the current one, the next tick sees a
    // change of control.
    static void OnControlRemoved(const CAIFrontendControl* control);
    // A control that stays but whose tooltip changed: when it is the current
    // one, the tooltip is built again once the mouse next rests on it.
    static void ForgetControl(const CAIFrontendControl* control);
    static CAIToolTipManager* GetLiveInstance() { return s_pLive; }

    CEntity* GetToolTipEntity() const { return m_pToolTip; }
    const tToolTipParams& GetCurrentParams() const { return m_current; }

private:
    void SetControl(CAIFrontendControl* control);
    void ShowToolTip();
    void HideToolTip();

    static CAIToolTipManager* s_pLive;

    tToolTipParams      m_current;
    tToolTipParams      m_defaults;
    // Compared only, never followed once forgotten: the marker below stands
    // for a control that went away.
    const void*         m_pCurrentControl = nullptr;
    CAIFrontendControl* m_pControl = nullptr;
    CEntity*            m_pToolTip = nullptr;
    int32_t             m_iRestCounter = 0;
};
