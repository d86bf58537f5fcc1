/*
 * Plays a sequence of splash screens, one entity at a time. The constructor builds the screen
 * list, and each screen takes the dialog's delay and fade unless its own attributes override them.
 * Tick advances the elapsed count, by one or by real time. It loads the next screen when none is
 * shown, sets its alpha from Level and retires it when Level reports the end. ProcessInput lets
 * input jump ahead through SkipTo and can hide an idle cursor. EndSequence posts the scene change
 * and kills the owner after the last screen.
 */
#include "engine/frontend/CAIIntroDialog.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <limits>

#include "engine/app/GameFrame.h"
#include "engine/base/AppTimer.h"
#include "engine/base/MathTypes.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/xml/enXml.h"

namespace {

constexpr int kLeftAlt  = 0x38;
constexpr int kRightAlt = 0xB8;

// Compares a mouse coordinate with its previous value relatively: old/now must lie within
// kFloatEpsilon of 1, so the tolerance grows with the size of the value. A current value of zero
// cannot be divided by, so then the old value must itself lie within epsilon of zero.
bool SameCoordinate(float now, float old)
{
    if (now == 0.0f) {
        return old >= -kFloatEpsilon && old <= kFloatEpsilon;
    }
    const float ratio = old / now;
    return ratio >= 1.0f - kFloatEpsilon && ratio <= 1.0f + kFloatEpsilon;
}

}  // namespace

CAIIntroDialog::CAIIntroDialog(CEntity& owner) : CAIDialog(owner)
{
    m_dTimeBase = AppTimer(TIMER_GETAPPTIME);
}

CAIIntroDialog::CAIIntroDialog(const enXml& element) : CAIDialog(element)
{
    static const hashstring s_blank("iBlankDelay"), s_delay("iScreenDelay"), s_fade("iFadeTime"),
        s_realTime("bRealTime"), s_smartHide("bSmartHideMouse"), s_smartHideTime("fSmartHideMouseTime"),
        s_value("Value"), s_scene("sSceneToStart"), s_screenDelay("iDelay");
    m_dTimeBase = AppTimer(TIMER_GETAPPTIME);
    element.GetIntSubParameter(s_blank, m_iBlankDelay);
    element.GetIntSubParameter(s_delay, m_iScreenDelay);
    element.GetIntSubParameter(s_fade, m_iFadeTime);
    element.GetBoolSubParameter(s_realTime, m_bRealTime);
    element.GetBoolSubParameter(s_smartHide, m_bSmartHideMouse);
    float hideSeconds = 0.0f;
    // Seconds become ticks, clamped to about plus or minus two billion before the cast so that a
    // huge value still fits in int32_t.
    if (element.GetFloatSubParameter(s_smartHideTime, hideSeconds)) {
        m_iSmartHideMouseTime =
            static_cast<int32_t>(std::fmin(std::fmax(hideSeconds * kTicksPerSecond, -2e9f), 2e9f));
    }
    const std::string& declaringFile = element.GetFileName().str();
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        // Only children tagged sScreen, compared ignoring case, make screens; other children are
        // skipped.
        if (strcasecmp(child->GetTag().c_str(), "sScreen") != 0) {
            continue;
        }
        tIntroScreen screen;
        std::string path;
        if (const enXmlAttribute* value = child->FindAttribute(s_value)) {
            path = value->sValue;
        }
        // The path is taken relative to the XML file that declares the dialog.
        screen.sPath = ResolveRelativePath(path, declaringFile);
        screen.iDelay = m_iScreenDelay;
        screen.iFadeTime = m_iFadeTime;
        if (const enXmlAttribute* delay = child->FindAttribute(s_screenDelay)) {
            // Base 0 accepts decimal, 0x-prefixed hex and 0-prefixed octal; text that is not a
            // number gives 0.
            screen.iDelay = static_cast<int32_t>(std::strtol(delay->sValue.c_str(), nullptr, 0));
        }
        if (const enXmlAttribute* fade = child->FindAttribute(s_fade)) {
            screen.iFadeTime = static_cast<int32_t>(std::strtol(fade->sValue.c_str(), nullptr, 0));
        }
        m_screens.push_back(screen);
    }
    element.GetStringSubParameter(s_scene, m_sSceneToStart);
}

