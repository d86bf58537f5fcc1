#pragma once
#include <cstdint>
#include <string>

#include "engine/broker/CBroker.h"
#include "engine/entity/C_AI.h"

class CAIBoot;

// Components that bind the owner to a broker value, polled every tick. The
// four visibility components set the owner's bVisible to the match on every
// tick the value is present (so they override other writers once a tick);
// an absent value leaves the visibility as it is.
class CAIShowOnBrokerValue : public C_AI
{
public:
    void Tick() override;

protected:
    CAIShowOnBrokerValue() = default;
    explicit CAIShowOnBrokerValue(CEntity& owner) : C_AI(&owner) {}

    // Whether the value at the path is present, and if so the match.
    virtual bool Match(const CBrokerPath& path, bool& match) const = 0;

    // "sBrokerValue", split into the path when present.
    void ReadBrokerValue(const enXml& element);
    void WriteBrokerValue(enXml& element) const;

    std::string m_sBrokerValue;
    CBrokerPath m_brokerPath;
};

// Visible while an integer equals "iValue" (with "bNot", while it differs).
class CAIShowOnIntEquals : public CAIShowOnBrokerValue
{
public:
    explicit CAIShowOnIntEquals(const enXml& element);
    explicit CAIShowOnIntEquals(CEntity& owner) : CAIShowOnBrokerValue(owner) {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

private:
    bool Match(const CBrokerPath& path, bool& match) const override;

    int32_t m_iValue = 0;
    bool    m_bNot = false;
};

// Visible while a bool equals "bValue".
class CAIShowOnBool : public CAIShowOnBrokerValue
{
public:
    explicit CAIShowOnBool(const enXml& element);
    explicit CAIShowOnBool(CEntity& owner) : CAIShowOnBrokerValue(owner) {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

private:
    bool Match(const CBrokerPath& path, bool& match) const override;

    bool m_bValue = true;
};

// Visible while a text equals "sValue", byte for byte or (without
// "bCaseSensitive") ignoring the case of A to Z. Not restored from saves.
class CAIShowOnStringEquals : public CAIShowOnBrokerValue
{
public:
    explicit CAIShowOnStringEquals(const enXml& element);
    explicit CAIShowOnStringEquals(CEntity& owner) : CAIShowOnBrokerValue(owner) {}

private:
    bool Match(const CBrokerPath& path, bool& match) const override;

    std::string m_sValue;
    bool        m_bCaseSensitive = true;
};

// Visible while a float lies in [fRangeMin, fRangeMax].
class CAIShowOnFloatRange : public CAIShowOnBrokerValue
{
public:
    explicit CAIShowOnFloatRange(const enXml& element);
    explicit CAIShowOnFloatRange(CEntity& owner) : CAIShowOnBrokerValue(owner) {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

private:
    bool Match(const CBrokerPath& path, bool& match) const override;

    float m_fRangeMin = 0.0f;
    float m_fRangeMax = 0.0f;
};

// Copies the text of a broker value (any type: the broker holds text) into
// the owner's text label every tick, while the owner is visible (always,
// without "bIdleInvisible"). Not restored from saves.
class CAIShowBrokerText : public C_AI
{
public:
    explicit CAIShowBrokerText(const enXml& element);
    explicit CAIShowBrokerText(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

private:
    std::string m_sBrokerPath;
    bool        m_bIdleInvisible = true;
    CBrokerPath m_brokerPath;
};

// Registers the five classes above with the component factory.
void RegisterBrokerBoundComponentClasses(CAIBoot& boot);
