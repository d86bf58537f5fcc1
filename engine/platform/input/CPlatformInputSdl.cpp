/*
 * Feeds the shared input core from SDL. Start brings up SDL's event and joystick subsystems,
 * registers an event watch and opens the first joystick. The watch routes each queued event
 * through HandleEvent into the core's On... methods, translating SDL's scancodes, button numbers
 * and hat positions into the engine's codes. Update pumps SDL's events so the watch sees them,
 * samples the joystick, then closes the frame. The destructor undoes whatever Start managed to set
 * up.
 */
#include <SDL.h>

#include <cstring>

#include "engine/platform/input/CPlatformInputCore.h"
#include "engine/platform/input/KeyCodes.h"

namespace {

// SDL's scancodes (USB usage numbers) to our key codes. Keys without a code
// of ours give KEY_NONE: they still count as key messages but hold nothing.
int SdlScancodeToKeyCode(SDL_Scancode scancode)
{
    // Each case maps one SDL scancode to one code, except where two scancodes share a code (the
    // non-US hash key and SysRq). That sharing matters for GetKeyName's search.
    switch (scancode) {
    case SDL_SCANCODE_ESCAPE:       return KEY_ESCAPE;
    case SDL_SCANCODE_1:            return KEY_1;
    case SDL_SCANCODE_2:            return KEY_2;
    case SDL_SCANCODE_3:            return KEY_3;
    case SDL_SCANCODE_4:            return KEY_4;
    case SDL_SCANCODE_5:            return KEY_5;
    case SDL_SCANCODE_6:            return KEY_6;
    case SDL_SCANCODE_7:            return KEY_7;
    case SDL_SCANCODE_8:            return KEY_8;
    case SDL_SCANCODE_9:            return KEY_9;
    case SDL_SCANCODE_0:            return KEY_0;
    case SDL_SCANCODE_MINUS:        return KEY_MINUS;
    case SDL_SCANCODE_EQUALS:       return KEY_EQUALS;
    case SDL_SCANCODE_BACKSPACE:    return KEY_BACKSPACE;
    case SDL_SCANCODE_TAB:          return KEY_TAB;
    case SDL_SCANCODE_Q:            return KEY_Q;
    case SDL_SCANCODE_W:            return KEY_W;
    case SDL_SCANCODE_E:            return KEY_E;
    case SDL_SCANCODE_R:            return KEY_R;
    case SDL_SCANCODE_T:            return KEY_T;
    case SDL_SCANCODE_Y:            return KEY_Y;
    case SDL_SCANCODE_U:            return KEY_U;
    case SDL_SCANCODE_I:            return KEY_I;
    case SDL_SCANCODE_O:            return KEY_O;
    case SDL_SCANCODE_P:            return KEY_P;
    case SDL_SCANCODE_LEFTBRACKET:  return KEY_LEFTBRACKET;
    case SDL_SCANCODE_RIGHTBRACKET: return KEY_RIGHTBRACKET;
    case SDL_SCANCODE_RETURN:       return KEY_ENTER;
    case SDL_SCANCODE_LCTRL:        return KEY_LEFTCTRL;
    case SDL_SCANCODE_A:            return KEY_A;
    case SDL_SCANCODE_S:            return KEY_S;
    case SDL_SCANCODE_D:            return KEY_D;
    case SDL_SCANCODE_F:            return KEY_F;
    case SDL_SCANCODE_G:            return KEY_G;
    case SDL_SCANCODE_H:            return KEY_H;
    case SDL_SCANCODE_J:            return KEY_J;
    case SDL_SCANCODE_K:            return KEY_K;
    case SDL_SCANCODE_L:            return KEY_L;
    case SDL_SCANCODE_SEMICOLON:    return KEY_SEMICOLON;
    case SDL_SCANCODE_APOSTROPHE:   return KEY_APOSTROPHE;
    case SDL_SCANCODE_GRAVE:        return KEY_GRAVE;
    case SDL_SCANCODE_LSHIFT:       return KEY_LEFTSHIFT;
    case SDL_SCANCODE_BACKSLASH:    return KEY_BACKSLASH;
    case SDL_SCANCODE_NONUSHASH:    return KEY_BACKSLASH;   // the same key position on ISO boards
    case SDL_SCANCODE_Z:            return KEY_Z;
    case SDL_SCANCODE_X:            return KEY_X;
    case SDL_SCANCODE_C:            return KEY_C;
    case SDL_SCANCODE_V:            return KEY_V;
    case SDL_SCANCODE_B:            return KEY_B;
    case SDL_SCANCODE_N:            return KEY_N;
    case SDL_SCANCODE_M:            return KEY_M;
    case SDL_SCANCODE_COMMA:        return KEY_COMMA;
    case SDL_SCANCODE_PERIOD:       return KEY_PERIOD;
    case SDL_SCANCODE_SLASH:        return KEY_SLASH;
    case SDL_SCANCODE_RSHIFT:       return KEY_RIGHTSHIFT;
    case SDL_SCANCODE_KP_MULTIPLY:  return KEY_KP_MULTIPLY;
    case SDL_SCANCODE_LALT:         return KEY_LEFTALT;
    case SDL_SCANCODE_SPACE:        return KEY_SPACE;
    case SDL_SCANCODE_CAPSLOCK:     return KEY_CAPSLOCK;
    case SDL_SCANCODE_F1:           return KEY_F1;
    case SDL_SCANCODE_F2:           return KEY_F2;
    case SDL_SCANCODE_F3:           return KEY_F3;
    case SDL_SCANCODE_F4:           return KEY_F4;
    case SDL_SCANCODE_F5:           return KEY_F5;
    case SDL_SCANCODE_F6:           return KEY_F6;
    case SDL_SCANCODE_F7:           return KEY_F7;
    case SDL_SCANCODE_F8:           return KEY_F8;
    case SDL_SCANCODE_F9:           return KEY_F9;
    case SDL_SCANCODE_F10:          return KEY_F10;
    case SDL_SCANCODE_NUMLOCKCLEAR: return KEY_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK:   return KEY_SCROLLLOCK;
    case SDL_SCANCODE_KP_7:         return KEY_KP_7;
    case SDL_SCANCODE_KP_8:         return KEY_KP_8;
    case SDL_SCANCODE_KP_9:         return KEY_KP_9;
    case SDL_SCANCODE_KP_MINUS:     return KEY_KP_MINUS;
    case SDL_SCANCODE_KP_4:         return KEY_KP_4;
    case SDL_SCANCODE_KP_5:         return KEY_KP_5;
    case SDL_SCANCODE_KP_6:         return KEY_KP_6;
    case SDL_SCANCODE_KP_PLUS:      return KEY_KP_PLUS;
    case SDL_SCANCODE_KP_1:         return KEY_KP_1;
    case SDL_SCANCODE_KP_2:         return KEY_KP_2;
    case SDL_SCANCODE_KP_3:         return KEY_KP_3;
    case SDL_SCANCODE_KP_0:         return KEY_KP_0;
    case SDL_SCANCODE_KP_PERIOD:    return KEY_KP_PERIOD;
    case SDL_SCANCODE_NONUSBACKSLASH: return KEY_NONUSBACKSLASH;
    case SDL_SCANCODE_F11:          return KEY_F11;
    case SDL_SCANCODE_F12:          return KEY_F12;
    case SDL_SCANCODE_F13:          return KEY_F13;
    case SDL_SCANCODE_F14:          return KEY_F14;
    case SDL_SCANCODE_F15:          return KEY_F15;
    case SDL_SCANCODE_INTERNATIONAL2: return KEY_INTL_KANA;
    case SDL_SCANCODE_INTERNATIONAL1: return KEY_INTL_RO;
    case SDL_SCANCODE_INTERNATIONAL4: return KEY_INTL_HENKAN;
    case SDL_SCANCODE_INTERNATIONAL5: return KEY_INTL_MUHENKAN;
    case SDL_SCANCODE_INTERNATIONAL3: return KEY_INTL_YEN;
    case SDL_SCANCODE_KP_EQUALS:    return KEY_KP_EQUALS;
    case SDL_SCANCODE_AUDIOPREV:    return KEY_MEDIA_PREV;
    case SDL_SCANCODE_AUDIONEXT:    return KEY_MEDIA_NEXT;
    case SDL_SCANCODE_KP_ENTER:     return KEY_KP_ENTER;
    case SDL_SCANCODE_RCTRL:        return KEY_RIGHTCTRL;
    case SDL_SCANCODE_MUTE:         return KEY_MUTE;
    case SDL_SCANCODE_CALCULATOR:   return KEY_CALCULATOR;
    case SDL_SCANCODE_AUDIOPLAY:    return KEY_MEDIA_PLAY;
    case SDL_SCANCODE_AUDIOSTOP:    return KEY_MEDIA_STOP;
    case SDL_SCANCODE_VOLUMEDOWN:   return KEY_VOLUMEDOWN;
    case SDL_SCANCODE_VOLUMEUP:     return KEY_VOLUMEUP;
    case SDL_SCANCODE_AC_HOME:      return KEY_WWW_HOME;
    case SDL_SCANCODE_KP_COMMA:     return KEY_KP_COMMA;
    case SDL_SCANCODE_KP_DIVIDE:    return KEY_KP_DIVIDE;
    case SDL_SCANCODE_PRINTSCREEN:  return KEY_PRINTSCREEN;
    // SysRq gives the same code as Print Screen, so both keys drive one state entry.
    case SDL_SCANCODE_SYSREQ:       return KEY_PRINTSCREEN;
    case SDL_SCANCODE_RALT:         return KEY_RIGHTALT;
    case SDL_SCANCODE_PAUSE:        return KEY_PAUSE;
    case SDL_SCANCODE_HOME:         return KEY_HOME;
    case SDL_SCANCODE_UP:           return KEY_UP;
    case SDL_SCANCODE_PAGEUP:       return KEY_PAGEUP;
    case SDL_SCANCODE_LEFT:         return KEY_LEFT;
    case SDL_SCANCODE_RIGHT:        return KEY_RIGHT;
    case SDL_SCANCODE_END:          return KEY_END;
    case SDL_SCANCODE_DOWN:         return KEY_DOWN;
    case SDL_SCANCODE_PAGEDOWN:     return KEY_PAGEDOWN;
    case SDL_SCANCODE_INSERT:       return KEY_INSERT;
    case SDL_SCANCODE_DELETE:       return KEY_DELETE;
    case SDL_SCANCODE_LGUI:         return KEY_LEFTGUI;
    case SDL_SCANCODE_RGUI:         return KEY_RIGHTGUI;
    case SDL_SCANCODE_APPLICATION:  return KEY_MENU;
    case SDL_SCANCODE_POWER:        return KEY_POWER;
    case SDL_SCANCODE_SLEEP:        return KEY_SLEEP;
    case SDL_SCANCODE_AC_SEARCH:    return KEY_WWW_SEARCH;
    case SDL_SCANCODE_AC_BOOKMARKS: return KEY_WWW_BOOKMARKS;
    case SDL_SCANCODE_AC_REFRESH:   return KEY_WWW_REFRESH;
    case SDL_SCANCODE_AC_STOP:      return KEY_WWW_STOP;
    case SDL_SCANCODE_AC_FORWARD:   return KEY_WWW_FORWARD;
    case SDL_SCANCODE_AC_BACK:      return KEY_WWW_BACK;
    case SDL_SCANCODE_COMPUTER:     return KEY_COMPUTER;
    case SDL_SCANCODE_MAIL:         return KEY_MAIL;
    case SDL_SCANCODE_MEDIASELECT:  return KEY_MEDIA_SELECT;
    default:                        return KEY_NONE;
    }
}

// SDL numbers left 1, middle 2, right 3; ours are left 0, right 1, middle 2.
int SdlButtonToIndex(uint8_t button)
{
    // Extra buttons keep SDL's order shifted down by one: X1 (4) becomes index 3, "Back Button",
    // and X2 (5) becomes 4, "Forward Button". A button 0 would give -1, which OnMouseButton
    // rejects, as it rejects indices from MOUSE_BUTTON_COUNT up.
    switch (button) {
    case SDL_BUTTON_LEFT:   return 0;
    case SDL_BUTTON_RIGHT:  return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default:                return button - 1;
    }
}

uint32_t SdlHatToPov(uint8_t hat)
{
    // The result is in hundredths of a degree clockwise from up; for example, right-down gives
    // 13500 for 135 degrees. Centred and any other value give JOYSTICK_POV_CENTRED.
    switch (hat) {
    case SDL_HAT_UP:        return 0;
    case SDL_HAT_RIGHTUP:   return 4500;
    case SDL_HAT_RIGHT:     return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN:      return 18000;
    case SDL_HAT_LEFTDOWN:  return 22500;
    case SDL_HAT_LEFT:      return 27000;
    case SDL_HAT_LEFTUP:    return 31500;
    default:                return JOYSTICK_POV_CENTRED;
    }
}

// Reads the window's events through an event watch, so whoever drains SDL's
// queue (the window code) and this source both see every event. SDL calls
// the watch on the thread that queues the event: the main thread, which
// pumps the events.
class CPlatformInputSdl : public CPlatformInputCore
{
public:
    CPlatformInputSdl() = default;
    ~CPlatformInputSdl() override;

