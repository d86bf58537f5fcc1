#pragma once
#include <memory>
#include <string>

#include "engine/shader/enShader.h"

class CTexture;

// Chooses which of texture, texture factor and vertex colour feed colour
// and alpha of the first two stages. Parameters: name=value items separated
// by "," or ";" (bUseTextureAlpha, bUseTFactor, bTFactorAlphaReplicate,
// bUseVertColor); only "false" in any case is false.
class enAlphaShader : public enShader
{
public:
    enAlphaShader(const std::string& parameters, const std::string& fileName);
    void SetupStates(CRenderDevice& device, CModel& model) override;

    bool bUseTextureAlpha = true;
    bool bUseTFactor = true;
    bool bTFactorAlphaReplicate = false;
    bool bUseVertColor = true;
};

// Multiplies the alpha by a second texture on stage 1. Parameter: the
// texture's path, relative to the model description or absolute.
class enAlphaTextureShader : public enShader
{
public:
    enAlphaTextureShader(const std::string& parameters, const std::string& fileName);
    void SetupStates(CRenderDevice& device, CModel& model) override;

    const std::weak_ptr<CTexture>& GetAlphaTexture() const { return m_alphaTexture; }

private:
    std::weak_ptr<CTexture> m_alphaTexture;
};

// Brightens the texture by the texture factor (texture + texture × factor)
// where the device can multiply-add; the plain texture elsewhere.
class enTFactorSaturateShader : public enShader
{
public:
    enTFactorSaturateShader(const std::string& parameters, const std::string& fileName);
    void SetupStates(CRenderDevice& device, CModel& model) override;
};
