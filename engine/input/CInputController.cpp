/*
 * Turns device state into the per-frame input record through numbered actions. The base class
 * holds the binding table and a vector of codes, one per action. Init fills that vector from the
 * table, and SetBinding or the reader and writer hooks change it by name. Each device subclass
 * keeps a typed device pointer and, in Update, reads the bound codes and ORs key and button flags,
 * or adds scaled axis values, into the record. Init must run before Update or the binding calls do
 * anything, since the vector starts empty.
 */
#include "engine/input/CInputController.h"

#include "engine/input/CInputDevice.h"
#include "engine/input/tInputState.h"

namespace {

// An axis value of 14 adds 2.0 to its float, and a value of -7 adds -1.0.
constexpr float kAxisScale = 1.0f / 7.0f;

// Only sets flags and never clears them, so two bound sources for one field combine, and the
// record has to start each frame cleared.
void OrInto(tActionState& action, bool bDown, bool bPressed, bool bReleased)
{
    action.down     |= bDown ? 1 : 0;
    action.pressed  |= bPressed ? 1 : 0;
    action.released |= bReleased ? 1 : 0;
}

// Adds the axis at the byte position `code` of a state record, times 1/7.
// A code outside the record adds nothing.
template <class tState>
void AddAxis(const tState& record, int code, float& target)
{
    int32_t value = 0;
    if (ReadStateInt32(&record, sizeof(record), code, value)) {
        target += static_cast<float>(value) * kAxisScale;
    }
}

}  // namespace

// The table must end with a null-named row. That row's action number is the count of actions: 9
// for the keyboard table and 5 for the mouse table.
CInputController::CInputController(CInputDevice* device, const tBindingRow* table)
    : m_device(device), m_table(table)
{
    const tBindingRow* row = m_table;
    while (row->sName != nullptr) {
        ++row;
    }
    m_iEndAction = row->iAction;
}

bool CInputController::Init()
{
    m_aiBindings.clear();
    // The first table row for an action gives its default; an action with no row is stored as -1,
    // unbound.
    for (int action = 0; action < m_iEndAction; ++action) {
        int code = -1;
        for (const tBindingRow* row = m_table; row->sName != nullptr; ++row) {
            if (row->iAction == action) {
                code = row->iDefaultCode;
                break;
            }
        }
        m_aiBindings.push_back(code);
    }
    return true;
}

bool CInputController::Clear()
{
    m_aiBindings.clear();
    return true;
}

int CInputController::GetBoundCode(int action) const
{
    if (action < 0 || action >= static_cast<int>(m_aiBindings.size())) {
        return -1;
    }
    return m_aiBindings[static_cast<size_t>(action)];
}

const CInputController::tBindingRow* CInputController::FindRow(const std::string& name) const
{
    // The empty name is refused before the walk, so the empty-named rows of the tables can never
    // be found by name.
    if (name.empty()) {
        return nullptr;
    }
    for (const tBindingRow* row = m_table; row->sName != nullptr; ++row) {
        if (name == row->sName) {
            return row;
        }
    }
    return nullptr;
}

void CInputController::LoadBindings(const tBindingReader& read)
{
    for (const tBindingRow* row = m_table; row->sName != nullptr; ++row) {
        uint32_t code = 0;
        // Before Init the bindings are empty, so every row is skipped.
        if (row->sName[0] == '\0' || row->iAction < 0 || row->iAction >= static_cast<int>(m_aiBindings.size())) {
            continue;
        }
        if (read(row->sName, code)) {
            // The stored unsigned code is read back as signed: 0xFFFFFFFF becomes -1, unbound.
            m_aiBindings[static_cast<size_t>(row->iAction)] = static_cast<int32_t>(code);
        }
    }
}

void CInputController::SaveBindings(const tBindingWriter& write) const
{
    for (const tBindingRow* row = m_table; row->sName != nullptr; ++row) {
        if (row->sName[0] != '\0') {
            // An unbound action is written as 0xFFFFFFFF, which LoadBindings turns back into -1.
            write(row->sName, static_cast<uint32_t>(GetBoundCode(row->iAction)));
        }
    }
}

int CInputController::GetBinding(const std::string& name) const
{
    const tBindingRow* row = FindRow(name);
    if (row == nullptr || m_aiBindings.empty()) {
        return -1;
    }
    return GetBoundCode(row->iAction);
}

bool CInputController::SetBinding(const std::string& name, int code)
{
    const tBindingRow* row = FindRow(name);
    if (row == nullptr || m_aiBindings.empty() || row->iAction < 0
        || row->iAction >= static_cast<int>(m_aiBindings.size())) {
        return false;
    }
    // Any code is stored as given; -1 leaves the action unbound.
    m_aiBindings[static_cast<size_t>(row->iAction)] = code;
    return true;
}