    bool Start(std::string& error);
    void Update() override;
    std::string GetKeyName(int keyCode) const override;

private:
    static int SDLCALL Watch(void* userData, SDL_Event* event);
    void HandleEvent(const SDL_Event& event);
    void ReadJoystickDevice();

    // The flags record which subsystems Start actually initialised, so the destructor quits only
    // those. m_joystick stays null when no joystick was attached at Start or it failed to open.
    bool          m_bEventsStarted   = false;
    bool          m_bJoystickStarted = false;
    SDL_Joystick* m_joystick         = nullptr;
};

CPlatformInputSdl::~CPlatformInputSdl()
{
    // The watch is removed before the event subsystem is quit, so SDL never calls Watch with a
    // pointer to this object once it is gone.
    if (m_bEventsStarted) {
        SDL_DelEventWatch(&CPlatformInputSdl::Watch, this);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    // The joystick is closed before its subsystem is quit.
    if (m_joystick != nullptr) {
        SDL_JoystickClose(m_joystick);
    }
    if (m_bJoystickStarted) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
}

bool CPlatformInputSdl::Start(std::string& error)
{
    // SDL counts subsystem initialisations, so the matching quit in the destructor takes back only
    // this start and leaves any other user's start in place.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL's events: ") + SDL_GetError();
        return false;
    }
    m_bEventsStarted = true;
    // From here each event that enters SDL's queue passes through Watch first.
    SDL_AddEventWatch(&CPlatformInputSdl::Watch, this);

    // No joystick is the common case, not an error.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        m_bJoystickStarted = true;
        // Only device 0 is opened, and only here. Joysticks attached later are not picked up, and
        // a failed open leaves the joystick missing for the run.
        if (SDL_NumJoysticks() > 0) {
            m_joystick = SDL_JoystickOpen(0);
        }
    }
    // Present means opened at Start; unplugging the device later keeps it present but makes it
    // read as idle.
    SetJoystickPresent(m_joystick != nullptr);
    return true;
}

