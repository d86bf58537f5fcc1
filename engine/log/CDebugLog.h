#pragma once
#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/tmSingleton.h"

class CLogDevice;

// Where a log call was made; accepted and not written into the line.
struct tSourceLocation
{
    const char* sFile = "";
    int         iLine = 0;
};

// The process-wide debug log. A line whose level is above the debug-info
// level is dropped before formatting; the others are numbered, stamped with
// the local time of day and handed to every device in the order added.
class CDebugLog : public tmSingleton<CDebugLog>
{
public:
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogLevel(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The box variants also show the message in a box captioned "Log Message.".
    void LogBox(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogLevelBox(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    static void LogAt(const tSourceLocation& location, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static void LogLevelAt(const tSourceLocation& location, int level, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // Devices are not owned; a device removes itself before it dies.
    void AddDevice(CLogDevice* device);
    void RemoveDevice(CLogDevice* device);

    // The larger of the option and the command line's value; 1 by default.
    void SetDebugInfoLevel(int level) { m_iDebugInfoLevel = level; }
    int  GetDebugInfoLevel() const    { return m_iDebugInfoLevel; }
    bool IsLevelEnabled(int level) const { return level <= m_iDebugInfoLevel; }

    // Lines that passed the level filter so far.
    int GetLineCount() const { return m_iLineCount; }

    // Shows a box message (UTF-8); set by the application layer, which also
    // leaves full screen first. Without one, box calls only log.
    using tBoxHandler = std::function<void(const std::string& caption, const std::string& text)>;
    void SetBoxHandler(tBoxHandler handler) { m_boxHandler = std::move(handler); }

    // The core of every variant above.
    void Write(int level, bool box, const tSourceLocation* location, const char* format, va_list args);

private:
    friend class tmSingleton<CDebugLog>;
    CDebugLog() = default;

    std::vector<CLogDevice*> m_devices;
    int                      m_iLineCount      = 0;
    int                      m_iDebugInfoLevel = 1;
    tBoxHandler              m_boxHandler;
};
