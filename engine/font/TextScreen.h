#pragma once

// What text drawing takes from the screen camera and the application: the
// scale from the logical screen to the back buffer (1 and 1 when the screen
// camera does not use the virtual screen) and whether the screen is
// stretched (glyphs are then filtered linearly). The application sets it
// whenever its back buffer changes; tests set it directly. Main thread only.
struct tTextScreen
{
    float fScaleX     = 1.0f;
    float fScaleY     = 1.0f;
    bool  bStretched  = false;
};

const tTextScreen& GetTextScreen();
void               SetTextScreen(const tTextScreen& screen);
