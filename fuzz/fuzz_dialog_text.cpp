#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Source/Scenario/SAPlayers/CSAP_Dialog.h"

// A dialog text as topics and saved graphs carry it: cutting it into lines
// must stay inside the text whatever tags, brackets and commands it holds,
// and a voice name must never lead out of the voice folder.
namespace {

// ".." as a whole step of the path; inside a name ("engin..") it is harmless.
bool ClimbsUp(const std::string& path)
{
    std::istringstream steps(path);
    std::string        step;
    while (std::getline(steps, step, '\\')) {
        if (step == "..") {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const CSAP_Dialog::tDialogLine& line : CSAP_Dialog::ParseDialogText(text)) {
        const std::string path = CSAP_Dialog::VoicePath(line.sMicroScript);
        if (!path.empty() && (ClimbsUp(path) || path.find('/') != std::string::npos)) {
            __builtin_trap();
        }
    }
    return 0;
}
