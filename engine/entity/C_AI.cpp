/*
 * Gives each behaviour component a readable class name and the base save and load. Both base state
 * methods fail, so a subclass without its own versions cannot be saved or restored.
 */
#include "engine/entity/C_AI.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/log/CDebugLog.h"

std::string GetRunTimeClassName(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates with malloc, so std::free releases it. Any nonzero status falls back
    // to the mangled name.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string C_AI::GetClassName() const
{
    return GetRunTimeClassName(typeid(*this));
}

bool C_AI::SaveState(enXml& /*element*/) const
{
    return false;
}

bool C_AI::LoadState(const enXml& /*element*/)
{
    CDebugLog::Instance().LogLevel(0, "Trying to load AI with no loading implemented! (class %s)",
                                   GetClassName().c_str());
    return false;
}
