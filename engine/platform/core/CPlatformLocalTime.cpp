/*
 * Gives the local broken-down time, from an installed test function when one is set, else from
 * time() converted by localtime_r.
 */
#include "engine/platform/core/CPlatformLocalTime.h"

#include <utility>

namespace
{
std::function<std::tm()>& TestSource()
{
    static std::function<std::tm()> s_source;
    return s_source;
}
}  // namespace

bool CPlatformLocalTime::Now(std::tm& out)
{
    if (const auto& source = TestSource()) {
        out = source();
        return true;
    }
    const std::time_t seconds = std::time(nullptr);
    // Zeroed first, so a failed conversion leaves out all zero.
    out = std::tm{};
    return localtime_r(&seconds, &out) != nullptr;
}

void CPlatformLocalTime::SetTestSource(std::function<std::tm()> source)
{
    TestSource() = std::move(source);
}

void CPlatformLocalTime::Reset()
{
    TestSource() = nullptr;
}
