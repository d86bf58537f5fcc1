#pragma once
#include <cstdint>
#include <string>

// What the start-up report says about the machine, read from the kernel's
// text files (/proc/cpuinfo, /proc/meminfo, /proc/self/status) and uname.
struct tSystemReport
{
    std::string sOperatingSystem;   // "Linux 6.1.0 Build #1 SMP ..."; empty: unknown
    std::string sCpuVendor;         // empty: not read
    std::string sCpuName;           // empty: not read
    int         iCpuMHz = 0;        // 0: not read
    bool        bMemoryRead = false;
    uint64_t    iPhysicalTotal = 0, iPhysicalFree = 0;   // bytes
    uint64_t    iSwapTotal = 0, iSwapFree = 0;
    uint64_t    iVirtualTotal = 0, iVirtualFree = 0;     // this process's address space
};

// Fills the CPU fields from the text of /proc/cpuinfo (the first processor's
// block). False when none of them was found.
bool ParseCpuInfo(const std::string& text, tSystemReport& report);
// Fills the physical and swap figures from the text of /proc/meminfo. False
// when MemTotal is missing; the memory fields are then left as they were.
bool ParseMemInfo(const std::string& text, tSystemReport& report);

// Reads everything from the running system; what cannot be read stays empty.
tSystemReport ReadSystemReport();

// Writes the report to the debug log at level 1, in the line forms of the
// start-up report ("System Info:", "CPU Info:", "Memory Info:").
void LogSystemReport(const tSystemReport& report);
