/*
 * Drives an entity's alpha factor every tick through three AI components, which
 * RegisterAlphaComponentClasses makes available under their class names. CAIBlinkAlpha moves alpha
 * by a fixed step per tick between two bounds, then wraps, bounces or finishes; on finishing it
 * may kill its owner and posts its finish messages. CAIFadeByAlpha plays a five-stage envelope
 * (hold, ramp, hold, ramp, hold), counted in ticks or in real time. CAIFadeOnBool fades toward one
 * of two alphas depending on a broker flag, and can hide or kill the owner when it arrives. Data
 * and saves give speeds and times in seconds, while the classes keep them in ticks; constructors
 * read the data, and SaveState/LoadState convert back and forth under the same keys.
 */
#include "engine/components/CAIAlphaComponents.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/app/GameFrame.h"
#include "engine/base/AppTimer.h"
#include "engine/base/CRandom.h"
#include "engine/base/MathTypes.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{
// The constructors, SaveState and LoadState all use these same keys, so renaming one changes what
// both data files and saves are read under.
const hashstring kBrokerValue("sBrokerValue");
const hashstring kRandomStartAlpha("bRandomStartAlpha");
const hashstring kStartAlpha("fStartAlpha");
const hashstring kStartAlphaMin("fStartAlphaMin");
const hashstring kStartAlphaMax("fStartAlphaMax");
const hashstring kCurrentAlpha("fCurrentAlpha");
const hashstring kSpeed("fSpeed");
const hashstring kSpeedInitial("fSpeedInitial");
const hashstring kMinAlpha("fMinAlpha");
const hashstring kMaxAlpha("fMaxAlpha");
const hashstring kInitialWaitTime("fInitialWaitTime");
const hashstring kInitialWaitTickCounter("iInitialWaitTickCounter");
const hashstring kApplyToSubentities("bApplyToSubentities");
const hashstring kApplyToParent("bApplyToParent");
const hashstring kLooped("bLooped");
const hashstring kPingPong("bPingPong");
const hashstring kFinished("bFinished");
const hashstring kMultiplyAlpha("bMultiplyAlpha");
const hashstring kKillOnFinish("bKillOnFinish");
const hashstring kLimitNumLoops("iLimitNumLoops");
const hashstring kNumLoopsDone("iNumLoopsDone");
const hashstring kFinishMessage("sFinishMessage");

const hashstring kCurStage("eCurStage");
// kAlpha[0..2] map to m_fAlpha1..3. kStageTime is indexed by stage: 0 holds alpha 1, 1 ramps from
// 1 to 2, 2 holds alpha 2, 3 ramps from 2 to 3, and 4 holds alpha 3.
const hashstring kAlpha[3] = {hashstring("fAlpha1"), hashstring("fAlpha2"), hashstring("fAlpha3")};
const hashstring kStageTime[5] = {hashstring("fTime1"), hashstring("fTime12"), hashstring("fTime2"),
                                  hashstring("fTime23"), hashstring("fTime3")};
const hashstring kRealTime("bRealTime");
const hashstring kFadeOnlyOnVisible("bFadeOnlyOnVisible");
const hashstring kFirstTick("bFirstTick");
const hashstring kNumTicks("iNumTicks");

const hashstring kDefaultValue("bDefaultValue");
const hashstring kAlphaOnTrue("fAlphaOnTrue");
const hashstring kAlphaOnFalse("fAlphaOnFalse");
const hashstring kInitialAlpha("fInitialAlpha");
const hashstring kTime("fTime");
const hashstring kTimeFalseTrue("fTimeFalseTrue");
const hashstring kTimeTrueFalse("fTimeTrueFalse");
const hashstring kHideOnTrue("bHideOnTrue");
const hashstring kHideOnFalse("bHideOnFalse");
const hashstring kKillOnTrue("bKillOnTrue");
const hashstring kKillOnFalse("bKillOnFalse");
const hashstring kFixedOnTrue("bFixedOnTrue");
const hashstring kFixedOnFalse("bFixedOnFalse");
const hashstring kCurAlpha("fCurAlpha");

