#pragma once
#include <cstdint>

#include "engine/entity/C_AI.h"

// A splash picture: the cover child "Fade Screen" fades out to uncover it,
// the picture stays for the show time or until the player presses
// something (that press is the splash's: the controls under it do not see
// it), the cover fades back in, "FadeIn Screen NonPausable" is made to bring
// the next picture in, and the splash's entity goes.
class CAISplashScreen : public C_AI
{
public:
    explicit CAISplashScreen(CEntity& owner) : C_AI(&owner) {}
    // "fShowTime", "fFadeInTime", "fFadeOutTime" in seconds.
    explicit CAISplashScreen(const enXml& element);

    void Tick() override;

    int32_t GetPhase() const { return m_iPhase; }
    int32_t GetCounter() const { return m_iCounter; }

private:
    void Step();

    int32_t  m_iShowTime    = 100;   // ticks; 0: until others remove the splash
    int32_t  m_iFadeInTime  = 10;
    int32_t  m_iFadeOutTime = 10;
    int32_t  m_iPhase       = 0;     // 0 fading in, 1 showing, 2 fading out
    int32_t  m_iCounter     = 0;
    CEntity* m_pCover       = nullptr;
};
