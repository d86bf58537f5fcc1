#include "engine/log/CDebugLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/log/CLogDevice.h"

namespace {

constexpr size_t kMessageBufferSize = 8192;

struct tTimeOfDay
{
    int hour, minute, second, millisecond;
};

tTimeOfDay LocalTimeOfDay()
{
    using namespace std::chrono;
    const auto now    = system_clock::now();
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis)};
}

}  // namespace

void CDebugLog::Write(int level, bool box, const tSourceLocation* /*location*/,
                      const char* format, va_list args)
{
    if (level > m_iDebugInfoLevel) {
        return;
    }
    char message[kMessageBufferSize];
    message[0] = '\0';
    std::vsnprintf(message, sizeof(message), format ? format : "", args);

    ++m_iLineCount;
    const tTimeOfDay t = LocalTimeOfDay();
    char prefix[64];
    std::snprintf(prefix, sizeof(prefix), "%04i (%02i:%02i:%02i.%03i): ", m_iLineCount,
                  t.hour, t.minute, t.second, t.millisecond);
    // The whole line, break included, keeps to the message buffer's size.
    std::string text = prefix;
    text += message;
    text += '\n';
    if (text.size() > kMessageBufferSize - 1) {
        text.resize(kMessageBufferSize - 1);
    }
    for (CLogDevice* device : m_devices) {
        device->Write(level, text);
    }
    if (box && m_boxHandler) {
        m_boxHandler("Log Message.", message);
    }
}

#define OSTREL_LOG_FORWARD(level, box, location)        \
    va_list args;                                        \
    va_start(args, format);                              \
    Write(level, box, location, format, args);           \
    va_end(args)

void CDebugLog::Log(const char* format, ...)                 { OSTREL_LOG_FORWARD(0, false, nullptr); }
void CDebugLog::LogLevel(int level, const char* format, ...) { OSTREL_LOG_FORWARD(level, false, nullptr); }
void CDebugLog::LogBox(const char* format, ...)              { OSTREL_LOG_FORWARD(0, true, nullptr); }
void CDebugLog::LogLevelBox(int level, const char* format, ...) { OSTREL_LOG_FORWARD(level, true, nullptr); }

void CDebugLog::LogAt(const tSourceLocation& location, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Instance().Write(0, false, &location, format, args);
    va_end(args);
}

void CDebugLog::LogLevelAt(const tSourceLocation& location, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Instance().Write(level, false, &location, format, args);
    va_end(args);
}

#undef OSTREL_LOG_FORWARD

void CDebugLog::AddDevice(CLogDevice* device)
{
    m_devices.push_back(device);
}

void CDebugLog::RemoveDevice(CLogDevice* device)
{
    m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
}
