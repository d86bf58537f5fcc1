/*
 * Sets up and tears down the surroundings for running the program inside a benchmark. It provides
 * temporary program and user folders, non-interactive message boxes, and a virtual clock whose
 * counter lives in the object. It also reads the process's peak resident memory.
 */
#include "bench/support/CBenchProgram.h"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>

#include "engine/base/AppTimer.h"
#include "engine/platform/core/CPlatformClock.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/shell/CPlatformMessageBox.h"
#include "tools/common/DemoProgramFolder.h"

namespace fs = std::filesystem;

CBenchProgram::CBenchProgram(const std::string& builtProgramFolder)
{
    CopyDemoProgramFolder(builtProgramFolder, m_program.Path());
    CPlatformFolders::SetTestProgramFolder(m_program.Path());
    CPlatformFolders::SetTestUserDataFolder(m_user.Path());
    CPlatformMessageBox::SetNonInteractive(true);
    // Each reading lets a microsecond pass, as running code does; a sleep
    // passes at once.
    CPlatformClock::SetTestSource([this] { return m_iNanoseconds += 1000; }, 1000000000);
    // Sleep(0) still advances 1 ms, so a loop that sleeps always sees time pass; Sleep(5) adds
    // 5,000,000 ns.
    CPlatformClock::SetTestSleep([this](uint32_t ms) { m_iNanoseconds += std::max<int64_t>(ms, 1) * 1000000; });
    // The timer is reset after the clock is replaced, so it starts from the virtual count.
    AppTimer(TIMER_RESET);
}

CBenchProgram::~CBenchProgram()
{
    CPlatformClock::Reset();
    CPlatformFolders::ResetTestFolders();
    CPlatformMessageBox::SetNonInteractive(false);
}

uint64_t PeakResidentBytes()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    // A failing getrusage gives 0; otherwise 2,048 kilobytes become 2,097,152 bytes.
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024u;   // kilobytes on Linux
}
