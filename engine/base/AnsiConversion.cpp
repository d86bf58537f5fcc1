/*
 * Converts UTF-16 text or copies 8-bit text into fixed byte buffers; each function checks its
 * arguments first and forces the last byte to zero.
 */
#include "engine/base/AnsiConversion.h"

#include <cstring>

#include "engine/base/Utf.h"

tStatus WideToAnsi(char* destination, const char16_t* source, int size)
{
    if (destination == nullptr || source == nullptr || size < 1) {
        return STATUS_INVALIDARG;
    }
    // The length comes from scanning to the zero, so the source must be zero-terminated.
    const char16_t* end = source;
    while (*end != 0) {
        ++end;
    }
    // Room for the terminator counts as part of the size, as the source's
    // terminator is converted too.
    char*      dst    = destination;
    const auto result = Utf16ToUtf8(&source, end, &dst, destination + size - 1, true);
    *dst               = '\0';
    destination[size - 1] = '\0';
    return result == UTF_OK ? STATUS_OK : STATUS_FAIL;
}

tStatus StringToAnsiCopy(char* destination, const char* source, int size)
{
    if (destination == nullptr || source == nullptr || size < 1) {
        return STATUS_INVALIDARG;
    }
    // strncpy pads with zeros when the source is shorter and writes no terminator when it is
    // longer, so the next line supplies one.
    std::strncpy(destination, source, static_cast<size_t>(size));
    destination[size - 1] = '\0';
    return STATUS_OK;
}