// Reads a broker path key: the text, and the path split once.
void ReadBrokerValue(const enXml& element, std::string& text, CBrokerPath& path)
{
    // The path is parsed only when the key is present; otherwise both text and path keep their
    // earlier values, and an empty text means the component is ungated.
    if (element.GetStringSubParameter(kBrokerValue, text)) {
        CBrokerPath::Parse(text, path);
    }
}

// The flag at `path`; `fallback` when the broker has none.
bool ReadFlag(const CBrokerPath& path, bool fallback)
{
    bool value = fallback;
    CBroker::Instance().GetBoolSubParameter(path, value);
    return value;
}

// LoadState uses this to drop saved finish messages of the three link-opening kinds.
bool OpensLink(const tMessage& message)
{
    return message.iID == MSG_OPEN_LOCAL_LINK || message.iID == MSG_OPEN_WEB_LINK ||
           message.iID == MSG_OPEN_HIGH_SCORE_LINK;
}

// The change per tick that covers `change` in t seconds; a t too small to
// divide by is one tick. The divisor is formed in double precision: with a
// t of one tick the step then falls a hair short of the whole change, so
// such a fade writes one value just below its end before it arrives, as
// the data's fades were tuned for.
float FadeSpeed(float change, float t)
{
    // Example: a change of 200 with t = 4 gives 200 / (4 × kTicksPerSecond) per tick, which is 50
    // per second. A t of 0 becomes a one-tick fade.
    const float seconds = std::fabs(t) < kFloatEpsilon ? kTickInterval : t;
    return static_cast<float>(double(change) / (kTicksPerSecond * double(seconds)));
}
}

// Each class is registered under its own class name, the name data uses to pick it.
void RegisterAlphaComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIBlinkAlpha", CAIBoot::MakeCreators<CAIBlinkAlpha>());
    boot.RegisterAIClass("CAIFadeByAlpha", CAIBoot::MakeCreators<CAIFadeByAlpha>());
    boot.RegisterAIClass("CAIFadeOnBool", CAIBoot::MakeCreators<CAIFadeOnBool>());
}

// ---- CAIBlinkAlpha ----

CAIBlinkAlpha::CAIBlinkAlpha(const enXml& element)
{
    // The gate is read first; Tick skips gating whenever this text is empty.
    ReadBrokerValue(element, m_sBrokerValue, m_brokerPath);
    element.GetBoolSubParameter(kRandomStartAlpha, m_bRandomStartAlpha);
    element.GetFloatSubParameter(kStartAlpha, m_fStartAlpha);
    element.GetFloatSubParameter(kStartAlphaMin, m_fStartAlphaMin);
    element.GetFloatSubParameter(kStartAlphaMax, m_fStartAlphaMax);
    // This must follow the three start reads, because the random range and the fixed start both
    // come from them.
    m_fCurrentAlpha = m_bRandomStartAlpha ? RandomStartAlpha() : m_fStartAlpha;
    // Data gives the speed per second, and it is stored per tick. m_fSpeedInitial is set only
    // here, so Reset restores the data speed after any ping-pong reversals.
    if (element.GetFloatSubParameter(kSpeed, m_fSpeed)) {
        m_fSpeed /= kTicksPerSecond;
        m_fSpeedInitial = m_fSpeed;
    }
    element.GetFloatSubParameter(kMinAlpha, m_fMinAlpha);
    element.GetFloatSubParameter(kMaxAlpha, m_fMaxAlpha);
    float wait = 0.0f;
    if (element.GetFloatSubParameter(kInitialWaitTime, wait)) {
        // The wait is kept both as the original length and as the running counter, so Reset can
        // start it again.
        m_iInitialWait = SecondsToTicks(wait);
        m_iInitialWaitTickCounter = m_iInitialWait;
    }
    element.GetBoolSubParameter(kApplyToSubentities, m_bApplyToSubentities);
    element.GetBoolSubParameter(kApplyToParent, m_bApplyToParent);
    element.GetBoolSubParameter(kLooped, m_bLooped);
    element.GetBoolSubParameter(kPingPong, m_bPingPong);
    element.GetBoolSubParameter(kMultiplyAlpha, m_bMultiplyAlpha);
    element.GetBoolSubParameter(kKillOnFinish, m_bKillOnFinish);
    // Sorting after both bounds are read makes min ≤ max, which Tick's range test and its wrap
    // formula rely on.
    SortBounds();
    element.GetIntSubParameter(kLimitNumLoops, m_iLimitNumLoops);
    CMessagesBroker::ReadMessageList(element, kFinishMessage, m_finishMessages);
}

