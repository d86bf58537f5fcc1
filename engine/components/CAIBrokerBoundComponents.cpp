/*
 * Ties an entity's visibility or text to values in the CBroker singleton. For the show components,
 * CAIShowOnBrokerValue::Tick reads through the path parsed from sBrokerValue and asks the
 * subclass's Match to compare the value. When the value is found, it sets visibility to the result
 * and updates global visibility; a missing value leaves visibility as it was. CAIShowBrokerText
 * copies a broker string into the owner's text each tick.
 */
#include "engine/components/CAIBrokerBoundComponents.h"

#include "engine/base/StringUtil.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

namespace
{
const hashstring kBrokerValue("sBrokerValue");
const hashstring kIntValue("iValue");
const hashstring kNot("bNot");
const hashstring kBoolValue("bValue");
const hashstring kStringValue("sValue");
const hashstring kCaseSensitive("bCaseSensitive");
const hashstring kRangeMin("fRangeMin");
const hashstring kRangeMax("fRangeMax");
const hashstring kBrokerPath("sBrokerPath");
const hashstring kIdleInvisible("bIdleInvisible");
}

void RegisterBrokerBoundComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIShowOnIntEquals", CAIBoot::MakeCreators<CAIShowOnIntEquals>());
    boot.RegisterAIClass("CAIShowOnBool", CAIBoot::MakeCreators<CAIShowOnBool>());
    boot.RegisterAIClass("CAIShowOnStringEquals", CAIBoot::MakeCreators<CAIShowOnStringEquals>());
    boot.RegisterAIClass("CAIShowOnFloatRange", CAIBoot::MakeCreators<CAIShowOnFloatRange>());
    boot.RegisterAIClass("CAIShowBrokerText", CAIBoot::MakeCreators<CAIShowBrokerText>());
}

// ---- the visibility components ----

void CAIShowOnBrokerValue::ReadBrokerValue(const enXml& element)
{
    // The path is parsed only when the key is present; an empty sBrokerValue makes Tick do
    // nothing.
    if (element.GetStringSubParameter(kBrokerValue, m_sBrokerValue)) {
        CBrokerPath::Parse(m_sBrokerValue, m_brokerPath);
    }
}

void CAIShowOnBrokerValue::WriteBrokerValue(enXml& element) const
{
    element.SetStringSubParameter(kBrokerValue, m_sBrokerValue);
}

void CAIShowOnBrokerValue::Tick()
{
    CEntity* const owner = GetOwner();
    if (m_sBrokerValue.empty() || !owner) {
        return;
    }
    bool match = false;
    if (!Match(m_brokerPath, match)) {
        return;
    }
    owner->SetVisible(match);
    owner->UpdateGlobalVisibility();
}

CAIShowOnIntEquals::CAIShowOnIntEquals(const enXml& element)
{
    // The constructor reuses LoadState, so the configuration and a saved game are read through the
    // same keys.
    LoadState(element);
}

bool CAIShowOnIntEquals::Match(const CBrokerPath& path, bool& match) const
{
    int32_t value = 0;
    if (!CBroker::Instance().GetIntSubParameter(path, value)) {
        return false;
    }
    // bNot inverts the result: a value of 3 with iValue 3 and bNot true hides the owner.
    match = (value == m_iValue) != m_bNot;
    return true;
}

bool CAIShowOnIntEquals::SaveState(enXml& element) const
{
    WriteBrokerValue(element);
    element.SetIntSubParameter(kIntValue, m_iValue);
    element.SetBoolSubParameter(kNot, m_bNot);
    return true;
}

bool CAIShowOnIntEquals::LoadState(const enXml& element)
{
    ReadBrokerValue(element);
    element.GetIntSubParameter(kIntValue, m_iValue);
    element.GetBoolSubParameter(kNot, m_bNot);
    return true;
}

CAIShowOnBool::CAIShowOnBool(const enXml& element)
{
    LoadState(element);
}

bool CAIShowOnBool::Match(const CBrokerPath& path, bool& match) const
{
    bool value = false;
    if (!CBroker::Instance().GetBoolSubParameter(path, value)) {
        return false;
    }
    match = value == m_bValue;
    return true;
}

bool CAIShowOnBool::SaveState(enXml& element) const
{
    WriteBrokerValue(element);
    element.SetBoolSubParameter(kBoolValue, m_bValue);
    return true;
}

bool CAIShowOnBool::LoadState(const enXml& element)
{
    ReadBrokerValue(element);
    element.GetBoolSubParameter(kBoolValue, m_bValue);
    return true;
}

CAIShowOnStringEquals::CAIShowOnStringEquals(const enXml& element)
{
    ReadBrokerValue(element);
    element.GetStringSubParameter(kStringValue, m_sValue);
    element.GetBoolSubParameter(kCaseSensitive, m_bCaseSensitive);
}

bool CAIShowOnStringEquals::Match(const CBrokerPath& path, bool& match) const
{
    std::string value;
    if (!CBroker::Instance().GetStringSubParameter(path, value)) {
        return false;
    }
    // Without case sensitivity, the two strings are compared through EqualsNoCaseAscii.
    match = m_bCaseSensitive ? value == m_sValue : EqualsNoCaseAscii(value, m_sValue);
    return true;
}

CAIShowOnFloatRange::CAIShowOnFloatRange(const enXml& element)
{
    LoadState(element);
}

bool CAIShowOnFloatRange::Match(const CBrokerPath& path, bool& match) const
{
    float value = 0.0f;
    if (!CBroker::Instance().GetFloatSubParameter(path, value)) {
        return false;
    }
    // Both ends of the range are inclusive, so a value equal to fRangeMin or fRangeMax matches. If
    // min exceeds max, or the value is NaN, the comparison is false and the owner is hidden.
    match = m_fRangeMin <= value && value <= m_fRangeMax;
    return true;
}

bool CAIShowOnFloatRange::SaveState(enXml& element) const
{
    WriteBrokerValue(element);
    element.SetFloatSubParameter(kRangeMin, m_fRangeMin);
    element.SetFloatSubParameter(kRangeMax, m_fRangeMax);
    return true;
}

bool CAIShowOnFloatRange::LoadState(const enXml& element)
{
    ReadBrokerValue(element);
    element.GetFloatSubParameter(kRangeMin, m_fRangeMin);
    element.GetFloatSubParameter(kRangeMax, m_fRangeMax);
    return true;
}

// ---- CAIShowBrokerText ----

CAIShowBrokerText::CAIShowBrokerText(const enXml& element)
{
    // The path is parsed only when sBrokerPath is present; without it, Tick returns at once.
    if (element.GetStringSubParameter(kBrokerPath, m_sBrokerPath)) {
        CBrokerPath::Parse(m_sBrokerPath, m_brokerPath);
    }
    element.GetBoolSubParameter(kIdleInvisible, m_bIdleInvisible);
}

void CAIShowBrokerText::Tick()
{
    CEntity* const owner = GetOwner();
    if (m_sBrokerPath.empty() || !owner) {
        return;
    }
    // An owner that is hidden globally skips the broker read, so its text stays as last set until
    // it is shown again.
    if (m_bIdleInvisible && !owner->IsVisibleGlobal()) {
        return;
    }
    std::string text;
    // A string missing from the broker leaves the current text in place.
    if (CBroker::Instance().GetStringSubParameter(m_brokerPath, text)) {
        owner->SetText(std::move(text));
    }
}
