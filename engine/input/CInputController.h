#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CInputDevice;
class CInputDeviceJoystick;
class CInputDeviceKeyboard;
class CInputDeviceMouse;
struct tInputState;

// How bindings reach their storage (the "Controls" element of the options,
// engine/input/InputControlsXml.h): a reader answers the stored code of a
// named action, false when there is none; a writer stores one.
using tBindingReader = std::function<bool(const std::string& name, uint32_t& code)>;
using tBindingWriter = std::function<void(const std::string& name, uint32_t code)>;

// Binds numbered actions to device codes and, once per frame, ORs the state
// of every bound key or button into the action's triple of the input record
// and adds bound axes to its floats. The bindings start from the class's
// table; the "Controls" element of the options may name other codes.
class CInputController
{
public:
    // One row of a binding table; a table ends with the row {end number,
    // -1, null}, the end number being the count of actions. Actions with an empty name cannot
    // be rebound by name (every action of the game's tables).
    struct tBindingRow
    {
        int         iAction;
        int         iDefaultCode;
        const char* sName;
    };

    CInputController(CInputDevice* device, const tBindingRow* table);
    virtual ~CInputController() = default;
    CInputController(const CInputController&) = delete;
    CInputController& operator=(const CInputController&) = delete;

    // Resets the bindings to the table's defaults; true.
    virtual bool Init();
    // Empties the bindings: an empty controller updates nothing; true.
    virtual bool Clear();
    // Adds this frame's state to the record; nothing without a device.
    virtual void Update(tInputState& state) = 0;
    // Reads the code of every named action; an action the reader does not
    // know keeps its binding.
    virtual void LoadBindings(const tBindingReader& read);
    // Writes the code of every named action.
    virtual void SaveBindings(const tBindingWriter& write) const;
    // -1 (false) for an empty or unknown name or empty bindings.
    virtual int  GetBinding(const std::string& name) const;
    virtual bool SetBinding(const std::string& name, int code);

    const std::vector<int>& GetBindings() const { return m_aiBindings; }
    CInputDevice*           GetDevice() const   { return m_device; }

protected:
    // The binding of the action, or -1 when unbound or beyond the bindings.
    int GetBoundCode(int action) const;
    // The table row named `name`, or null (also for the empty name).
    const tBindingRow* FindRow(const std::string& name) const;

    CInputDevice*      m_device;       // the device manager's; not owned
    const tBindingRow* m_table;
    int                m_iEndAction = 0;
    std::vector<int>   m_aiBindings;   // by action number; -1 unbound
};

// Keyboard actions: 0 Tab, 1 Right Ctrl, 2 Left Shift, 3 Right Shift,
// 4 Space, 5 Enter, 6 Keypad *, 7 Pause, 8 Escape. Actions 1 and 6 are
// bound but feed no field of the record.
class CInputControllerKeyboard : public CInputController
{
public:
    static const tBindingRow s_table[];
    explicit CInputControllerKeyboard(CInputDeviceKeyboard* device, const tBindingRow* table = s_table);
    void Update(tInputState& state) override;
    // Follows the device manager's keyboard (null: updates nothing).
    void Attach(CInputDeviceKeyboard* device);

private:
    CInputDeviceKeyboard* m_keyboard;
};

// Mouse actions: 0 X motion, 1 Y motion (codes are byte positions in the
// mouse record), 2 to 4 the left, right and middle buttons (12 + index).
class CInputControllerMouse : public CInputController
{
public:
    static const tBindingRow s_table[];
    explicit CInputControllerMouse(CInputDeviceMouse* device, const tBindingRow* table = s_table);
    void Update(tInputState& state) override;
    void Attach(CInputDeviceMouse* device);

private:
    CInputDeviceMouse* m_mouse;
};

// Joystick actions: 0 X axis, 1 Y axis. Adds nothing while the joystick is
// not activated in the options.
class CInputControllerJoystick : public CInputController
{
public:
    static const tBindingRow s_table[];
    explicit CInputControllerJoystick(CInputDeviceJoystick* device, const tBindingRow* table = s_table);
    void Update(tInputState& state) override;

    void Attach(CInputDeviceJoystick* device);
    void SetActive(bool bActive) { m_bActive = bActive; }
    bool IsActive() const        { return m_bActive; }

private:
    CInputDeviceJoystick* m_joystick;
    bool                  m_bActive = false;
};