// Maps r linearly onto the range: with min 50 and max 150, r = 0 gives 50, r = 32767 gives 150,
// and r = 16384 gives about 100.
float CAIBlinkAlpha::RandomStartAlpha() const
{
    const float r = static_cast<float>(CRandom::Next());
    return m_fStartAlphaMin + r * (m_fStartAlphaMax - m_fStartAlphaMin) * (1.0f / 32767.0f);
}

void CAIBlinkAlpha::SortBounds()
{
    if (m_fMinAlpha > m_fMaxAlpha) {
        std::swap(m_fMinAlpha, m_fMaxAlpha);
    }
}

void CAIBlinkAlpha::Tick()
{
    CEntity* const owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    CEntity* target = owner;
    // Falls back to the owner when there is no parent. Kill and the finish messages always use the
    // owner, never the target.
    if (m_bApplyToParent && owner->GetParent()) {
        target = owner->GetParent();
    }
    // The closed gate holds the start alpha (truncated, not clamped).
    if (!m_sBrokerValue.empty() && !ReadFlag(m_brokerPath, false)) {
        target->SetAlphaFactor(static_cast<uint32_t>(TruncateToInt(m_fStartAlpha)), m_bApplyToSubentities);
        return;
    }

    // While the gate is closed, none of the state below advances: not the wait, not the alpha, not
    // the loop count.
    if (!m_bFinished) {
        // The value is taken before the decrement, so a wait of 3 holds for the ticks that see 3,
        // 2 and 1 and moves on the fourth. The counter keeps falling below zero afterwards,
        // stopping at INT32_MIN.
        const int32_t waitBefore = m_iInitialWaitTickCounter;
        if (m_iInitialWaitTickCounter > INT32_MIN) {
            --m_iInitialWaitTickCounter;
        }
        if (waitBefore <= 0) {
            m_fCurrentAlpha += m_fSpeed;
            // Leaving the range strictly, on either side, counts as one loop.
            if (m_fCurrentAlpha < m_fMinAlpha || m_fCurrentAlpha > m_fMaxAlpha) {
                if (m_iNumLoopsDone < INT32_MAX) {
                    ++m_iNumLoopsDone;
                }
                // A limit of 0 or less means unlimited. With a limit of 3, the third crossing
                // makes done = 3, so the component finishes there instead of wrapping.
                if (m_bLooped && (m_iLimitNumLoops <= 0 || m_iNumLoopsDone < m_iLimitNumLoops)) {
                    const float clamped = std::min(std::max(m_fCurrentAlpha, m_fMinAlpha), m_fMaxAlpha);
                    if (m_bPingPong) {
                        // Ping-pong reverses the direction and parks the alpha on the bound it
                        // crossed.
                        m_fSpeed = -m_fSpeed;
                        m_fCurrentAlpha = clamped;
                    } else {
                        // Wrap mirrors through the range. With bounds 0..255, going up from 250 by
                        // 10 gives 260, clamped to 255, which becomes 0 + 255 − 255 = 0. A
                        // downward crossing lands on max the same way.
                        m_fCurrentAlpha = m_fMinAlpha + m_fMaxAlpha - clamped;
                    }
                } else {
                    // Once finished, the alpha no longer changes, but the code below still writes
                    // it every tick. Finish messages are addressed to the owner's ID.
                    m_bFinished = true;
                    if (m_bKillOnFinish) {
                        owner->Kill();
                    }
                    CMessagesBroker::Instance().PostMessages(m_finishMessages, owner->GetID());
                }
            }
        }
    }

    // Clamped to 0..255. The multiply mode scales by the target's alpha: a target at 128 with
    // alpha 255 gives 128.
    float alpha = std::min(std::max(m_fCurrentAlpha, 0.0f), 255.0f);
    if (m_bMultiplyAlpha) {
        alpha = static_cast<float>(target->GetAlpha()) * alpha * (1.0f / 255.0f);
    }
    target->SetAlphaFactor(AlphaByte(alpha), m_bApplyToSubentities);
}

