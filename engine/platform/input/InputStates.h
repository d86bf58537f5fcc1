#pragma once
#include <cstddef>
#include <cstdint>

// The device state records read once per frame. Their byte layout is part of
// the interface: input bindings name an axis or a button by its byte position
// in the record (mouse button i at 12 + i, joystick button i at 48 + i), and
// option files store those positions.

// A key or button byte is this value while held, 0 otherwise.
constexpr uint8_t INPUT_HELD = 0x80;

// 256 bytes, one per key code (engine/platform/input/KeyCodes.h).
struct tKeyboardState
{
    uint8_t abKeys[256];
};

// Relative axes: the motion since the previous read. The wheel counts 120 per
// notch, positive away from the player.
struct tMouseState
{
    int32_t iX;
    int32_t iY;
    int32_t iZ;
    uint8_t abButtons[8];   // 0 left, 1 right, 2 middle, 3 and 4 the side buttons
};

constexpr int MOUSE_BUTTON_COUNT       = 8;
constexpr int MOUSE_BUTTON_BYTE_OFFSET = 12;

// Absolute axes from -100 to 100 after the dead zone and the saturation.
struct tJoystickState
{
    int32_t  aiAxes[8];     // X, Y, Z, X rotation, Y rotation, Z rotation, two sliders
    uint32_t adwPov[4];     // hundredths of a degree clockwise from up; JOYSTICK_POV_CENTRED when centred
    uint8_t  abButtons[128];
};

constexpr int      JOYSTICK_AXIS_COUNT       = 8;
constexpr int      JOYSTICK_POV_COUNT        = 4;
constexpr int      JOYSTICK_BUTTON_COUNT     = 128;
constexpr int      JOYSTICK_BUTTON_BYTE_OFFSET = 48;
constexpr uint32_t JOYSTICK_POV_CENTRED      = 0xFFFFFFFFu;

static_assert(sizeof(tKeyboardState) == 256, "keyboard state layout");
static_assert(offsetof(tMouseState, abButtons) == MOUSE_BUTTON_BYTE_OFFSET, "mouse state layout");
static_assert(sizeof(tMouseState) == 20, "mouse state layout");
static_assert(offsetof(tJoystickState, abButtons) == JOYSTICK_BUTTON_BYTE_OFFSET, "joystick state layout");
static_assert(sizeof(tJoystickState) == 176, "joystick state layout");

// The signed 32-bit value at `bytePosition` rounded down to a multiple of 4;
// false when that lies outside the record.
bool ReadStateInt32(const void* record, size_t recordSize, int bytePosition, int32_t& value);

// Joystick scaling: the raw position (-32768 to 32767) as -100..100, 0 inside
// the dead zone (15% of the half range) and +-100 from the saturation (80%)
// outwards, linear in between.
int32_t ScaleJoystickAxis(int rawValue);