// Each table ends with the row {end number, -1, null}.
const CInputController::tBindingRow CInputControllerKeyboard::s_table[] = {
    {0, 15, ""},  {1, 157, ""}, {2, 42, ""}, {3, 54, ""}, {4, 57, ""},
    {5, 28, ""},  {6, 55, ""},  {7, 197, ""}, {8, 1, ""}, {9, -1, nullptr},
};

const CInputController::tBindingRow CInputControllerMouse::s_table[] = {
    {0, 0, ""}, {1, 4, ""}, {2, 12, ""}, {3, 13, ""}, {4, 14, ""}, {5, -1, nullptr},
};

const CInputController::tBindingRow CInputControllerJoystick::s_table[] = {
    {0, 0, ""}, {1, 4, ""}, {2, -1, nullptr},
};

CInputControllerKeyboard::CInputControllerKeyboard(CInputDeviceKeyboard* device, const tBindingRow* table)
    : CInputController(device, table), m_keyboard(device)
{
}

// The base pointer and the typed pointer are changed together, so GetDevice and Update see the
// same keyboard.
void CInputControllerKeyboard::Attach(CInputDeviceKeyboard* device)
{
    m_device = device;
    m_keyboard = device;
}

void CInputControllerKeyboard::Update(tInputState& state)
{
    const CInputDeviceKeyboard* keyboard = m_keyboard;
    if (keyboard == nullptr) {
        return;
    }
    // By action number; null where the action feeds nothing.
    tActionState* const fields[] = {&state.TabKey, nullptr, &state.LeftShiftKey, &state.RightShiftKey,
                                    &state.SpaceKey, &state.EnterKey, nullptr, &state.PauseKey,
                                    &state.EscapeKey};
    const int count = static_cast<int>(sizeof(fields) / sizeof(fields[0]));
    // The loop is bounded by both the field list and the bindings, so a shorter table or cleared
    // bindings update fewer actions.
    for (int action = 0; action < count && action < static_cast<int>(m_aiBindings.size()); ++action) {
        const int code = m_aiBindings[static_cast<size_t>(action)];
        if (code == -1 || fields[action] == nullptr) {
            continue;
        }
        OrInto(*fields[action], keyboard->IsKeyDown(code), keyboard->IsKeyPressed(code),
               keyboard->IsKeyReleased(code));
    }
}

CInputControllerMouse::CInputControllerMouse(CInputDeviceMouse* device, const tBindingRow* table)
    : CInputController(device, table), m_mouse(device)
{
}

void CInputControllerMouse::Attach(CInputDeviceMouse* device)
{
    m_device = device;
    m_mouse = device;
}

void CInputControllerMouse::Update(tInputState& state)
{
    const CInputDeviceMouse* mouse = m_mouse;
    if (mouse == nullptr) {
        return;
    }
    tActionState* const buttons[] = {&state.MouseButton0, &state.MouseButton1, &state.MouseButton2};
    // At most five actions: the two axes, then the three buttons taken in order from the button
    // list.
    for (int action = 0; action < 5 && action < static_cast<int>(m_aiBindings.size()); ++action) {
        const int code = m_aiBindings[static_cast<size_t>(action)];
        if (code == -1) {
            continue;
        }
        if (action == 0) {
            AddAxis(mouse->GetCurrentState(), code, state.fMouseDeltaX);
        } else if (action == 1) {
            AddAxis(mouse->GetCurrentState(), code, state.fMouseDeltaY);
        } else {
            // Button codes are byte positions in the mouse record; subtracting
            // MOUSE_BUTTON_BYTE_OFFSET gives the index that the device's button queries take.
            const int index = code - MOUSE_BUTTON_BYTE_OFFSET;
            OrInto(*buttons[action - 2], mouse->IsButtonDown(index), mouse->IsButtonPressed(index),
                   mouse->IsButtonReleased(index));
        }
    }
}

CInputControllerJoystick::CInputControllerJoystick(CInputDeviceJoystick* device, const tBindingRow* table)
    : CInputController(device, table), m_joystick(device)
{
}

void CInputControllerJoystick::Attach(CInputDeviceJoystick* device)
{
    m_device = device;
    m_joystick = device;
}

void CInputControllerJoystick::Update(tInputState& state)
{
    const CInputDeviceJoystick* joystick = m_joystick;
    // An inactive joystick adds nothing, even when it has bindings and a device.
    if (joystick == nullptr || !m_bActive) {
        return;
    }
    float* const axes[] = {&state.fJoystickX, &state.fJoystickY};
    for (int action = 0; action < 2 && action < static_cast<int>(m_aiBindings.size()); ++action) {
        const int code = m_aiBindings[static_cast<size_t>(action)];
        if (code != -1) {
            AddAxis(joystick->GetCurrentState(), code, *axes[action]);
        }
    }
}
