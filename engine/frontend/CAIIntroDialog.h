#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/frontend/CAIDialog.h"

// The splash screens at start-up: each screen is an entity made from its own
// entity file that fades in from black, stays and fades out, counted in game
// ticks (or in sixtieths of a second by the application clock). Any key or
// button cuts the current screen short, except while an Alt key is held, so
// that switching windows does not skip a screen. After the last screen the
// dialog posts the scene change (when it names a scene) and kills its entity.
//
// A fade of 0 or less means no fade; a missing blank delay is 0.
class CAIIntroDialog : public CAIDialog
{
public:
    struct tIntroScreen
    {
        std::string sPath;
        int32_t     iDelay = 30;
        int32_t     iFadeTime = 10;
    };

    explicit CAIIntroDialog(CEntity& owner);
    explicit CAIIntroDialog(const enXml& element);
    ~CAIIntroDialog() override;

    void Tick() override;

    const std::vector<tIntroScreen>& GetScreens() const { return m_screens; }
    CEntity* GetScreenEntity() const { return m_pScreenEntity; }
    int32_t  GetElapsed() const { return m_iElapsed; }

    // The brightness 0-255 at tick t of a screen with blank time, fade and
    // delay; `ended` when the screen is over.
    static int32_t Level(int32_t tick, int32_t blankDelay, int32_t fade, int32_t screenDelay, bool& ended);
    // ResetScene, then LoadScene of `scene`, to everybody.
    static void PostSceneStart(const std::string& scene);
    // Where a skip at tick t moves the screen to.
    static int32_t SkipTo(int32_t tick, int32_t blankDelay, int32_t fade, int32_t screenDelay);

private:
    void EndSequence();
    void ProcessInput();

    std::vector<tIntroScreen> m_screens;
    int32_t     m_iBlankDelay = 0;
    int32_t     m_iScreenDelay = 30;
    int32_t     m_iFadeTime = 10;
    bool        m_bRealTime = false;
    double      m_dTimeBase = 0.0;
    int32_t     m_iStep = 1;
    int32_t     m_iCurrentDelay = 30;
    int32_t     m_iCurrentFade = 10;
    std::string m_sSceneToStart;
    bool        m_bSmartHideMouse = false;
    int32_t     m_iSmartHideMouseTime = 60;
    int32_t     m_iIdleCounter = 0;
    float       m_fLastMouseX = 0.0f;
    float       m_fLastMouseY = 0.0f;
    size_t      m_iScreenIndex = 0;
    CEntity*    m_pScreenEntity = nullptr;
    int32_t     m_iScreenEntityID = -1;
    int32_t     m_iElapsed = 0;
};