// A random start is rolled again, and the speed returns to its initial sign and size.
void CAIBlinkAlpha::Reset()
{
    m_fCurrentAlpha = m_bRandomStartAlpha ? RandomStartAlpha() : m_fStartAlpha;
    m_iInitialWaitTickCounter = m_iInitialWait;
    m_fSpeed = m_fSpeedInitial;
    m_bFinished = false;
    m_iNumLoopsDone = 0;
}

bool CAIBlinkAlpha::SaveState(enXml& element) const
{
    element.SetStringSubParameter(kBrokerValue, m_sBrokerValue);
    element.SetBoolSubParameter(kRandomStartAlpha, m_bRandomStartAlpha);
    element.SetFloatSubParameter(kStartAlpha, m_fStartAlpha);
    element.SetFloatSubParameter(kStartAlphaMin, m_fStartAlphaMin);
    element.SetFloatSubParameter(kStartAlphaMax, m_fStartAlphaMax);
    element.SetFloatSubParameter(kCurrentAlpha, m_fCurrentAlpha);
    // Both speeds go back to per-second values. The current speed is saved apart from the initial
    // one, so a reversed ping-pong direction survives a save.
    element.SetFloatSubParameter(kSpeed, m_fSpeed * kTicksPerSecond);
    element.SetFloatSubParameter(kSpeedInitial, m_fSpeedInitial * kTicksPerSecond);
    element.SetFloatSubParameter(kMinAlpha, m_fMinAlpha);
    element.SetFloatSubParameter(kMaxAlpha, m_fMaxAlpha);
    // The wait length is saved as seconds, but the counter is saved as raw ticks.
    element.SetFloatSubParameter(kInitialWaitTime, static_cast<float>(m_iInitialWait) * kTickInterval);
    element.SetIntSubParameter(kInitialWaitTickCounter, m_iInitialWaitTickCounter);
    element.SetBoolSubParameter(kApplyToSubentities, m_bApplyToSubentities);
    element.SetBoolSubParameter(kApplyToParent, m_bApplyToParent);
    element.SetBoolSubParameter(kLooped, m_bLooped);
    element.SetBoolSubParameter(kPingPong, m_bPingPong);
    element.SetBoolSubParameter(kFinished, m_bFinished);
    element.SetBoolSubParameter(kMultiplyAlpha, m_bMultiplyAlpha);
    element.SetBoolSubParameter(kKillOnFinish, m_bKillOnFinish);
    element.SetIntSubParameter(kLimitNumLoops, m_iLimitNumLoops);
    element.SetIntSubParameter(kNumLoopsDone, m_iNumLoopsDone);
    CMessagesBroker::WriteMessageList(element, kFinishMessage, m_finishMessages);
    return true;
}

bool CAIBlinkAlpha::LoadState(const enXml& element)
{
    // The broker path is not saved; it is rebuilt from the saved text here.
    ReadBrokerValue(element, m_sBrokerValue, m_brokerPath);
    element.GetBoolSubParameter(kRandomStartAlpha, m_bRandomStartAlpha);
    element.GetFloatSubParameter(kStartAlpha, m_fStartAlpha);
    element.GetFloatSubParameter(kStartAlphaMin, m_fStartAlphaMin);
    element.GetFloatSubParameter(kStartAlphaMax, m_fStartAlphaMax);
    element.GetFloatSubParameter(kCurrentAlpha, m_fCurrentAlpha);
    if (element.GetFloatSubParameter(kSpeed, m_fSpeed)) {
        m_fSpeed /= kTicksPerSecond;
    }
    // Unlike the constructor, the initial speed comes from its own key instead of being copied
    // from the current speed.
    if (element.GetFloatSubParameter(kSpeedInitial, m_fSpeedInitial)) {
        m_fSpeedInitial /= kTicksPerSecond;
    }
    element.GetFloatSubParameter(kMinAlpha, m_fMinAlpha);
    element.GetFloatSubParameter(kMaxAlpha, m_fMaxAlpha);
    float wait = 0.0f;
    if (element.GetFloatSubParameter(kInitialWaitTime, wait)) {
        m_iInitialWait = SecondsToTicks(wait);
    }
    // The counter is read after the wait length, so the saved position wins over a fresh start.
    element.GetIntSubParameter(kInitialWaitTickCounter, m_iInitialWaitTickCounter);
    element.GetBoolSubParameter(kApplyToSubentities, m_bApplyToSubentities);
    element.GetBoolSubParameter(kApplyToParent, m_bApplyToParent);
    element.GetBoolSubParameter(kLooped, m_bLooped);
    element.GetBoolSubParameter(kPingPong, m_bPingPong);
    element.GetBoolSubParameter(kFinished, m_bFinished);
    element.GetBoolSubParameter(kMultiplyAlpha, m_bMultiplyAlpha);
    element.GetBoolSubParameter(kKillOnFinish, m_bKillOnFinish);
    SortBounds();
    element.GetIntSubParameter(kLimitNumLoops, m_iLimitNumLoops);
    element.GetIntSubParameter(kNumLoopsDone, m_iNumLoopsDone);

    // Saved finish messages of a link-opening kind are logged at level 1 and skipped. The rest are
    // appended, in saved order, to whatever m_finishMessages already holds.
    std::vector<tMessage> saved;
    CMessagesBroker::ReadMessageList(element, kFinishMessage, saved);
    for (tMessage& message : saved) {
        if (OpensLink(message)) {
            CDebugLog::Instance().LogLevel(1,
                                           "CAIBlinkAlpha::LoadState: the saved finish message \"%s\" would open a "
                                           "link; it is dropped.",
                                           CMessagesBroker::FormatMessage(message).c_str());
            continue;
        }
        m_finishMessages.push_back(std::move(message));
    }
    return true;
}

