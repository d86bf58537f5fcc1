#pragma once

// Stand-in for the scenario's full-screen fade player, reduced to removing
// its remembered fade entity; no scenario fades yet, so there is none. The
// story work replaces this file.
class CSAP_FadeScreen
{
public:
    static void KillFadeEntity() {}
};
