/*
 * Each tick, finds the frontend control under the mouse by walking up from the topmost hit entity,
 * and shows the tooltip entity for it once the mouse has rested there for the control's timeout.
 * SetControl lays the control's tooltip settings over the defaults in m_current. ShowToolTip hands
 * those settings to the CAIToolTip on the tooltip entity, anchored at the mouse, at the control's
 * pivot or at the centre of its bounds. A static live pointer lets OnControlRemoved and
 * ForgetControl reach the instance without a reference; they put a marker in place of the current
 * control, so the next tick counts as a change.
 */
#include "engine/frontend/CAIToolTipManager.h"

#include <cmath>

#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/entity/enEntityManager.h"
#include "engine/entity/enHitManager.h"
#include "engine/font/FontFlags.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/xml/enXml.h"

// Set by each constructor. The destructor clears it only while it still points at its own
// instance, so destroying an older instance leaves a newer live one in place.
CAIToolTipManager* CAIToolTipManager::s_pLive = nullptr;

namespace {

// Stands for a current control that went away.
const char kForgottenControl = 0;

// These are the values before any XML overrides: a timeout of a third of a second in ticks, unit
// text sizes and no font flags. The sizes of 1 matter, because CAIToolTip::Show rescales the
// label's rows to these lengths, and a 0 would flatten it.
tToolTipParams BuiltInDefaults()
{
    tToolTipParams defaults;
    defaults.iTimeOut = kTicksPerSecond / 3;
    defaults.fSizeX = 1.0f;
    defaults.fSizeY = 1.0f;
    defaults.iFlags = 0;
    defaults.dwColor = 0xFFFFFFFFu;
    return defaults;
}

// A null entity is ignored, so HideToolTip does nothing before the tooltip entity exists.
void SetVisible(CEntity* entity, bool visible)
{
    if (entity) {
        entity->SetVisible(visible);
        entity->UpdateGlobalVisibility();
    }
}

// A control under a dialog that holds the pointer (a question waiting for
// its answer) cannot take the mouse, though nothing covers it: its tooltip
// would talk over the question. Checked every tick, so a tooltip that showed
// before the question came goes at once and does not come back while the
// question waits.
bool IsPointerHeldAway(const CAIFrontendControl& control)
{
    for (const CAIDialog* dialog : CFrontendManager::Instance().GetDialogs()) {
        // A dialog holding the pointer does not silence its own controls: a control whose owner ID
        // equals that dialog's ID still counts.
        if (dialog->HoldsThePointer() && dialog->GetID() != control.GetOwnerID()) {
            return true;
        }
    }
    return false;
}

}  // namespace

// An instance made on an entity keeps the built-in defaults. Its m_current is only filled from
// them by SetControl, on the first change of control.
CAIToolTipManager::CAIToolTipManager(CEntity& owner) : C_AI(&owner), m_defaults(BuiltInDefaults())
{
    s_pLive = this;
}

CAIToolTipManager::CAIToolTipManager(const enXml& element) : m_defaults(BuiltInDefaults())
{
    static const hashstring s_timeOut("fDefaultTimeOut"), s_font("sDefaultFont"), s_size("p3DefaultTextSize"),
        s_flags("sDefaultTextFlags"), s_color("dwDefaultTextColor");
    float seconds = 0.0f;
    // Seconds become ticks, clamped to ±2e9 before the cast so that a huge value cannot overflow
    // int32. A NaN comes out as -2e9, and any negative timeout lets the rest check in Tick pass at
    // once.
    if (element.GetFloatSubParameter(s_timeOut, seconds)) {
        m_defaults.iTimeOut =
            static_cast<int32_t>(std::fmin(std::fmax(seconds * kTicksPerSecond, -2e9f), 2e9f));
    }
    element.GetStringSubParameter(s_font, m_defaults.sFont);
    CVector3 size;
    if (element.GetVector3SubParameter(s_size, size)) {
        m_defaults.fSizeX = size.x;
        m_defaults.fSizeY = size.y;
    }
    std::string flags;
    if (element.GetStringSubParameter(s_flags, flags)) {
        // The parsed flag bits are stored as an int. SetControl treats -1 from a control as "not
        // set", but the defaults take whatever this yields.
        m_defaults.iFlags = static_cast<int32_t>(ParseFontFlags(flags));
    }
    element.GetDwordSubParameter(s_color, m_defaults.dwColor);
    // m_current starts equal to the defaults, so GetCurrentParams returns settled values before
    // any control has been seen.
    m_current = m_defaults;
    s_pLive = this;
}

