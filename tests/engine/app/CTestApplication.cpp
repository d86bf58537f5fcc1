/*
 * Supplies test doubles for the application tests. CFakeTime puts a virtual nanosecond counter
 * behind CPlatformClock for as long as it lives, serving as both the clock source and the sleep.
 * The fixtures declare it before the application, so it is built first and torn down last.
 * CTestApplication overrides the lifecycle hooks to append their names to m_calls, count ticks and
 * run optional test callbacks. By default it builds a CNullRenderSystem and no window, and keeps a
 * raw pointer to that system for the tests.
 */
#include "tests/engine/app/CTestApplication.h"

#include <algorithm>

#include "engine/base/AppTimer.h"
#include "engine/platform/core/CPlatformClock.h"
#include "engine/platform/render/CPlatformWindow.h"
#include "engine/platform/shell/CPlatformMessageBox.h"

CFakeTime::CFakeTime()
{
    // Each reading first adds m_iPerReading. At the default of 0, two readings are equal; at 1000,
    // they go 1.000001 s, then 1.000002 s.
    CPlatformClock::SetTestSource([this] { return m_iNanoseconds += m_iPerReading; }, 1000000000);
    // A sleep of 0 ms still lets a little time pass, as a real one does.
    CPlatformClock::SetTestSleep([this](uint32_t ms) {
        m_sleeps.push_back(ms);
        // A request of 0 is recorded as 0 but still advances the counter by 1,000,000 ns.
        m_iNanoseconds += std::max<int64_t>(ms, 1) * 1000000;
    });
    CPlatformMessageBox::SetNonInteractive(true);
    // The timer is reset only after the fake source is installed, so it starts from virtual time.
    AppTimer(TIMER_RESET);
}

CFakeTime::~CFakeTime()
{
    // The installed lambdas capture this, so the clock is reset before the object goes away.
    CPlatformClock::Reset();
}

CTestApplication::CTestApplication()
{
    m_bStartFullscreen = false;
}

int CTestApplication::Count(const std::string& call) const
{
    return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
}

int64_t CTestApplication::HandleMessage(const tAppMessage& message)
{
    m_messages.push_back(message);
    return CD3DApplication::HandleMessage(message);
}

void CTestApplication::GameTick()
{
    m_calls.push_back("GameTick");
    // The count rises before the callback runs, so a callback that sees 600 is running inside the
    // 600th tick.
    ++m_iTicks;
    if (m_onTick) {
        m_onTick();
    }
}

tStatus CTestApplication::InitOnce()
{
    m_calls.push_back("InitOnce");
    if (m_onInitOnce) {
        m_onInitOnce();
    }
    return STATUS_OK;
}

tStatus CTestApplication::InitDeviceObjects()       { m_calls.push_back("InitDeviceObjects"); return m_initDeviceObjectsResult; }
tStatus CTestApplication::RestoreDeviceObjects()    { m_calls.push_back("RestoreDeviceObjects"); return STATUS_OK; }
tStatus CTestApplication::UpdateFrame()             { m_calls.push_back("UpdateFrame"); return STATUS_OK; }
tStatus CTestApplication::RenderFrame()
{
    m_calls.push_back("RenderFrame");
    if (m_bDrawNothing) {
        SkipPresent();
    }
    return STATUS_OK;
}
tStatus CTestApplication::InvalidateDeviceObjects() { m_calls.push_back("InvalidateDeviceObjects"); return STATUS_OK; }
tStatus CTestApplication::DeleteDeviceObjects()     { m_calls.push_back("DeleteDeviceObjects"); return STATUS_OK; }
tStatus CTestApplication::Shutdown()                { m_calls.push_back("Shutdown"); return STATUS_OK; }

std::unique_ptr<CRenderSystem> CTestApplication::CreateRenderSystem()
{
    if (m_bUseDisplaySystem) {
        return CD3DApplication::CreateRenderSystem();
    }
    auto system = std::make_unique<CNullRenderSystem>();
    if (!m_adapters.empty()) {
        system->SetAdapters(m_adapters);
    }
    // The pointer stays null when the display system is used; the returned unique_ptr owns the
    // object.
    m_pNullSystem = system.get();
    return system;
}

std::unique_ptr<CPlatformWindow> CTestApplication::CreateWindow()
{
    return m_bUseWindow ? CD3DApplication::CreateWindow() : nullptr;
}
