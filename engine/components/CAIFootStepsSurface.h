#pragma once
#include <string>

#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

// Marks a patch of ground (the owner's box, narrowed by its 2D hit mask when
// it has one) with the sound events of walking and running on it. Every live
// surface is listed in creation order; the first that holds a point wins.
class CAIFootStepsSurface : public C_AI
{
public:
    explicit CAIFootStepsSurface(const enXml& element);
    explicit CAIFootStepsSurface(CEntity& owner);
    ~CAIFootStepsSurface() override;

    void Tick() override {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // The events of the first surface under the 2D point; false when none.
    static bool FindSurfaceAt(const CVector2& point, std::string& walkEvent, std::string& runEvent);

    const hashstring& GetWalkEvent() const { return m_sWalkEvent; }
    const hashstring& GetRunEvent() const { return m_sRunEvent; }

private:
    bool Holds(const CVector2& point) const;

    hashstring m_sWalkEvent;
    hashstring m_sRunEvent;
};

class CAIBoot;
// The factory's registrar of the engine's sound components.
void RegisterSoundComponentClasses(CAIBoot& boot);
