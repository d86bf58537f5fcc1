#include "Source/HUD/CAISplashScreen.h"

#include <cassert>

#include "Source/Windows/WindowHelpers.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/xml/enXml.h"

namespace {

// The splash stands in front of the menus: what the player presses while it
// is up is its own, so the button under the pointer (or the one with the
// focus) does not take the press that cuts the splash short.
void ConsumePresses()
{
    const CInputDeviceManager& devices = CInputDeviceManager::Instance();
    if (CInputDeviceMouse* mouse = devices.GetMouse()) {
        mouse->ClearButtonPress(0);
    }
    if (CInputDeviceJoystick* joystick = devices.GetJoystick()) {
        joystick->ClearButtonPress(0);
    }
    if (CInputDeviceKeyboard* keyboard = devices.GetKeyboard()) {
        keyboard->ClearKeyPress(KEY_SPACE);
        keyboard->ClearKeyPress(KEY_ENTER);
    }
}

}  // namespace

CAISplashScreen::CAISplashScreen(const enXml& element)
{
    ReadSecondsAsTicks(element, "fShowTime", m_iShowTime);
    ReadSecondsAsTicks(element, "fFadeInTime", m_iFadeInTime);
    ReadSecondsAsTicks(element, "fFadeOutTime", m_iFadeOutTime);
}

void CAISplashScreen::Tick()
{
    Step();
    ConsumePresses();
}

void CAISplashScreen::Step()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    // Each tick runs one phase: a phase change takes effect on the next tick.
    if (!m_pCover) {
        m_pCover = owner->GetChildByName("Fade Screen");
    }
    if (m_iPhase == 0) {
        ++m_iCounter;
        if (m_iCounter <= m_iFadeInTime && m_pCover && m_iFadeInTime != 0) {
            m_pCover->SetAlphaFactor(static_cast<uint32_t>(255 - int64_t(m_iCounter) * 255 / m_iFadeInTime), false);
        } else {
            m_iPhase   = 1;
            m_iCounter = 0;
        }
    } else if (m_iPhase == 1) {
        if (m_iShowTime == 0) {
            return;
        }
        ++m_iCounter;
        if (m_iCounter > m_iShowTime || CInputDeviceManager::Instance().IsAnyInputActive()) {
            m_iPhase   = 2;
            m_iCounter = 0;
        }
    } else if (m_iPhase == 2) {
        ++m_iCounter;
        if (m_iCounter > m_iFadeOutTime || !m_pCover || m_iFadeOutTime <= 0) {
            owner->Kill();
            m_iPhase = 3;
            return;
        }
        if (m_iCounter == m_iFadeOutTime - 1) {
            gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("FadeIn Screen NonPausable"));
        }
        m_pCover->SetAlphaFactor(static_cast<uint32_t>(int64_t(m_iCounter) * 255 / m_iFadeOutTime), false);
    }
}