int SDLCALL CPlatformInputSdl::Watch(void* userData, SDL_Event* event)
{
    // A watch only observes, and its return value is ignored, so the event stays in SDL's queue
    // for the window code.
    static_cast<CPlatformInputSdl*>(userData)->HandleEvent(*event);
    return 0;
}

void CPlatformInputSdl::HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Unmapped scancodes arrive as KEY_NONE, which OnKey still counts as a key press for
        // TakeKeyDownSeen but stores nowhere.
        OnKey(SdlScancodeToKeyCode(event.key.keysym.scancode), event.type == SDL_KEYDOWN,
              event.key.repeat != 0);
        break;
    case SDL_TEXTINPUT: {
        // A queued event's text need not end in a zero byte.
        char text[sizeof(event.text.text) + 1];
        std::memcpy(text, event.text.text, sizeof(event.text.text));
        text[sizeof(event.text.text)] = '\0';
        OnText(text);
        break;
    }
    case SDL_MOUSEMOTION:
        OnMouseMotion(event.motion.x, event.motion.y, event.motion.xrel, event.motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        OnMouseButton(SdlButtonToIndex(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEWHEEL: {
        // With a flipped wheel SDL reports y with the opposite sign, so negating it keeps positive
        // notches the same physical direction on every device.
        const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        OnMouseWheel(notches);
        break;
    }
    case SDL_WINDOWEVENT:
        // Only focus changes matter here; other window events are left to the window code.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            OnFocus(false);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            OnFocus(true);
        }
        break;
    default:
        break;
    }
}