CAIToolTipManager::~CAIToolTipManager()
{
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

void CAIToolTipManager::OnControlRemoved(const CAIFrontendControl* control)
{
    // The marker is no control, so the next Tick's control compares unequal even when it is the
    // same one. m_pControl is nulled so that ShowToolTip cannot reach the removed control.
    if (s_pLive && control && s_pLive->m_pCurrentControl == control) {
        s_pLive->m_pCurrentControl = &kForgottenControl;
        s_pLive->m_pControl = nullptr;
    }
}

void CAIToolTipManager::ForgetControl(const CAIFrontendControl* control)
{
    // The same forgetting as for a removed control: the next tick sees the
    // control as new and the rest starts again, so the text is read afresh.
    OnControlRemoved(control);
}

void CAIToolTipManager::HideToolTip()
{
    SetVisible(m_pToolTip, false);
}

void CAIToolTipManager::Tick()
{
    // Created lazily by name. While the index has no ToolTip entity, the whole tick returns early,
    // so the rest counter does not advance.
    if (!m_pToolTip) {
        m_pToolTip = enEntityManager::Instance().CreateEntityByName(hashstring_entityname("ToolTip"));
        if (!m_pToolTip) {
            return;
        }
    }
    // Counts ticks since the hovered control last changed or a show was last tried, and is
    // compared against m_current.iTimeOut below.
    ++m_iRestCounter;

    CFrontendManager& frontend = CFrontendManager::Instance();
    CAIFrontendControl* control = nullptr;
    const enHitManager* hits = enHitManager::GetLiveInstance();
    // Climbs from the topmost hit through its parents until an entity owns a registered control,
    // so hovering over a child part of a control still finds that control.
    for (CEntity* entity = hits ? hits->GetTopmostMouseHit() : nullptr; entity && !control;
         entity = entity->GetParent()) {
        control = frontend.FindControlByEntity(entity);
    }
    if (control && IsPointerHeldAway(*control)) {
        control = nullptr;
    }
    // Any active input counts as leaving the control. The null then differs from the current
    // control, so the tooltip hides and the counter restarts. Once the input stops, the same
    // control is seen as new and the wait begins again.
    if (CInputDeviceManager::Instance().IsAnyInputActive()) {
        control = nullptr;
    }
    if (control == m_pCurrentControl) {
        // For the same control, a show is tried only when there is a control, the tooltip is
        // hidden and the rest has reached the timeout. ShowToolTip can end hidden (empty text,
        // disabled control), and the counter reset means it is retried only after another full
        // timeout.
        if (!control || m_pToolTip->IsVisible() || m_iRestCounter < m_current.iTimeOut) {
            return;
        }
        m_iRestCounter = 0;
        ShowToolTip();
        return;
    }
    // For a new control, both pointers take it and the wait restarts. A tooltip that is already
    // visible is replaced at once; otherwise the full timeout must pass first.
    m_pCurrentControl = control;
    m_pControl = control;
    m_iRestCounter = 0;
    SetControl(control);
    if (control) {
        if (m_pToolTip->IsVisible()) {
            ShowToolTip();
        }
    } else {
        HideToolTip();
    }
}

void CAIToolTipManager::SetControl(CAIFrontendControl* control)
{
    // Every field starts from the defaults. A control overrides a field only when its value
    // differs from its unset value: -1 for timeout and flags, an empty font, both sizes 0, colour
    // 0. The three bools always come from the control. With no control, the text stays at the
    // default.
    m_current = m_defaults;
    if (!control) {
        return;
    }
    m_current.sText = control->GetToolTipText();
    if (control->GetToolTipTimeOut() != -1) {
        m_current.iTimeOut = control->GetToolTipTimeOut();
    }
    if (!control->GetToolTipFont().empty()) {
        m_current.sFont = control->GetToolTipFont();
    }
    // The sizes are taken as a pair: when either is non-zero, both come from the control.
    if (control->GetToolTipTextSizeX() != 0.0f || control->GetToolTipTextSizeY() != 0.0f) {
        m_current.fSizeX = control->GetToolTipTextSizeX();
        m_current.fSizeY = control->GetToolTipTextSizeY();
    }
    if (control->GetToolTipTextFlags() != -1) {
        m_current.iFlags = control->GetToolTipTextFlags();
    }
    if (control->GetToolTipTextColor() != 0) {
        m_current.dwColor = control->GetToolTipTextColor();
    }
    m_current.bSnapToPivot = control->IsToolTipSnapToPivot();
    m_current.bSnapToCenter = control->IsToolTipSnapToCenter();
    m_current.bShowOnControlDisabled = control->IsToolTipShownOnControlDisabled();
}

void CAIToolTipManager::ShowToolTip()
{
    // The tooltip is hidden first, so every early return below leaves it hidden.
    HideToolTip();
    CAIFrontendControl* control = m_pControl;
    if (control && !m_current.bShowOnControlDisabled && !control->IsEnabled()) {
        return;
    }
    CFrontendManager& frontend = CFrontendManager::Instance();
    // An empty text falls back to the owning dialog's text for this control's ID. It is written
    // into m_current, so later shows for the same control reuse it until SetControl resets it.
    if (m_current.sText.empty() && control && !control->GetOwnerID().empty()) {
        if (const CAIDialog* dialog = frontend.FindDialog(control->GetOwnerID())) {
            m_current.sText = dialog->GetToolTipText(control->GetID());
        }
    }
    if (m_current.sText.empty()) {
        return;
    }
    // The layout is done by the CAIToolTip registered on the tooltip entity; without one, the
    // entity stays hidden.
    CAIToolTip* toolTip = dynamic_cast<CAIToolTip*>(frontend.FindControlByEntity(m_pToolTip));
    if (!toolTip) {
        return;
    }
    SetVisible(m_pToolTip, true);
    static const CBrokerPath s_x("Mouse\\fXPosition"), s_y("Mouse\\fYPosition");
    float ax = 0.0f, ay = 0.0f;
    // The anchor defaults to the mouse position in the broker; a missing value leaves 0.
    CBroker::Instance().GetFloatSubParameter(s_x, ax);
    CBroker::Instance().GetFloatSubParameter(s_y, ay);
    CEntity* controlEntity = control ? control->GetOwner() : nullptr;
    // A pivot snap takes the translation of the control entity's matrix, and a centre snap takes
    // the x-y middle of its subtree's bounding box. The pivot wins when both are set.
    if (m_current.bSnapToPivot && controlEntity) {
        ax = controlEntity->GetMatrix().m[3][0];
        ay = controlEntity->GetMatrix().m[3][1];
    } else if (m_current.bSnapToCenter && controlEntity) {
        const CBox box = controlEntity->CalcSubtreeBoundingBox(false);
        ax = (box.vMin.x + box.vMax.x) * 0.5f;
        ay = (box.vMin.y + box.vMax.y) * 0.5f;
    }
    toolTip->Show(ax, ay, &m_current);
}
