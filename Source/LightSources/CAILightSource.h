#pragma once
#include "Source/LightSources/CLightSource.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CAIBoot;

// Lets an entity carry a light: an entity light made from the component's
// options follows the entity's position and is on while the entity is
// globally visible. The light is made on the first tick and deleted by
// Reset and the destructor; only the options are saved.
class CAILightSource : public C_AI
{
public:
    explicit CAILightSource(const enXml& element);
    explicit CAILightSource(CEntity& owner);
    ~CAILightSource() override;

    void Tick() override;
    // Deletes the light; the next tick makes a new one under a new identifier.
    void Reset() override;
    // "sLightID" and the "Options" child; true.
    bool SaveState(enXml& element) const override;
    // The options from the "Options" child; false without one.
    bool LoadState(const enXml& element) override;

    // Null before the first tick and while the light cannot be found.
    CLightSource*             GetLight() const { return m_pLight; }
    const hashstring&         GetLightID() const { return m_sLightID; }
    const LightSourceOptions& GetOptions() const { return m_options; }
    bool                      HasFailed() const { return m_bFailed; }

private:
    void DeleteLight();

    LightSourceOptions m_options;
    hashstring         m_sLightID;
    CLightSource*      m_pLight = nullptr;   // the manager's
    bool               m_bFailed = false;
};

// Registers "CAILightSource" and "CAIDarknessCover" with the component factory.
void RegisterLightSourceComponentClasses(CAIBoot& boot);
