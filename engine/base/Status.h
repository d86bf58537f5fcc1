#pragma once
#include <cstdint>

// 32-bit COM-style status codes of the framework layer: 0 is success, a
// negative value a failure. Code above the framework uses bools and the log.
using tStatus = int32_t;

constexpr tStatus STATUS_OK           = 0;
constexpr tStatus STATUS_FAIL         = static_cast<tStatus>(0x80004005u);
constexpr tStatus STATUS_INVALIDARG   = static_cast<tStatus>(0x80070057u);
constexpr tStatus STATUS_OUTOFMEMORY  = static_cast<tStatus>(0x8007000Eu);

inline bool StatusFailed(tStatus s)    { return s < 0; }
inline bool StatusSucceeded(tStatus s) { return s >= 0; }