// ---- CAIFadeByAlpha ----

CAIFadeByAlpha::CAIFadeByAlpha(const enXml& element) : m_dTimeMark(AppTimer(TIMER_GETAPPTIME))
{
    // The time mark starts at the current app time, the base for real-time counting.
    ReadEnvelope(element);
}

void CAIFadeByAlpha::ReadEnvelope(const enXml& element)
{
    // Keys that are absent leave the current alphas and stage lengths unchanged. Times are turned
    // into whole ticks.
    element.GetFloatSubParameter(kAlpha[0], m_fAlpha1);
    element.GetFloatSubParameter(kAlpha[1], m_fAlpha2);
    element.GetFloatSubParameter(kAlpha[2], m_fAlpha3);
    for (int stage = 0; stage < 5; ++stage) {
        float seconds = 0.0f;
        if (element.GetFloatSubParameter(kStageTime[stage], seconds)) {
            m_stageLength[stage] = SecondsToTicks(seconds);
        }
    }
    element.GetBoolSubParameter(kApplyToSubentities, m_bApplyToSubentities);
    element.GetBoolSubParameter(kLooped, m_bLooped);
    element.GetBoolSubParameter(kKillOnFinish, m_bKillOnFinish);
    element.GetBoolSubParameter(kRealTime, m_bRealTime);
    element.GetBoolSubParameter(kFadeOnlyOnVisible, m_bFadeOnlyOnVisible);
}

// Sets only the owner and the time mark; the envelope stays at its member defaults.
CAIFadeByAlpha::CAIFadeByAlpha(CEntity& owner) : C_AI(&owner), m_dTimeMark(AppTimer(TIMER_GETAPPTIME)) {}

// Ramps interpolate linearly: alpha 0 to 255 over 10 ticks gives 0 + 255 × 4 / 10 = 102 at tick 4.
// A ramp of zero length gives its end alpha and avoids dividing by zero.
float CAIFadeByAlpha::StageAlpha() const
{
    switch (m_eCurStage) {
    case 0:
        return m_fAlpha1;
    case 1:
        return m_stageLength[1] <= 0
                   ? m_fAlpha2
                   : m_fAlpha1 + (m_fAlpha2 - m_fAlpha1) * static_cast<float>(m_iNumTicks) / m_stageLength[1];
    case 2:
        return m_fAlpha2;
    case 3:
        return m_stageLength[3] <= 0
                   ? m_fAlpha3
                   : m_fAlpha2 + (m_fAlpha3 - m_fAlpha2) * static_cast<float>(m_iNumTicks) / m_stageLength[3];
    default:
        return m_fAlpha3;
    }
}

