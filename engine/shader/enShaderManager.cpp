/*
 * Builds shaders from request text of the form "name(parameters)": the name selects a creator from
 * a process-wide registry, and the parameter text and file name go to the new object. The registry
 * is filled on the first request through gaShaderManager's override of RegisterShaderClasses,
 * engine classes before game ones. The game manager registers itself as the singleton during
 * static initialisation, or on its first Instance call. Failures are logged and return null.
 */
#include "engine/shader/enShaderManager.h"

#include <map>
#include <vector>

#include "engine/log/CDebugLog.h"
#include "engine/shader/EngineShaders.h"
#include "engine/shader/GameShaders.h"
#include "engine/xml/hashstring.h"

namespace {

// Ordered by the identity of the interned name: lookup is an exact,
// case-sensitive match of the whole name.
std::map<hashstring, ShaderCreator>& Registry()
{
    // A function-local static is built on its first call, so registration from other static
    // initialisers finds it ready.
    static std::map<hashstring, ShaderCreator> s_registry;
    return s_registry;
}

template <class T>
enShader* Create(const std::string& parameters, const std::string& fileName)
{
    return new T(parameters, fileName);
}

// Pieces between "(" and ")"; empty pieces dropped, nothing trimmed.
std::vector<std::string> SplitRequest(const std::string& request)
{
    // For example, "gaShadowShader(a,b)" gives "gaShadowShader" and "a,b"; "X()" gives only "X";
    // "X(a(b))" gives three pieces, which CreateShader rejects.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < request.size()) {
        size_t cut = request.find_first_of("()", start);
        if (cut == std::string::npos) {
            cut = request.size();
        }
        if (cut > start) {
            pieces.push_back(request.substr(start, cut - start));
        }
        start = cut + 1;
    }
    return pieces;
}

// The game's manager is the only instance, whoever asks first.
const bool s_bGameManagerRegistered = (tmSingletonGD<gaShaderManager, enShaderManager>::Register(), true);

}  // namespace

enShaderManager::~enShaderManager() = default;

bool enShaderManager::RegisterShaderClass(const char* name, ShaderCreator creator)
{
    return Registry().emplace(hashstring(name), creator).second;
}

size_t enShaderManager::GetRegisteredCount()
{
    return Registry().size();
}

void enShaderManager::RegisterShaderClasses()
{
    RegisterShaderClass("enAlphaShader", &Create<enAlphaShader>);
    RegisterShaderClass("enAlphaTextureShader", &Create<enAlphaTextureShader>);
    RegisterShaderClass("enTFactorSaturateShader", &Create<enTFactorSaturateShader>);
}

enShader* enShaderManager::CreateShader(const std::string& request, const std::string& fileName)
{
    // An empty registry means nothing is registered yet; filling goes through the game manager, so
    // its override adds the game classes.
    if (Registry().empty()) {
        gaShaderManager::Instance().RegisterShaderClasses();
    }
    const std::vector<std::string> pieces = SplitRequest(request);
    if (pieces.empty() || pieces.size() > 2) {
        CDebugLog::Instance().LogLevel(2, "WARNING! Failed to parse the following shader request: \"%s\" (File: \"%s\").",
                                       request.c_str(), fileName.c_str());
        return nullptr;
    }
    const std::string& className = pieces[0];
    // A name with no parentheses, or with empty ones, gets empty parameters.
    const std::string  parameters = pieces.size() == 2 ? pieces[1] : std::string();
    const auto found = Registry().find(hashstring(className));
    enShader* const shader = found != Registry().end() ? found->second(parameters, fileName) : nullptr;
    if (!shader) {
        CDebugLog::Instance().LogLevel(
            0, "Failed to create shader instance by name: \"%s\" -- unregistered class name. (File: \"%s\").",
            className.c_str(), fileName.c_str());
    }
    return shader;
}

gaShaderManager& gaShaderManager::Instance()
{
    // Covers calls made before the static registration above has run.
    if (!enShaderManager::HasInstance()) {
        (void)s_bGameManagerRegistered;
        tmSingletonGD<gaShaderManager, enShaderManager>::Register();
    }
    return tmSingletonGD<gaShaderManager, enShaderManager>::Instance();
}

void gaShaderManager::RegisterShaderClasses()
{
    // Engine names go first and the first registration of a name is kept, so a game class cannot
    // replace an engine class of the same name.
    enShaderManager::RegisterShaderClasses();
    // The game's shader classes, after the engine's.
    RegisterShaderClass("gaCaveDarknessShader", &Create<gaCaveDarknessShader>);
    RegisterShaderClass("gaShadowShader", &Create<gaShadowShader>);
    RegisterShaderClass("gaFrontendSeaShader", &Create<gaFrontendSeaShader>);
    RegisterShaderClass("gaSelfIllumShader", &Create<gaSelfIllumShader>);
    RegisterShaderClass("gaScreenShotShader", &Create<gaScreenShotShader>);
}