CAIIntroDialog::~CAIIntroDialog()
{
    // Shows again a cursor that smart hiding may have hidden, but only while a frontend manager
    // still exists.
    if (CFrontendManager* manager = CFrontendManager::GetLiveInstance()) {
        manager->ShowMouseCursor();
    }
    m_iIdleCounter = 0;
}

// Phases in ticks: blank (level 0), fade-in, hold at 255, fade-out, then ended. Example with blank
// 5, fade 10 and delay 30: tick 10 gives 5*255/10 = 127, tick 20 gives 255, tick 50 gives
// (5+30+20-50)*255/10 = 127, and tick 55 ends the screen.
int32_t CAIIntroDialog::Level(int32_t tick, int32_t blankDelay, int32_t fade, int32_t screenDelay, bool& ended)
{
    // Wide enough that no sum of data values overflows.
    const int64_t t = tick, blank = blankDelay, delay = screenDelay;
    // A fade of 0 or less skips both fades rather than dividing by it.
    const int64_t f = fade > 0 ? fade : 0;
    ended = t >= blank + 2 * f + delay;
    if (t < blank) {
        return 0;
    }
    if (t < blank + f) {
        return static_cast<int32_t>((t - blank) * 255 / f);
    }
    if (t < blank + f + delay) {
        return 255;
    }
    // Guards the division below when there is no fade.
    if (ended || f == 0) {
        return 0;
    }
    return static_cast<int32_t>((blank + delay + 2 * f - t) * 255 / f);
}

// Keeps the brightness continuous. Before the screen shows, it ends at once. During the fade-in it
// jumps to the fade-out tick of equal level, and during the hold to the start of the fade-out.
// During the fade-out it stays. Example with blank 0, fade 10 and delay 30: tick 4 (level 102)
// moves to 46, also level 102.
int32_t CAIIntroDialog::SkipTo(int32_t tick, int32_t blankDelay, int32_t fade, int32_t screenDelay)
{
    const int64_t t = tick, blank = blankDelay, delay = screenDelay;
    const int64_t f = fade > 0 ? fade : 0;
    int64_t to = t;
    if (t < blank) {
        to = blank + 2 * f + delay;
    } else if (t < blank + f) {
        // The fade-out point with the same level: it fades out from here.
        to = delay + 2 * (blank + f) - t;
    } else if (t < blank + f + delay) {
        to = blank + f + delay;
    }
    // The 64-bit target is capped so that it fits the int32_t elapsed counter.
    return static_cast<int32_t>(std::min<int64_t>(to, std::numeric_limits<int32_t>::max()));
}

void CAIIntroDialog::PostSceneStart(const std::string& scene)
{
    CMessagesBroker& board = CMessagesBroker::Instance();
    tMessage reset;
    reset.iID = MSG_RESET_SCENE;
    // The reset is posted first so that the load comes after it.
    board.PostMessage(reset, -1);
    tMessage load;
    load.iID = MSG_LOAD_SCENE;
    load.sArgument = scene;
    board.PostMessage(load, -1);
}

void CAIIntroDialog::EndSequence()
{
    // An empty scene name posts nothing; the owner is killed either way.
    if (!m_sSceneToStart.empty()) {
        PostSceneStart(m_sSceneToStart);
    }
    if (CEntity* owner = GetOwner()) {
        owner->Kill();
    }
}