void CAIFadeByAlpha::Tick()
{
    CEntity* const owner = GetOwner();
    // Returning here also leaves m_dTimeMark unchanged, so in real-time mode the next visible tick
    // counts all the time that passed since the mark.
    if (!owner || (m_bFadeOnlyOnVisible && !owner->IsVisibleGlobal())) {
        return;
    }
    // Only whole ticks move the mark, so a fraction carries over: a gap of 2.4 tick lengths counts
    // 2, and the 0.4 stays for the next tick. The first tick after Reset or construction counts
    // exactly one.
    if (m_bRealTime) {
        const double now = AppTimer(TIMER_GETAPPTIME);
        if (m_bFirstTick) {
            m_iElapsedTicks = 1;
        } else {
            // Ticks that come early (the frame step's jitter) count none
            // rather than taking time back.
            const double ticks = std::round((now - m_dTimeMark) * kTicksPerSecond);
            m_iElapsedTicks = ticks > 0.0 ? TruncateToInt(ticks) : 0;
        }
        m_dTimeMark += m_iElapsedTicks * (1.0 / kTicksPerSecond);
    }
    m_bFirstTick = false;

    const int32_t step = m_bRealTime ? m_iElapsedTicks : 1;
    // A finished envelope stops writing alpha entirely.
    if (m_eCurStage >= 4 && m_bFinished) {
        return;
    }
    // The alpha for the current position is written before the position advances, so each stage
    // shows its starting value first, and a zero-length stage shows its value for one tick.
    owner->SetAlphaFactor(AlphaByte(StageAlpha()), m_bApplyToSubentities);

    m_iNumTicks = TruncateToInt(double(m_iNumTicks) + step);
    // The stage index is clamped so the array read stays within 0..4.
    const int32_t length = m_stageLength[std::min(std::max(m_eCurStage, 0), 4)];
    if (m_iNumTicks < length) {
        return;
    }
    // Only the part of this single step beyond a whole stage length carries into the next stage: a
    // step of 12 against a length of 10 carries 2, while a step of 5 that completes a stage of 10
    // carries 0.
    const int32_t carried = m_bRealTime ? std::max(0, TruncateToInt(double(m_iElapsedTicks) - length)) : 0;
    if (m_eCurStage < 4) {
        ++m_eCurStage;
        m_iNumTicks = carried;
        return;
    }
    if (m_bLooped) {
        m_eCurStage = 0;
        m_iNumTicks = carried;
        return;
    }
    // Alpha 3 was already written this tick, and later ticks return at the finished check.
    m_bFinished = true;
    m_eCurStage = 4;
    m_iNumTicks = carried;
    if (m_bKillOnFinish) {
        owner->Kill();
    }
}

// The next tick counts as the first, so real time restarts from the fresh mark.
void CAIFadeByAlpha::Reset()
{
    m_eCurStage = 0;
    m_iNumTicks = 0;
    m_bFirstTick = true;
    m_dTimeMark = AppTimer(TIMER_GETAPPTIME);
    m_iElapsedTicks = 0;
}

bool CAIFadeByAlpha::SaveState(enXml& element) const
{
    element.SetIntSubParameter(kCurStage, m_eCurStage);
    element.SetFloatSubParameter(kAlpha[0], m_fAlpha1);
    element.SetFloatSubParameter(kAlpha[1], m_fAlpha2);
    element.SetFloatSubParameter(kAlpha[2], m_fAlpha3);
    for (int stage = 0; stage < 5; ++stage) {
        // Stage lengths go back to seconds as ticks × kTickInterval; the position is saved as
        // stage plus tick count.
        element.SetFloatSubParameter(kStageTime[stage], static_cast<float>(m_stageLength[stage]) * kTickInterval);
    }
    element.SetBoolSubParameter(kApplyToSubentities, m_bApplyToSubentities);
    element.SetBoolSubParameter(kLooped, m_bLooped);
    element.SetBoolSubParameter(kKillOnFinish, m_bKillOnFinish);
    element.SetBoolSubParameter(kFinished, m_bFinished);
    element.SetBoolSubParameter(kRealTime, m_bRealTime);
    element.SetBoolSubParameter(kFadeOnlyOnVisible, m_bFadeOnlyOnVisible);
    element.SetBoolSubParameter(kFirstTick, m_bFirstTick);
    element.SetIntSubParameter(kNumTicks, m_iNumTicks);
    return true;
}

