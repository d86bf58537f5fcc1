#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/CD3DApplication.h"
#include "engine/platform/render/CNullRenderDevice.h"

// Virtual time for the frame driver: the platform clock reads it and every
// sleep advances it, so nothing waits on the wall clock. Starts at 1 s (a
// stopped timer keeps its stop time as "now", and 0 means running).
class CFakeTime
{
public:
    CFakeTime();
    ~CFakeTime();
    CFakeTime(const CFakeTime&) = delete;
    CFakeTime& operator=(const CFakeTime&) = delete;

    void    Advance(double seconds) { m_iNanoseconds += static_cast<int64_t>(seconds * 1e9); }
    double  Seconds() const         { return static_cast<double>(m_iNanoseconds) * 1e-9; }
    // Every sleep asked for, in milliseconds.
    const std::vector<uint32_t>& Sleeps() const { return m_sleeps; }
    void ClearSleeps() { m_sleeps.clear(); }
    // Every clock reading lets this much time pass first, as running code
    // does; the message loop needs it, or a zero reading would repeat.
    void SetAdvancePerReading(int64_t nanoseconds) { m_iPerReading = nanoseconds; }

private:
    int64_t               m_iNanoseconds = 1000000000;
    int64_t               m_iPerReading = 0;
    std::vector<uint32_t> m_sleeps;
};

// An application over the null render system (scripted machine) and, when
// asked, the real platform window. Records the order of its hooks.
class CTestApplication : public CD3DApplication
{
public:
    CTestApplication();

    std::vector<std::string> m_calls;       // hook names in call order
    std::vector<tAppMessage> m_messages;    // every message handled
    std::function<void()>    m_onTick;      // runs inside GameTick
    std::function<void()>    m_onInitOnce;  // runs inside InitOnce, before the device exists
    std::vector<CNullRenderSystem::tAdapter> m_adapters;   // empty: the null system's default machine
    bool                     m_bUseWindow = false;     // the real platform window
    bool                     m_bUseDisplaySystem = false;   // the display's render system (GL)
    tStatus                  m_initDeviceObjectsResult = STATUS_OK;
    int                      m_iTicks = 0;
    bool                     m_bDrawNothing = false;   // RenderFrame asks for no present

    CNullRenderSystem* NullSystem() const { return m_pNullSystem; }
    CNullRenderDevice* NullDevice() const { return dynamic_cast<CNullRenderDevice*>(GetDevice()); }
    int Count(const std::string& call) const;

    int64_t HandleMessage(const tAppMessage& message) override;

    // Exposed for the tests.
    using CD3DApplication::m_bWindowed;

protected:
    void    GameTick() override;
    tStatus InitOnce() override;
    tStatus InitDeviceObjects() override;
    tStatus RestoreDeviceObjects() override;
    tStatus UpdateFrame() override;
    tStatus RenderFrame() override;
    tStatus InvalidateDeviceObjects() override;
    tStatus DeleteDeviceObjects() override;
    tStatus Shutdown() override;
    std::unique_ptr<CRenderSystem>   CreateRenderSystem() override;
    std::unique_ptr<CPlatformWindow> CreateWindow() override;

private:
    CNullRenderSystem* m_pNullSystem = nullptr;   // owned by the application
};
