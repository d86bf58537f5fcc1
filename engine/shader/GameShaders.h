#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/MathTypes.h"
#include "engine/broker/CBroker.h"
#include "engine/shader/enShader.h"
#include "engine/xml/hashstring.h"

class CD3DFile;
class CTexture;

// Texture plus vertex colour, for the darkness of caves.
class gaCaveDarknessShader : public enShader
{
public:
    gaCaveDarknessShader(const std::string& parameters, const std::string& fileName);
    void SetupStates(CRenderDevice& device, CModel& model) override;
};

// A flat colour shaped by the texture's alpha; the colour's alpha follows
// the model's, so a fading model fades its shadow. Parameter: the colour in
// hexadecimal.
class gaShadowShader : public enShader
{
public:
    gaShadowShader(const std::string& parameters, const std::string& fileName);
    void SetupStates(CRenderDevice& device, CModel& model) override;
    void ApplyStates(CRenderDevice& device, CModel& model) override;

    uint32_t GetShadowColour() const { return m_dwColour; }

private:
    uint32_t m_dwColour = 0xFFFFFFFFu;
};

// Merges two X meshes of equal shape into the model's two-texture custom
// mesh: positions and first texture set from the first, second set from the
// second, which multiplies only the alpha. Parameters: the two X files.
class gaFrontendSeaShader : public enShader
{
public:
    gaFrontendSeaShader(const std::string& parameters, const std::string& fileName);
    ~gaFrontendSeaShader() override;
    void SetupStates(CRenderDevice& device, CModel& model) override;

    bool IsFailed() const { return m_bFailed; }
    bool IsBuilt() const { return m_bBuilt; }

private:
    bool Build(CModel& model);

    CD3DFile*               m_pFirst = nullptr;   // the X-model cache owns both
    CD3DFile*               m_pSecond = nullptr;
    std::weak_ptr<CTexture> m_firstTexture;
    std::weak_ptr<CTexture> m_secondTexture;
    bool                    m_bFailed = false;
    bool                    m_bBuilt = false;
    CMatrix                 m_m4x4Rotation = IdentityMatrix;
};

// A texture factor that a broker value drives (under a mask). Parameters:
// the colour in hexadecimal, the broker path, the mask in hexadecimal.
class gaSelfIllumShader : public enShader
{
public:
    gaSelfIllumShader(const std::string& parameters, const std::string& fileName);
    void SetupStates(CRenderDevice& device, CModel& model) override;
    void ApplyStates(CRenderDevice& device, CModel& model) override;

    uint32_t GetColourValue() const { return m_dwValue; }
    uint32_t GetMask() const { return m_dwMask; }

private:
    uint32_t    m_dwValue = 0xFFFFFFFFu;
    CBrokerPath m_path;
    uint32_t    m_dwMask = 0xFFFFFFFFu;
};

// Copies the back buffer into a render target while the model draws, so the
// target holds what was drawn before the model. Parameters: the target's
// name and the period in draws (0 or 1: every draw).
class gaScreenShotShader : public enShader
{
public:
    gaScreenShotShader(const std::string& parameters, const std::string& fileName);
    void SetupStates(CRenderDevice& device, CModel& model) override;
    void ApplyStates(CRenderDevice& device, CModel& model) override;

    int32_t GetPeriod() const { return m_iPeriod; }

private:
    hashstring_rendertarget m_target;
    int32_t                 m_iPeriod = 0;
    int32_t                 m_iCounter = 0;
};