bool CAIFadeByAlpha::LoadState(const enXml& element)
{
    element.GetIntSubParameter(kCurStage, m_eCurStage);
    // A stage outside 0 .. 4 from a damaged save holds like the last one.
    m_eCurStage = std::min(std::max(m_eCurStage, 0), 4);
    // The envelope is read again with the same rules as the constructor, over any values already
    // held.
    ReadEnvelope(element);
    element.GetBoolSubParameter(kFinished, m_bFinished);
    element.GetBoolSubParameter(kFirstTick, m_bFirstTick);
    element.GetIntSubParameter(kNumTicks, m_iNumTicks);
    return true;
}

// ---- CAIFadeOnBool ----

CAIFadeOnBool::CAIFadeOnBool(const enXml& element)
{
    ReadBrokerValue(element, m_sBrokerValue, m_brokerPath);
    element.GetBoolSubParameter(kDefaultValue, m_bDefaultValue);
    element.GetFloatSubParameter(kAlphaOnTrue, m_fAlphaOnTrue);
    element.GetFloatSubParameter(kAlphaOnFalse, m_fAlphaOnFalse);
    // The start alpha is the "true" alpha unless fInitialAlpha is given.
    m_fCurAlpha = m_fAlphaOnTrue;
    element.GetFloatSubParameter(kInitialAlpha, m_fCurAlpha);
    // Times must be read after both alphas, because the speeds are derived from their difference.
    ReadTimes(element, true);
    element.GetBoolSubParameter(kHideOnTrue, m_bHideOnTrue);
    element.GetBoolSubParameter(kHideOnFalse, m_bHideOnFalse);
    element.GetBoolSubParameter(kKillOnTrue, m_bKillOnTrue);
    element.GetBoolSubParameter(kKillOnFalse, m_bKillOnFalse);
    element.GetBoolSubParameter(kApplyToSubentities, m_bApplyToSubentities);
}

// fTime sets both directions, and the directional keys override it. Example: true 255, false 0 and
// fTime 2 give +255 / (2 × kTicksPerSecond) and its negative; adding fTimeTrueFalse 1 makes the
// falling speed −255 / kTicksPerSecond.
void CAIFadeOnBool::ReadTimes(const enXml& element, bool withCommonTime)
{
    const float difference = m_fAlphaOnTrue - m_fAlphaOnFalse;
    float t = 0.0f;
    // LoadState passes false, since SaveState writes only the two directional times.
    if (withCommonTime && element.GetFloatSubParameter(kTime, t)) {
        m_fSpeedFalseTrue = FadeSpeed(difference, t);
        m_fSpeedTrueFalse = -m_fSpeedFalseTrue;
    }
    if (element.GetFloatSubParameter(kTimeFalseTrue, t)) {
        m_fSpeedFalseTrue = FadeSpeed(difference, t);
    }
    if (element.GetFloatSubParameter(kTimeTrueFalse, t)) {
        m_fSpeedTrueFalse = FadeSpeed(-difference, t);
    }
}

void CAIFadeOnBool::Tick()
{
    CEntity* const owner = GetOwner();
    // Without a broker path there is nothing to follow, so the alpha is never written.
    if (m_sBrokerValue.empty() || !owner) {
        return;
    }
    const bool flag = ReadFlag(m_brokerPath, m_bDefaultValue);
    // Already settled on the target for the current flag, so there is no work and no repeated hide
    // or kill.
    if ((flag && m_bFixedOnTrue) || (!flag && m_bFixedOnFalse)) {
        return;
    }
    // Reaching this point means the flag has flipped away from a settled side. If that side hid
    // the owner, it is shown again before fading back.
    if ((m_bFixedOnTrue && m_bHideOnTrue) || (m_bFixedOnFalse && m_bHideOnFalse)) {
        owner->SetVisible(true);
        owner->UpdateGlobalVisibility();
    }
    m_bFixedOnTrue = false;
    m_bFixedOnFalse = false;

    const float target = flag ? m_fAlphaOnTrue : m_fAlphaOnFalse;
    const float speed = flag ? m_fSpeedFalseTrue : m_fSpeedTrueFalse;
    float next = m_fCurAlpha + speed;
    // Arrival means already at the target, landing within epsilon, or overshooting, which the sign
    // change shows: at 250 toward 255 with speed 10, next is 260, the signs of 5 and −5 differ,
    // and the alpha snaps to 255.
    const bool arrived = std::fabs(target - m_fCurAlpha) < kFloatEpsilon ||
                         std::fabs(target - next) < kFloatEpsilon ||
                         SignOf(target - m_fCurAlpha) != SignOf(target - next);
    if (arrived) {
        next = target;
        // Settling marks the side, so the hide and kill run only on the tick of arrival.
        m_bFixedOnTrue = flag;
        m_bFixedOnFalse = !flag;
        if (flag ? m_bHideOnTrue : m_bHideOnFalse) {
            owner->SetVisible(false);
            owner->UpdateGlobalVisibility();
        }
        if (flag ? m_bKillOnTrue : m_bKillOnFalse) {
            owner->Kill();
        }
    }
    m_fCurAlpha = next;
    owner->SetAlphaFactor(AlphaByte(m_fCurAlpha), m_bApplyToSubentities);
}

