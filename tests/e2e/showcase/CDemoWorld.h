#pragma once
#include <cstdint>

struct tInputState;

// What makes the showcase's world scene ("World.xml") work: while the
// scene's root ("WorldLevel") is up it loads "Levels\Map.xml" one loader step
// per tick into the broker's "View\Loading\fProgress" (a progress bar on the
// overlay shows it), finishes the load, makes the level active and scrolls
// the view with the arrow keys. Picking is the hit manager's: a click whose
// topmost mouse hit is a level object picks it (broker "Demo\World\sPicked"
// and "iPicks"; the overlay boxes it). Escape goes back to the frontend.
// The end-to-end harness ticks it once after each game tick. Main thread
// only.
class CDemoWorld
{
public:
    static CDemoWorld& Instance();

    void Tick(const tInputState& input);

    bool    IsActive() const { return m_bActive; }
    bool    IsLevelLoaded() const { return m_bLoaded; }
    int32_t GetProgress() const { return m_iProgress; }
    int32_t GetPickedID() const { return m_iPickedID; }

    // Level units the view moves per tick while an arrow key is held.
    static constexpr float kScrollStep = 16.0f;

private:
    void Enter(int32_t rootID);
    void Leave();
    void StepLoading();
    void Scroll() const;
    void HandleClick(const tInputState& input);
    void QueueOverlay() const;

    bool    m_bActive = false;
    bool    m_bLoading = false;
    bool    m_bLoaded = false;
    int32_t m_iProgress = 0;
    int32_t m_iPickedID = -1;
    int32_t m_iPicks = 0;
    int32_t m_iTicks = 0;
    int32_t m_iRootID = -1;   // the scene root's entity while active
};
