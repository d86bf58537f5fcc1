/*
 * Maps a float value linearly to the thumb's position along the track, and maps a drag position
 * back to a value. The XML constructor reads the range, the broker path, the orientation, the
 * initial value, the step and the cursor. Measure caches the world boxes of "Track" and "Thumb"
 * until the owner moves, and SetValue and ProcessInput both place the thumb from those boxes. Tick
 * hides the thumb on the first tick, places it on the second, and from then on follows the broker
 * value and processes the drag.
 */
#include "engine/frontend/CAISlider.h"

#include <strings.h>

#include <cmath>

#include "engine/base/MathTypes.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/entity/enHitManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/log/CDebugLog.h"

namespace {

// The boxes hold this until Measure fills them; m_bMeasured, not the box, decides whether they are
// used.
CBox UnmeasuredBox()
{
    CBox box;
    box.vMax = CVector3(-kFloatEpsilon, -kFloatEpsilon, -kFloatEpsilon);
    return box;
}

// A box that was never filled is expected to fail this, which keeps the slider unmeasured.
bool IsOrdered(const CBox& box)
{
    return box.vMin.x <= box.vMax.x && box.vMin.y <= box.vMax.y && box.vMin.z <= box.vMax.z;
}

// All slider arithmetic runs on one axis: y for a vertical slider, x otherwise.
float Axis(const CVector3& v, bool vertical) { return vertical ? v.y : v.x; }

// The same within the relative tolerance of a float, so that a position
// that only wobbles in its last bit does not make the slider measure again.
bool Unchanged(float current, float remembered)
{
    // A zero current value cannot be divided by, so an absolute tolerance is used instead. A
    // remembered value of the opposite sign gives a negative ratio and counts as moved.
    if (current == 0.0f) {
        return remembered >= -kFloatEpsilon && remembered <= kFloatEpsilon;
    }
    const float ratio = remembered / current;
    return ratio >= 0.99999988f && ratio <= 1.00000012f;
}

// A cursor request for this tick; the first request of a tick wins.
void RequestMouseCursor(const std::string& image)
{
    static const CBrokerPath s_cursor("Mouse\\sCursor");
    std::string current;
    CBroker& broker = CBroker::Instance();
    // The image is written when the cursor entry cannot be read or is empty.
    if (!broker.GetStringSubParameter(s_cursor, current) || current.empty()) {
        broker.SetStringSubParameter(s_cursor, image);
    }
}

// The result is true only if both coordinates were read; z is left untouched.
bool ReadMousePosition(CVector3& position)
{
    static const CBrokerPath s_x("Mouse\\fXPosition");
    static const CBrokerPath s_y("Mouse\\fYPosition");
    const CBroker& broker = CBroker::Instance();
    return broker.GetFloatSubParameter(s_x, position.x) && broker.GetFloatSubParameter(s_y, position.y);
}

// The thumb's box around its own position, in screen units. An entity file
// gives no local box to a text label (its box is measured from the font into
// the world box) nor a scaled one to a model whose entity matrix sizes it, so
// the world box is taken, forced even where the entity keeps none, and moved
// back to the thumb's origin.
CBox ThumbExtent(CEntity& thumb)
{
    thumb.UpdateWorldBoundingBox(true);
    const CVector3 at = GetTranslation(thumb.GetGlobalMatrix());
    CBox box = thumb.GetWorldBB();
    // An unordered box is passed on unchanged, so Measure sees it and stays unmeasured.
    if (!IsOrdered(box)) {
        return box;
    }
    // The box becomes an offset from the thumb origin. Example: a thumb at x = 50 with a world box
    // of 40..60 gives -10..10.
    box.vMin = box.vMin - at;
    box.vMax = box.vMax - at;
    return box;
}

struct tSliderKeys
{
    hashstring rangeMin{"fRangeMin"}, rangeMax{"fRangeMax"}, broker{"sBrokerValue"}, vertical{"bVertical"};
    hashstring initial{"fInitialValue"}, step{"fValueStep"}, cursor{"sMouseCursor"};
};

}  // namespace

CAISlider::CAISlider(CEntity& owner) : CAIFrontendControl(owner), m_trackBox(UnmeasuredBox()), m_thumbBox(UnmeasuredBox())
{
}

CAISlider::CAISlider(const enXml& element)
    : CAIFrontendControl(element), m_trackBox(UnmeasuredBox()), m_thumbBox(UnmeasuredBox())
{
    static const tSliderKeys s_keys;
    element.GetFloatSubParameter(s_keys.rangeMin, m_fRangeMin);
    element.GetFloatSubParameter(s_keys.rangeMax, m_fRangeMax);
    // The path is parsed only when one is given. An empty m_sBrokerValue turns the broker
    // mirroring off in Tick and ProcessInput.
    if (element.GetStringSubParameter(s_keys.broker, m_sBrokerValue)) {
        CBrokerPath::Parse(m_sBrokerValue, m_brokerPath);
    }
    element.GetBoolSubParameter(s_keys.vertical, m_bVertical);
    element.GetFloatSubParameter(s_keys.initial, m_fValue);
    // A negative step is taken as its magnitude, and a step of zero means no snapping.
    if (element.GetFloatSubParameter(s_keys.step, m_fValueStep)) {
        m_fValueStep = std::fabs(m_fValueStep);
    }
    element.GetStringSubParameter(s_keys.cursor, m_sMouseCursor);
    CheckRange();
}