// Speeds are turned back into seconds. A zero speed is saved as 0, which ReadTimes on load turns
// into a one-tick fade.
bool CAIFadeOnBool::SaveState(enXml& element) const
{
    const float difference = m_fAlphaOnTrue - m_fAlphaOnFalse;
    const auto seconds = [](float change, float speed) {
        return std::fabs(speed) < kFloatEpsilon ? 0.0f : change / (kTicksPerSecond * speed);
    };
    element.SetStringSubParameter(kBrokerValue, m_sBrokerValue);
    element.SetBoolSubParameter(kDefaultValue, m_bDefaultValue);
    element.SetFloatSubParameter(kAlphaOnTrue, m_fAlphaOnTrue);
    element.SetFloatSubParameter(kAlphaOnFalse, m_fAlphaOnFalse);
    element.SetFloatSubParameter(kTimeFalseTrue, seconds(difference, m_fSpeedFalseTrue));
    element.SetFloatSubParameter(kTimeTrueFalse, seconds(-difference, m_fSpeedTrueFalse));
    element.SetBoolSubParameter(kHideOnTrue, m_bHideOnTrue);
    element.SetBoolSubParameter(kHideOnFalse, m_bHideOnFalse);
    element.SetBoolSubParameter(kKillOnTrue, m_bKillOnTrue);
    element.SetBoolSubParameter(kKillOnFalse, m_bKillOnFalse);
    element.SetBoolSubParameter(kApplyToSubentities, m_bApplyToSubentities);
    element.SetBoolSubParameter(kFixedOnTrue, m_bFixedOnTrue);
    element.SetBoolSubParameter(kFixedOnFalse, m_bFixedOnFalse);
    // fCurAlpha holds the live value; fInitialAlpha is not written, and LoadState does not read
    // it.
    element.SetFloatSubParameter(kCurAlpha, m_fCurAlpha);
    return true;
}

bool CAIFadeOnBool::LoadState(const enXml& element)
{
    // The alphas come before ReadTimes, so the speeds are rebuilt from the saved alphas and times.
    ReadBrokerValue(element, m_sBrokerValue, m_brokerPath);
    element.GetBoolSubParameter(kDefaultValue, m_bDefaultValue);
    element.GetFloatSubParameter(kAlphaOnTrue, m_fAlphaOnTrue);
    element.GetFloatSubParameter(kAlphaOnFalse, m_fAlphaOnFalse);
    ReadTimes(element, false);
    element.GetBoolSubParameter(kHideOnTrue, m_bHideOnTrue);
    element.GetBoolSubParameter(kHideOnFalse, m_bHideOnFalse);
    element.GetBoolSubParameter(kKillOnTrue, m_bKillOnTrue);
    element.GetBoolSubParameter(kKillOnFalse, m_bKillOnFalse);
    element.GetBoolSubParameter(kApplyToSubentities, m_bApplyToSubentities);
    element.GetBoolSubParameter(kFixedOnTrue, m_bFixedOnTrue);
    element.GetBoolSubParameter(kFixedOnFalse, m_bFixedOnFalse);
    element.GetFloatSubParameter(kCurAlpha, m_fCurAlpha);
    return true;
}