void CPlatformInputSdl::ReadJoystickDevice()
{
    // The device is sampled once per frame rather than per event, so its state is refreshed here
    // first.
    SDL_JoystickUpdate();
    const bool bAttached = SDL_JoystickGetAttached(m_joystick) == SDL_TRUE;
    // A detached device reports zero of everything, so the loops below set axes to 0, hats to
    // centred and buttons up, and the joystick reads as idle.
    const int  axes      = bAttached ? SDL_JoystickNumAxes(m_joystick) : 0;
    const int  hats      = bAttached ? SDL_JoystickNumHats(m_joystick) : 0;
    const int  buttons   = bAttached ? SDL_JoystickNumButtons(m_joystick) : 0;
    for (int i = 0; i < JOYSTICK_AXIS_COUNT; ++i) {
        // Axes, hats and buttons past the device's own counts get rest values. SDL's axis values
        // already fall in -32768..32767, the range the core expects.
        SetJoystickAxis(i, i < axes ? SDL_JoystickGetAxis(m_joystick, i) : 0);
    }
    for (int i = 0; i < JOYSTICK_POV_COUNT; ++i) {
        SetJoystickPov(i, i < hats ? SdlHatToPov(SDL_JoystickGetHat(m_joystick, i)) : JOYSTICK_POV_CENTRED);
    }
    for (int i = 0; i < JOYSTICK_BUTTON_COUNT; ++i) {
        SetJoystickButton(i, i < buttons && SDL_JoystickGetButton(m_joystick, i) != 0);
    }
}

