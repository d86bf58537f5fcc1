#pragma once
#include <cstddef>

#include "engine/base/Status.h"

// Bounded copies into 8-bit buffers of `size` bytes. Given a destination and
// a size of at least 1, the destination always ends zero-terminated, also
// when the text was cut. The 8-bit code page here is UTF-8.

// STATUS_INVALIDARG for a null pointer or size below 1; STATUS_FAIL when the
// text did not fit or could not be converted; a cut never splits a character.
tStatus WideToAnsi(char* destination, const char16_t* source, int size);
// STATUS_INVALIDARG for a null pointer or size below 1; the rest of the
// destination is zero-filled.
tStatus StringToAnsiCopy(char* destination, const char* source, int size);