CAISlider::~CAISlider() = default;

void CAISlider::Refuse(const char* why)
{
    // The log line is written only on the first refusal, but every call stops the drag.
    if (!m_bRefused) {
        CDebugLog::Instance().LogLevel(1, "Warning: Slider \"%s\" refused: %s.", GetID().c_str(), why);
    }
    m_bRefused = true;
    m_bDragging = false;
}

bool CAISlider::CheckRange()
{
    // Also refuses limits that are not numbers: every position would map to NaN.
    if (!(m_fRangeMin != m_fRangeMax) || !std::isfinite(m_fRangeMin) || !std::isfinite(m_fRangeMax)) {
        Refuse("its range limits are equal");
        return false;
    }
    return true;
}

// This returns false when no control has this id or the control is not a slider. The broker is not
// written.
bool CAISlider::SetSliderValue(const hashstring& id, float value)
{
    CAISlider* slider = dynamic_cast<CAISlider*>(CFrontendManager::Instance().FindControl(id, false));
    if (!slider) {
        return false;
    }
    slider->SetValue(value);
    return true;
}

float CAISlider::GetSliderValue(const hashstring& id, float defaultValue)
{
    const CAISlider* slider = dynamic_cast<const CAISlider*>(CFrontendManager::Instance().FindControl(id, false));
    return slider ? slider->GetValue() : defaultValue;
}

// Reversed limits (minimum > maximum) are allowed. A valid range lifts the refusal, while an
// invalid one keeps or sets it. The current value is then clamped into the new range and the thumb
// is placed.
void CAISlider::SetRange(float minimum, float maximum)
{
    m_fRangeMin = minimum;
    m_fRangeMax = maximum;
    if (CheckRange()) {
        m_bRefused = false;
        m_bMeasured = false;   // the track check runs again
    }
    SetValue(m_fValue);
}

void CAISlider::Measure()
{
    CEntity* owner = GetOwner();
    if (!owner) {
        return;
    }
    // Once measured, the boxes are reused until the owner's global position changes.
    if (m_bMeasured) {
        const CVector3 now = GetTranslation(owner->GetGlobalMatrix());
        if (Unchanged(now.x, m_rememberedPosition.x) && Unchanged(now.y, m_rememberedPosition.y) &&
            Unchanged(now.z, m_rememberedPosition.z)) {
            return;
        }
        m_rememberedPosition = now;
    }
    CEntity* track = owner->GetChildByName("Track");
    CEntity* thumb = owner->GetChildByName("Thumb");
    if (!track || !thumb) {
        return;
    }
    // The owner's global matrix is refreshed first, so the boxes reflect where it is now.
    owner->UpdateGlobalMatrix(true);
    track->UpdateWorldBoundingBox(false);
    m_trackBox = track->GetWorldBB();
    m_thumbBox = ThumbExtent(*thumb);
    m_bMeasured = IsOrdered(m_trackBox) && IsOrdered(m_thumbBox);
    if (m_bMeasured) {
        // lo and hi are the thumb origins at which the thumb's box touches each end of the track.
        // Example: a track at 100..300 with a thumb box of -10..10 gives 110..290. A thumb as wide
        // as the track or wider leaves no travel.
        const float lo = Axis(m_trackBox.vMin, m_bVertical) - Axis(m_thumbBox.vMin, m_bVertical);
        const float hi = Axis(m_trackBox.vMax, m_bVertical) - Axis(m_thumbBox.vMax, m_bVertical);
        if (!(hi > lo)) {
            Refuse("its track is no longer than its thumb");
        }
    }
}

void CAISlider::SetValue(float value)
{
    // Clamping between the lesser and the greater limit lets a reversed range work. A NaN leaves
    // the value unchanged.
    const float lo = std::fmin(m_fRangeMin, m_fRangeMax);
    const float hi = std::fmax(m_fRangeMin, m_fRangeMax);
    if (std::isnan(value)) {
        return;
    }
    m_fValue = std::fmin(std::fmax(value, lo), hi);
    Measure();
    CEntity* owner = GetOwner();
    CEntity* thumb = owner ? owner->GetChildByName("Thumb") : nullptr;
    if (m_bRefused || !m_bMeasured || !thumb || !owner->GetChildByName("Track")) {
        return;
    }
    const float a = Axis(m_trackBox.vMin, m_bVertical) - Axis(m_thumbBox.vMin, m_bVertical);
    const float span = (Axis(m_trackBox.vMax, m_bVertical) - Axis(m_thumbBox.vMax, m_bVertical)) - a;
    CMatrix global = thumb->GetGlobalMatrix();
    // Example: thumb travel 110..290, range 0..100 and value 25 give 110 + 25 * 180 / 100 = 155.
    // For the reversed range 100..0 the same value gives 110 + (-75) * 180 / (-100) = 245.
    global.m[3][m_bVertical ? 1 : 0] = a + (m_fValue - m_fRangeMin) * span / (m_fRangeMax - m_fRangeMin);
    // Only the global matrix is given; the local one is derived from it, so the thumb keeps this
    // place under its parent.
    thumb->SetGlobalMatrix(global);
    thumb->UpdateLocalMatrixFromGlobal();
}

