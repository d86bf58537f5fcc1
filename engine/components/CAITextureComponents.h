#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/C_AI.h"

class CAIBoot;
class CTexture;

// Scrolls the owner's texture: adds a constant step to a running offset each
// tick and writes the offset into one of the model's texture matrices. The
// offset is never wrapped.
class CAITextureMove : public C_AI
{
public:
    explicit CAITextureMove(const enXml& element);
    explicit CAITextureMove(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    const CVector3& GetVector() const { return m_p3Vector; }
    const CVector3& GetCurrentPosition() const { return m_p3CurrentPosition; }
    float           GetSpeed() const { return m_fSpeed; }

private:
    // The direction scaled to the step length; false (vector kept) when it
    // is too short to scale.
    bool ScaleVector();

    float    m_fSpeed = 0.03f;                  // texture units per tick
    CVector3 m_p3Vector{0.0f, 0.03f, 0.0f};     // the step of one tick
    int32_t  m_iTextureChannel = 0;             // 0 or 1
    CVector3 m_p3CurrentPosition{0.0f, 0.0f, 0.0f};
};

// Imposes a texture matrix built from an entity file's translation, rotation
// (degrees about x, y, z) and row lengths on the owner's model every tick.
// A rotation without a scale keeps the row lengths the matrix has.
class CAISetTextureMatrixTRS : public C_AI
{
public:
    explicit CAISetTextureMatrixTRS(const enXml& element);
    explicit CAISetTextureMatrixTRS(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

private:
    bool     m_bTransformGiven = false;
    CVector3 m_p3Transform{0.0f, 0.0f, 0.0f};
    bool     m_bRotationGiven = false;
    float    m_rotationRows[2][4] = {};   // rows 1 and 2 of the scaled rotation
    bool     m_bScaleGiven = false;
    CVector3 m_p3Scale{1.0f, 1.0f, 1.0f};
    int32_t  m_iTextureChannel = 0;
};

// Puts on the owner's model the texture of the first case whose text equals a
// broker value, or a default texture, when the value's text changes (or
// every tick, without "bChangeOnlyOnValueUpdate"). Textures are loaded once,
// at construction, and stay the texture cache's.
class CAITextureSwitchByBroker : public C_AI
{
public:
    explicit CAITextureSwitchByBroker(const enXml& element);
    explicit CAITextureSwitchByBroker(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

private:
    struct tCase
    {
        std::string             sValue;
        std::string             sTexturePath;   // empty: the case keeps the model's texture
        std::weak_ptr<CTexture> texture;
    };
    // The texture of "sTexture" of a "Case" or "Default" element, if any.
    static void ReadTexture(const enXml& element, tCase& record);
    void        Apply(const tCase& record) const;

    std::string        m_sBrokerValue;
    bool               m_bChangeOnlyOnValueUpdate = true;
    std::vector<tCase> m_cases;
    tCase              m_default;
    bool               m_bDefaultGiven = false;
    std::string        m_sLastValue;
    bool               m_bValueWasMissing = true;
    bool               m_bFirstTick = true;
    CBrokerPath        m_brokerPath;
};

// Registers "CAITextureMove", "CAISetTextureMatrixTRS" and
// "CAITextureSwitchByBroker" with the component factory.
void RegisterTextureComponentClasses(CAIBoot& boot);