void CPlatformInputSdl::Update()
{
    // Queues what the system has; the watch sees it on the way in.
    SDL_PumpEvents();
    // The joystick is sampled after the pump and before EndFrame, so its state lands in the frame
    // being closed.
    if (m_joystick != nullptr) {
        ReadJoystickDevice();
    }
    EndFrame();
}

std::string CPlatformInputSdl::GetKeyName(int keyCode) const
{
    // The name of the key as the current layout labels it.
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        // Many scancodes map to KEY_NONE, so it is skipped rather than named after the first of
        // them.
        if (SdlScancodeToKeyCode(static_cast<SDL_Scancode>(scancode)) != keyCode || keyCode == KEY_NONE) {
            continue;
        }
        // SDL_GetKeyFromScancode goes through the current keyboard layout, so the name follows
        // what the layout puts on that physical key.
        const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode)));
        if (name != nullptr && name[0] != '\0') {
            return name;
        }
        // Only the first scancode with this code is tried; for KEY_BACKSLASH that is the main
        // backslash key, not the non-US hash key. An empty SDL name falls back to the core's name
        // table.
        break;
    }
    // Codes that no scancode maps to also get the core's name.
    return CPlatformInputCore::GetKeyName(keyCode);
}

}  // namespace

std::unique_ptr<CPlatformInput> CreateSdlInput(std::string& error)
{
    // When Start fails, the unique_ptr deletes the object, and the destructor quits only what
    // Start had started.
    std::unique_ptr<CPlatformInputSdl> input(new CPlatformInputSdl());
    if (!input->Start(error)) {
        return nullptr;
    }
    return input;
}
