#include "engine/shader/enShader.h"

#include <cstring>

void enShader::SetupStates(CRenderDevice&, CModel&) {}

void enShader::ApplyStates(CRenderDevice&, CModel&) {}

std::vector<std::string> SplitShaderParameters(const std::string& text, const char* separators)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t cut = text.find_first_of(separators, start);
        if (cut == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, cut - start));
        if (cut + 1 == text.size()) {
            pieces.emplace_back();
            break;
        }
        start = cut + 1;
    }
    return pieces;
}