void CAIIntroDialog::Tick()
{
    // In real time the step is the application time since the base, in ticks, rounded half away
    // from zero. The base moves by whole steps only, so a leftover fraction counts toward the next
    // tick.
    if (m_bRealTime) {
        const double now = AppTimer(TIMER_GETAPPTIME);
        if (m_iElapsed == 0) {
            // While elapsed is 0 (the first tick, and the tick after a screen was loaded) the step
            // is a fixed single tick.
            m_iStep = 1;
        } else {
            const double d = (now - m_dTimeBase) * kTicksPerSecond;
            m_iStep = static_cast<int32_t>(std::trunc(d + (d > 0.0 ? 0.5 : (d < 0.0 ? -0.5 : 0.0))));
        }
        m_dTimeBase += static_cast<float>(m_iStep) * kTickInterval;
    }
    CAIDialog::Tick();
    m_iElapsed += m_iStep;

    enEntityManager& entities = enEntityManager::Instance();
    if (!m_pScreenEntity) {
        // Screens whose file makes no entity are skipped; running out of screens ends the
        // sequence.
        while (m_iScreenIndex < m_screens.size()) {
            m_pScreenEntity = entities.CreateEntityFromFile(m_screens[m_iScreenIndex].sPath);
            if (m_pScreenEntity) {
                m_iScreenEntityID = m_pScreenEntity->GetID();
                break;
            }
            ++m_iScreenIndex;
        }
        if (!m_pScreenEntity) {
            EndSequence();
            return;
        }
        // A new screen starts fully transparent and counts from 0, with its own delay and fade.
        m_pScreenEntity->SetAlphaFactor(0, true);
        m_pScreenEntity->SetVisible(true);
        m_pScreenEntity->UpdateGlobalVisibility();
        m_iElapsed = 0;
        m_iCurrentDelay = m_screens[m_iScreenIndex].iDelay;
        m_iCurrentFade = m_screens[m_iScreenIndex].iFadeTime;
    }
    // The entity may have been destroyed elsewhere; the stored ID, not the pointer, tells, and the
    // next tick loads the following screen.
    if (!entities.IsValidEntityID(m_iScreenEntityID)) {
        m_pScreenEntity = nullptr;
        ++m_iScreenIndex;
        return;
    }
    bool ended = false;
    const int32_t level = Level(m_iElapsed, m_iBlankDelay, m_iCurrentFade, m_iCurrentDelay, ended);
    if (ended) {
        // Killed, not deleted: the entity manager may be walking its lists.
        m_pScreenEntity->SetVisible(false);
        m_pScreenEntity->UpdateGlobalVisibility();
        m_pScreenEntity->Kill();
        m_pScreenEntity = nullptr;
        ++m_iScreenIndex;
        return;
    }
    m_pScreenEntity->SetAlphaFactor(static_cast<uint32_t>(level), true);
    // Input is read only while a screen shows, after this tick's alpha is set.
    ProcessInput();
}

void CAIIntroDialog::ProcessInput()
{
    const CInputDeviceManager& devices = CInputDeviceManager::Instance();
    const CInputDeviceKeyboard* keyboard = devices.GetKeyboard();
    // Holding either Alt key ignores all input this tick, including the idle-mouse tracking.
    const bool altHeld = keyboard && (keyboard->IsKeyDown(kLeftAlt) || keyboard->IsKeyDown(kRightAlt));
    if (altHeld) {
        return;
    }
    CFrontendManager& manager = CFrontendManager::Instance();
    if (devices.IsAnyInputActive()) {
        // Any input jumps ahead through SkipTo, shows the cursor and restarts the idle count.
        m_iElapsed = SkipTo(m_iElapsed, m_iBlankDelay, m_iCurrentFade, m_iCurrentDelay);
        manager.ShowMouseCursor();
        m_iIdleCounter = 0;
        return;
    }
    if (!m_bSmartHideMouse) {
        return;
    }
    static const CBrokerPath s_x("Mouse\\fXPosition"), s_y("Mouse\\fYPosition");
    float x = 0.0f, y = 0.0f;
    const CBroker& broker = CBroker::Instance();
    broker.GetFloatSubParameter(s_x, x);
    broker.GetFloatSubParameter(s_y, y);
    if (SameCoordinate(x, m_fLastMouseX) && SameCoordinate(y, m_fLastMouseY)) {
        // The idle count grows by one per call, not by the real-time step, and the cursor hides
        // once it reaches the configured tick count; any movement records the new position and
        // shows the cursor again.
        if (++m_iIdleCounter >= m_iSmartHideMouseTime) {
            manager.HideMouseCursor();
        }
    } else {
        m_fLastMouseX = x;
        m_fLastMouseY = y;
        manager.ShowMouseCursor();
        m_iIdleCounter = 0;
    }
}
