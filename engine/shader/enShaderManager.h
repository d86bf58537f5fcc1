#pragma once
#include <string>

#include "engine/base/tmSingleton.h"

class enShader;

// Makes a new shader from the parameter text and the model description's
// file name (messages quote it; relative paths resolve against it). Null
// only when the allocation fails.
using ShaderCreator = enShader* (*)(const std::string& parameters, const std::string& fileName);

// The factory of shaders by class name. The registry is a process-wide
// table filled by the first request through the manager instance (the
// game's gaShaderManager), engine classes first; the first registration of
// a name wins.
class enShaderManager : public tmSingletonGI<enShaderManager>
{
public:
    ~enShaderManager() override;

    // Request grammar: the class name, optionally followed by the parameter
    // text in one pair of parentheses. The caller owns the result. Null with
    // a level-2 warning for an unparsable request, and with a level-0 line
    // for a class that is not registered.
    static enShader* CreateShader(const std::string& request, const std::string& fileName);

    // Inserts the engine's classes; the game's override adds its own after.
    virtual void RegisterShaderClasses();

    // Adds a class; false (and the earlier creator kept) when the name is
    // already registered.
    static bool RegisterShaderClass(const char* name, ShaderCreator creator);
    static size_t GetRegisteredCount();

protected:
    enShaderManager() = default;
    friend class tmSingletonGI<enShaderManager>;
};

// The game's shader manager: the one instance that exists. Its classes
// join the engine's (the game shaders register here).
class gaShaderManager : public enShaderManager
{
public:
    // The instance, created on first use as a gaShaderManager.
    static gaShaderManager& Instance();

    void RegisterShaderClasses() override;

private:
    gaShaderManager() = default;
    friend class tmSingletonGD<gaShaderManager, enShaderManager>;
};
