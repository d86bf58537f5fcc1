/*
 * Gathers a start-up description of the machine and writes it to the debug log. ReadSystemReport
 * takes the OS string from uname, reads /proc/cpuinfo and /proc/meminfo through ReadProcFile, and
 * splits them into name and value pairs with ForEachField for the two parsers. The virtual
 * address-space figures are read only when the memory parse succeeds. LogSystemReport then prints
 * the figures in whole megabytes with placeholder words for fields left empty.
 */
#include "engine/app/SystemInfo.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/utsname.h>

#include "engine/log/CDebugLog.h"

namespace {

// The kernel's files report a size of 0, so they are read as streams.
std::string ReadProcFile(const char* path)
{
    // A missing or unreadable file yields an empty string, which the parsers treat as having no
    // fields.
    std::ifstream in(path);
    if (!in) {
        return std::string();
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trim(const std::string& s)
{
    // Leading spaces and tabs are stripped, and trailing ones along with '\r'. "  model name\t"
    // becomes "model name"; an all-blank string becomes empty.
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Calls `onField(name, value)` for every "name : value" line; stops at the
// first blank line after a field when `firstBlockOnly` is set.
template <class F>
void ForEachField(const std::string& text, bool firstBlockOnly, F onField)
{
    std::istringstream lines(text);
    std::string        line;
    bool               seenField = false;
    while (std::getline(lines, line)) {
        // The split is at the first colon, so a value containing colons keeps them intact.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            // In /proc/cpuinfo each processor's block ends with a blank line, so stopping here
            // reads only the first processor. Blank lines before any field are skipped.
            if (firstBlockOnly && seenField && Trim(line).empty()) {
                return;
            }
            continue;
        }
        seenField = true;
        onField(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
}

// "12345 kB" -> bytes; 0 when unreadable.
uint64_t KilobytesToBytes(const std::string& value)
{
    // strtoull stops at the space, so "12345 kB" gives 12345 * 1024 = 12641280.
    return std::strtoull(value.c_str(), nullptr, 10) * 1024u;
}

int ToMb(uint64_t bytes)
{
    // Shifting by 20 divides by 1048576 and truncates, so 1572863 bytes logs as 1 MB.
    return static_cast<int>(bytes >> 20);
}

// The address space the process may use: its limit, else the 47-bit user
// space of a 64-bit Linux process.
void ReadVirtualMemory(tSystemReport& report)
{
    // 2^47 bytes is 128 TiB; it stays in effect when getrlimit fails or reports no limit.
    uint64_t total = uint64_t(1) << 47;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        total = limit.rlim_cur;
    }
    uint64_t used = 0;
    ForEachField(ReadProcFile("/proc/self/status"), false, [&](const std::string& name, const std::string& value) {
        if (name == "VmSize") {
            used = KilobytesToBytes(value);
        }
    });
    report.iVirtualTotal = total;
    // Free space is clamped at 0 when used is at or above total, so the unsigned subtraction
    // cannot wrap.
    report.iVirtualFree  = used < total ? total - used : 0;
}

}  // namespace

bool ParseCpuInfo(const std::string& text, tSystemReport& report)
{
    bool found = false;
    // Only the first processor block is read. A later repeated name within that block overwrites
    // the earlier value.
    ForEachField(text, true, [&](const std::string& name, const std::string& value) {
        if (name == "vendor_id") {
            report.sCpuVendor = value;
            found = true;
        } else if (name == "model name") {
            report.sCpuName = value;
            found = true;
        } else if (name == "cpu MHz") {
            // The fraction is truncated: "2399.998" gives 2399.
            report.iCpuMHz = static_cast<int>(std::strtod(value.c_str(), nullptr));
            found = true;
        }
    });
    return found;
}

bool ParseMemInfo(const std::string& text, tSystemReport& report)
{
    bool     haveTotal = false, haveAvailable = false;
    uint64_t total = 0, available = 0, free = 0, swapTotal = 0, swapFree = 0;
    ForEachField(text, false, [&](const std::string& name, const std::string& value) {
        if (name == "MemTotal") {
            total     = KilobytesToBytes(value);
            haveTotal = true;
        } else if (name == "MemAvailable") {
            available     = KilobytesToBytes(value);
            haveAvailable = true;
        } else if (name == "MemFree") {
            free = KilobytesToBytes(value);
        } else if (name == "SwapTotal") {
            swapTotal = KilobytesToBytes(value);
        } else if (name == "SwapFree") {
            swapFree = KilobytesToBytes(value);
        }
    });
    // Any of the other four fields that is missing stays 0 in the report.
    if (!haveTotal) {
        return false;
    }
    report.bMemoryRead    = true;
    report.iPhysicalTotal = total;
    // Old kernels lack MemAvailable; free memory alone then has to do.
    report.iPhysicalFree = haveAvailable ? available : free;
    report.iSwapTotal    = swapTotal;
    report.iSwapFree     = swapFree;
    return true;
}

tSystemReport ReadSystemReport()
{
    tSystemReport report;
    struct utsname name;
    if (::uname(&name) == 0) {
        report.sOperatingSystem = std::string(name.sysname) + " " + name.release + " Build " + name.version +
                                  " (" + name.machine + ")";
    }
    // The result is ignored; CPU fields that were not found simply stay empty.
    ParseCpuInfo(ReadProcFile("/proc/cpuinfo"), report);
    // The virtual figures are read only after a successful memory parse, so with bMemoryRead false
    // they stay 0.
    if (ParseMemInfo(ReadProcFile("/proc/meminfo"), report)) {
        ReadVirtualMemory(report);
    }
    return report;
}

void LogSystemReport(const tSystemReport& report)
{
    CDebugLog& log = CDebugLog::Instance();
    log.LogLevel(1, "---------------------");
    log.LogLevel(1, "System Info:");
    log.LogLevel(1, "%s", report.sOperatingSystem.empty() ? "Unknown system" : report.sOperatingSystem.c_str());
    log.LogLevel(1, " ");

    log.LogLevel(1, "CPU Info:");
    log.LogLevel(1, "%s ~%iMHz", report.sCpuVendor.empty() ? "Unknown CPU" : report.sCpuVendor.c_str(),
                 report.iCpuMHz);
    if (!report.sCpuName.empty()) {
        log.LogLevel(1, "[%s]", report.sCpuName.c_str());
    }
    log.LogLevel(1, " ");

    log.LogLevel(1, "Memory Info:");
    // Free is clamped to total before subtracting, so the unsigned difference cannot wrap.
    const uint64_t used    = report.iPhysicalTotal - std::min(report.iPhysicalFree, report.iPhysicalTotal);
    // A zero total logs 0% instead of dividing by zero. With 8 GiB total and 2 GiB free, 6 GiB
    // used gives 75%.
    const int      percent = report.iPhysicalTotal ? static_cast<int>(used * 100 / report.iPhysicalTotal) : 0;
    log.LogLevel(1, "Memory Used: %i%%", percent);
    log.LogLevel(1, "Physical Memory (free/total): %iMb / %iMb", ToMb(report.iPhysicalFree), ToMb(report.iPhysicalTotal));
    log.LogLevel(1, "Page File (free/total): %iMb / %iMb", ToMb(report.iSwapFree), ToMb(report.iSwapTotal));
    log.LogLevel(1, "Virtual Memory (free/total): %iMb / %iMb", ToMb(report.iVirtualFree), ToMb(report.iVirtualTotal));
}
