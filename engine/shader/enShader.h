#pragma once
#include <string>
#include <vector>

class CModel;
class CRenderDevice;

// A small object attached to one model that adds fixed-function states to
// the way the model draws. The model owns it; a copy of the model asks the
// factory for a new one from the same request text.
class enShader
{
public:
    enShader() = default;
    virtual ~enShader() = default;
    enShader(const enShader&) = delete;
    enShader& operator=(const enShader&) = delete;

    // Called while the model's state block is recorded (its first draw and
    // the first after every device reset): whatever is set here is replayed
    // by the block without calling the shader again. Per-device data must be
    // rebuilt here.
    virtual void SetupStates(CRenderDevice& device, CModel& model);
    // Called on every draw, right after the block is applied, for states
    // that follow the model's current values.
    virtual void ApplyStates(CRenderDevice& device, CModel& model);
};

// Cuts `text` at every character of `separators`. Empty pieces stay and
// count; a separator that ends the text adds one more empty piece; an empty
// text gives none. Shader parameters are split this way.
std::vector<std::string> SplitShaderParameters(const std::string& text, const char* separators);

// Colour and alpha off on the first three stages; a shader then turns on
// what it uses.
void DisableTextureStages(CRenderDevice& device);
// Stage 1 keeps the colour of the stages before it and multiplies their
// alpha by its own texture (set by the caller).
void MultiplyAlphaByStage1Texture(CRenderDevice& device);
