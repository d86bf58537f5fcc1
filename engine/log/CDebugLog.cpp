/*
 * Formats debug log lines and passes them to the registered devices and, on request, to the box
 * handler. Each public variant filters by level and then funnels its arguments into Write. Write
 * formats the message into a fixed buffer, trims a cut on a whole UTF-8 character, and numbers and
 * time-stamps the line. It then hands the finished line, with its line feed, to each device. The
 * line counter and the device list are shared state of the singleton.
 */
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
    // Only the sub-second part is taken from the clock here; hours, minutes and seconds come from
    // localtime_r.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis)};
}

// Where a text was cut at `length` bytes, drop a UTF-8 sequence the cut
// split, so the log and the box always hold whole characters.
size_t WholeCharacters(const char* text, size_t length)
{
    size_t end = length;
    // Backs over continuation bytes: a cut ending E2 82 stops after E2, which needs 3 bytes but
    // has 2, so the cut moves before E2; a full E2 82 AC is kept.
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) {
        --end;
    }
    if (end > 0 && static_cast<unsigned char>(text[end - 1]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(text[end - 1]);
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        return length - (end - 1) >= need ? length : end - 1;
    }
    return length;
}

}  // namespace

void CDebugLog::Write(int level, bool box, const tSourceLocation* /*location*/,
                      const char* format, va_list args)
{
    // Checked here as well because LogAt and LogLevelAt call Write without the macro's test.
    if (level > m_iDebugInfoLevel) {
        return;
    }
    char message[kMessageBufferSize];
    message[0] = '\0';
    const int wanted = std::vsnprintf(message, sizeof(message), format ? format : "", args);
    // vsnprintf returns the length it wanted, so a value of the buffer size or more means the
    // message was cut at 8191 bytes.
    if (wanted >= static_cast<int>(sizeof(message))) {
        message[WholeCharacters(message, sizeof(message) - 1)] = '\0';
    }

    // Counted only after the level filter, so the number counts lines actually written.
    ++m_iLineCount;
    const tTimeOfDay t = LocalTimeOfDay();
    char prefix[64];
    std::snprintf(prefix, sizeof(prefix), "%04i (%02i:%02i:%02i.%03i): ", m_iLineCount,
                  t.hour, t.minute, t.second, t.millisecond);
    std::string text = prefix;
    text += message;
    // The whole line keeps to the message buffer's size. A cut line still
    // ends with its line break, or the next line would run on in the same
    // line of the file.
    if (text.size() > kMessageBufferSize - 2) {
        text.resize(WholeCharacters(text.data(), kMessageBufferSize - 2));
    }
    text += '\n';
    for (CLogDevice* device : m_devices) {
        device->Write(level, text);
    }
    // The box gets the message alone, without the number and time prefix.
    if (box && m_boxHandler) {
        m_boxHandler("Log Message.", message);
    }
}

// The level test comes before va_start: a filtered-out call costs a compare.
#define OSTREL_LOG_FORWARD(level, box, location)        \
    if ((level) > m_iDebugInfoLevel) {                   \
        return;                                          \
    }                                                    \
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
    // Removes every occurrence, so a device added twice leaves with one call.
    m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
}