void CAISlider::Tick()
{
    ++m_iTicks;
    CEntity* owner = GetOwner();
    if (!owner) {
        return;
    }
    CEntity* thumb = owner->GetChildByName("Thumb");
    // On the first tick the thumb is only hidden and nothing is measured. On the second it is
    // shown again and placed from the stored value.
    if (m_iTicks == 1) {
        if (thumb) {
            thumb->SetVisible(false);
            thumb->UpdateGlobalVisibility();
        }
        return;
    }
    if (m_iTicks == 2) {
        if (thumb) {
            thumb->SetVisible(true);
            thumb->UpdateGlobalVisibility();
        }
        SetValue(m_fValue);
    }
    if (!m_sBrokerValue.empty()) {
        float brokerValue = 0.0f;
        // A broker value that differs from the slider moves it. SetValue does not write back, so
        // the two cannot echo each other.
        if (CBroker::Instance().GetFloatSubParameter(m_brokerPath, brokerValue) && brokerValue != m_fValue) {
            SetValue(brokerValue);
        }
    }
    ProcessInput();
}

// Tick has already checked that the owner exists.
void CAISlider::ProcessInput()
{
    CEntity* owner = GetOwner();
    CEntity* track = owner->GetChildByName("Track");
    CEntity* thumb = owner->GetChildByName("Thumb");
    if (!track || !thumb) {
        if (!m_bWarnedParts) {
            m_bWarnedParts = true;
            CDebugLog::Instance().LogLevel(1, "Warning: CAISlider: entity \"%s\" has no \"%s\" child; the slider stays still.",
                                           owner->GetName().c_str(), track ? "Thumb" : "Track");
        }
        return;
    }
    Measure();
    if (!owner->IsVisibleGlobal() || m_bRefused) {
        return;
    }
    // A slider inside a dialog reacts only while that dialog is the active one; the ids are
    // compared without regard to case.
    if (!GetOwnerID().empty()) {
        const hashstring& active = CFrontendManager::Instance().GetActiveDialogID();
        if (strcasecmp(GetOwnerID().c_str(), active.c_str()) != 0) {
            return;
        }
    }
    const enHitManager* hits = enHitManager::GetLiveInstance();
    // Only the track itself being topmost counts. A drag starts with a press over it and then
    // continues while the button is held, even off the track.
    const bool over = hits && hits->GetTopmostMouseHit() == track;
    if (!m_bDragging && over && IsPointerPressed()) {
        m_bDragging = true;
    }
    if ((m_bDragging || over) && !m_sMouseCursor.empty()) {
        RequestMouseCursor(m_sMouseCursor);
    }
    if (!m_bDragging) {
        return;
    }
    if (!IsPointerHeld()) {
        m_bDragging = false;
        return;
    }
    CVector3 mouse;
    if (!m_bMeasured || !ReadMousePosition(mouse)) {
        return;
    }
    const float lo = Axis(m_trackBox.vMin, m_bVertical) - Axis(m_thumbBox.vMin, m_bVertical);
    const float hi = Axis(m_trackBox.vMax, m_bVertical) - Axis(m_thumbBox.vMax, m_bVertical);
    float m = Axis(mouse, m_bVertical);
    // The pointer is clamped to the thumb travel. A NaN fails both comparisons and passes through,
    // so it is caught after the clamp.
    m = m < lo ? lo : (m > hi ? hi : m);
    if (std::isnan(m)) {
        return;
    }
    CMatrix global = thumb->GetGlobalMatrix();
    global.m[3][m_bVertical ? 1 : 0] = m;
    thumb->SetGlobalMatrix(global);
    // This is the inverse of SetValue's mapping. Example: travel 110..290, range 0..100 and
    // pointer 155 give 25.
    float value = (m - lo) * (m_fRangeMax - m_fRangeMin) / (hi - lo) + m_fRangeMin;
    if (m_fValueStep > kFloatEpsilon) {
        const float q = (value - m_fRangeMin) / m_fValueStep;
        // The quotient is rounded half away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
        // Example: range 0..100, step 10 and value 37 give q = 3.7 and n = 4, so SetValue(40)
        // snaps the thumb.
        const float n = std::trunc(q > 0.0f ? q + 0.5f : (q < 0.0f ? q - 0.5f : 0.0f));
        SetValue(n * m_fValueStep + m_fRangeMin);
        value = m_fValue;
    } else {
        // Without a step the pointer already lies within the travel, so the value needs no clamp.
        // The local matrix is derived here because SetValue is not called.
        m_fValue = value;
        thumb->UpdateLocalMatrixFromGlobal();
    }
    // A drag writes the broker only with a finite value.
    if (!m_sBrokerValue.empty() && std::isfinite(value)) {
        CBroker::Instance().SetFloatSubParameter(m_brokerPath, value);
    }
}
