#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/C_AI.h"

class CAIBoot;

// Moves the alpha of its target (the owner, or its parent) back and forth
// between two bounds (ping-pong) or as a saw-tooth, optionally for a limited
// number of bound hits and only while a broker flag is true. When it ends it
// can kill its owner and posts its finish messages.
class CAIBlinkAlpha : public C_AI
{
public:
    explicit CAIBlinkAlpha(const enXml& element);
    explicit CAIBlinkAlpha(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    void Reset() override;
    bool SaveState(enXml& element) const override;
    // Finish messages of a saved game that would open a link (a local file,
    // a web page, the high-score page) are dropped with a log line: a saved
    // game is outside bytes and must not start programs.
    bool LoadState(const enXml& element) override;

    float GetCurrentAlpha() const { return m_fCurrentAlpha; }
    bool  IsFinished() const { return m_bFinished; }
    int32_t GetNumLoopsDone() const { return m_iNumLoopsDone; }
    const std::vector<tMessage>& GetFinishMessages() const { return m_finishMessages; }

private:
    float RandomStartAlpha() const;
    void  SortBounds();

    std::string m_sBrokerValue;
    float       m_fStartAlpha = 255.0f;
    bool        m_bRandomStartAlpha = false;
    float       m_fStartAlphaMin = 0.0f;
    float       m_fStartAlphaMax = 255.0f;
    float       m_fCurrentAlpha = 255.0f;
    float       m_fSpeed = -1.0f;          // per tick; flips in ping-pong
    float       m_fSpeedInitial = -1.0f;
    float       m_fMinAlpha = 0.0f;
    float       m_fMaxAlpha = 255.0f;
    int32_t     m_iInitialWait = 0;        // ticks
    int32_t     m_iInitialWaitTickCounter = 0;
    bool        m_bApplyToSubentities = false;
    bool        m_bApplyToParent = false;
    bool        m_bLooped = true;
    bool        m_bPingPong = true;
    bool        m_bFinished = false;
    bool        m_bMultiplyAlpha = false;
    bool        m_bKillOnFinish = false;
    int32_t     m_iLimitNumLoops = 0;      // bound hits; 0 or less: endless
    int32_t     m_iNumLoopsDone = 0;
    std::vector<tMessage> m_finishMessages;
    CBrokerPath m_brokerPath;
};

// A five-stage envelope: hold a first alpha, ramp to a second, hold it, ramp
// to a third, hold it; then loop or stop. Counts game ticks, or real time in
// whole ticks with "bRealTime".
class CAIFadeByAlpha : public C_AI
{
public:
    explicit CAIFadeByAlpha(const enXml& element);
    explicit CAIFadeByAlpha(CEntity& owner);

    void Tick() override;
    // Back to stage 0 with a fresh time mark; a finished fade stays finished
    // and so plays stages 0 to 3 once more, then stays silent in stage 4.
    void Reset() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    int32_t GetStage() const { return m_eCurStage; }
    int32_t GetNumTicks() const { return m_iNumTicks; }
    bool    IsFinished() const { return m_bFinished; }

private:
    // The configuration keys, which the constructor and LoadState share.
    void  ReadEnvelope(const enXml& element);
    float StageAlpha() const;

    float   m_fAlpha1 = 255.0f;
    float   m_fAlpha2 = 255.0f;
    float   m_fAlpha3 = 255.0f;
    int32_t m_stageLength[5] = {};   // ticks of stages 0 .. 4
    int32_t m_eCurStage = 0;         // 0 .. 4
    bool    m_bApplyToSubentities = false;
    bool    m_bLooped = true;
    bool    m_bFinished = false;
    bool    m_bKillOnFinish = false;
    bool    m_bRealTime = false;
    bool    m_bFadeOnlyOnVisible = false;
    int32_t m_iNumTicks = 0;
    bool    m_bFirstTick = true;
    double  m_dTimeMark = 0.0;       // application seconds counted into ticks so far
    int32_t m_iElapsedTicks = 0;
};

// Follows a broker flag: moves the alpha towards one value while it is true
// and towards another while it is false; can hide or kill the owner on
// arriving. Once arrived it writes nothing until the flag changes.
class CAIFadeOnBool : public C_AI
{
public:
    explicit CAIFadeOnBool(const enXml& element);
    explicit CAIFadeOnBool(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    float GetCurrentAlpha() const { return m_fCurAlpha; }

private:
    // The keys of times and speeds, as the constructor and LoadState read them.
    void ReadTimes(const enXml& element, bool withCommonTime);

    std::string m_sBrokerValue;
    bool        m_bDefaultValue = false;
    float       m_fAlphaOnTrue = 255.0f;
    float       m_fAlphaOnFalse = 0.0f;
    float       m_fSpeedFalseTrue = 10.0f;    // per tick
    float       m_fSpeedTrueFalse = -10.0f;   // per tick
    bool        m_bHideOnTrue = false;
    bool        m_bHideOnFalse = false;
    bool        m_bKillOnTrue = false;
    bool        m_bKillOnFalse = false;
    bool        m_bApplyToSubentities = false;
    bool        m_bFixedOnTrue = false;
    bool        m_bFixedOnFalse = false;
    float       m_fCurAlpha = 255.0f;
    CBrokerPath m_brokerPath;
};

// Registers "CAIBlinkAlpha", "CAIFadeByAlpha" and "CAIFadeOnBool" with the
// component factory.
void RegisterAlphaComponentClasses(CAIBoot& boot);
