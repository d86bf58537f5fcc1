#pragma once
#include <cstdint>

// Stand-in for the scenario's full-screen fade player, reduced to what the
// game flow and the hero's death ask of it: a fade-out or fade-in that lasts
// a fixed time, the black screen a fade-out leaves (entity "FadeOut
// Screen"), the fade-in's shade ("FadeIn Screen") and removing the black
// screen. A missing entity only leaves the screen as it is; the timing holds.
// The story work replaces this file.
class CSAP_FadeScreen
{
public:
    // Without a scenario action: a fade-in, not yet started.
    CSAP_FadeScreen() = default;
    virtual ~CSAP_FadeScreen() = default;
    CSAP_FadeScreen(const CSAP_FadeScreen&) = delete;
    CSAP_FadeScreen& operator=(const CSAP_FadeScreen&) = delete;

    // Start over as a fade-out or a fade-in.
    void FadeOut();
    void FadeIn();
    // One tick of the fade; true while it runs.
    virtual bool Update();

    // Removes the black screen of the last fade-out, if any.
    static void KillFadeEntity();

    static constexpr int32_t kFadeTicks = 30;   // half a second

    bool bFadeOut = false;

private:
    bool    m_bNeedSpawn = true;
    bool    m_bJustSpawned = false;
    int32_t m_iTicks = 0;
};
