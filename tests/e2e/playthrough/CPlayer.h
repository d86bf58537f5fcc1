#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"

class CEntity;
class CGameHarness;

// A player's hands and eyes over the running game, for the play-through.
// The run is a queue of steps: each acts through the replayed mouse and keys
// only, and ends when what a player waits for shows. The player reads game
// state to decide and to assert, and writes none: no broker values, no posted
// messages, no calls into game objects.
//
// Drive it from the harness's tick hook (Tick). A step that outlasts its
// limit fails the run: the failure names the step, a screenshot
// "playthrough-failed-<step>.png" is kept, and the run ends.
class CPlayer
{
public:
    // `t` counts the ticks since the step began (0 in its first tick).
    using tAction = std::function<void(CPlayer& player, int t)>;
    using tCheck  = std::function<bool(CPlayer& player)>;

    explicit CPlayer(CGameHarness& game);

    // Queues a step; `done` is asked before `act` in every tick.
    CPlayer& Step(const std::string& name, tAction act, tCheck done, int limit = 3000);
    // Queues a check the step's moment must pass (an assertion that a player
    // would see something change); a failed one is reported with its name
    // but does not stop the run.
    CPlayer& Expect(const std::string& name, tCheck check);
    // Queues a screenshot of the next frame drawn.
    CPlayer& Shot(const std::string& file);
    // Queues the end of the run: the window closes a few frames later, as
    // when the player closes it (the game saves on the way out).
    CPlayer& CloseWindow();

    // From the harness's tick hook.
    void Tick(int tick);
    // Sets the harness up for a run this player drives: on the platform
    // window, `ticks` ticks at the most, Tick from the tick hook.
    void DriveOnTheWindow(int ticks);

    bool                            Finished() const { return m_iNext >= m_steps.size(); }
    const std::string&              LastRefusal() const { return m_sLastRefusal; }
    const std::string&              FailedStep() const { return m_sFailed; }
    const std::vector<std::string>& FailedChecks() const { return m_failedChecks; }
    // One line per finished step: its tick, the hero's energy then and its
    // name, so a run shows where the energy went.
    const std::vector<std::string>& Trace() const { return m_trace; }
    int                             CurrentTick() const { return m_iTick; }
    CGameHarness&                   Game() { return m_game; }

    // ---- hands ----
    // True when no click or key is under way (a new one may start).
    bool Idle() const { return m_iBusyUntil <= m_iTick; }
    void MoveTo(int x, int y);
    // The pointer there now and a press: in the move's own frame every other
    // time, a frame later otherwise; let go a frame after the press.
    void Click(int x, int y);
    // The pointer there and the button down in the same frame, always.
    void Tap(int x, int y);
    // The pointer where a player clicks the entity (CGameHarness::PointAt),
    // then a press as Click's; false, doing nothing, when it cannot be
    // clicked (why: LastRefusal, also named by a failed step) or another
    // click is under way.
    bool ClickEntity(const char* name);
    // The same for an entity at hand (a window's part, an object's picture).
    bool ClickOn(const CEntity* entity);
    // A click on the ground at a level point (the hero walks there).
    bool ClickLevel(const CVector2& point);
    // A key pressed and let go (platform key codes).
    void Key(int keyCode);
    void Type(const std::string& text);

    // ---- eyes ----
    static CVector2 Hero();                              // the hero's ground point
    static CVector2 ToScreen(const CVector2& levelPoint);  // on the logical 1024 x 768 screen
    static bool     OnScreen(const CVector2& screenPoint, float margin = 0.0f);
    static bool     Talking();                           // a dialog window is up
    static bool     Exists(const char* entityName);

    // An event of the hands `ticksAhead` ticks on (the hands are busy till
    // then): for composite gestures such as a drag.
    void After(int ticksAhead, std::function<void()> event) { Schedule(ticksAhead, std::move(event)); }

private:
    struct tStep
    {
        std::string name;
        tAction     act;
        tCheck      done;
        int         limit = 0;
    };
    struct tPending
    {
        int                   tick;
        std::function<void()> event;
    };

    void Schedule(int ticksAhead, std::function<void()> event);
    void Press();
    // Closes a pop-up that has been up a second; true when it clicked.
    bool ClosePopUpReadLongEnough();
    // Closes the trophy room or the collection that such a pop-up opened.
    bool CloseRoomThePopUpOpened();
    void Fail(const std::string& why);

    CGameHarness&            m_game;
    std::vector<tStep>       m_steps;
    std::vector<tPending>    m_pending;
    std::vector<std::string> m_failedChecks;
    std::vector<std::string> m_trace;
    std::string              m_sFailed;
    std::string              m_sLastRefusal;   // the step's last refused ClickOn
    int                      m_iPresses = 0;
    size_t                   m_iNext = 0;
    int                      m_iTick = 0;
    int                      m_iStepStart = -1;
    int                      m_iBusyUntil = 0;
    int                      m_iPopUpSince = -1;   // the tick a pop-up was first seen up
    int                      m_iCloseRoomAt = -1;  // when to close the room a pop-up opened
};

// ---- composite steps, each a few queued steps ----

// One click on the ground towards a level point, at most `reach` units from
// the hero and on the screen (a step of a walk across a long way).
void ClickToward(CPlayer& player, const CVector2& point, float reach = 300.0f);

// Walks the hero to a level point by clicks on the ground towards it (each
// at most a screen's part away, as a player clicks across a long way).
void WalkTo(CPlayer& player, const std::string& name, const CVector2& point, float within = 48.0f,
            int limit = 4000);
// Clicks an inhabitant until the talk opens, then clicks the talk through
// until the dialog window is gone.
void TalkTo(CPlayer& player, const char* npc, int limit = 3000);
// A player's click that reads on in a talk: the inhabitant's info card's
// Proceed while the card is up (the talk waits for it), else the talk's
// panel.
void ReadOnInTalk(CPlayer& player);
// Clicks through a talk already open until its window is gone.
void ClickThroughTalk(CPlayer& player, const std::string& name, int limit = 3000);
// Waits, doing nothing, for `ticks`.
void Wait(CPlayer& player, const std::string& name, int ticks);

// ---- the menus' and the display's buttons (stage 1) ----

// Clicks the middle of a frontend control's picture (its identifier, such
// as "Quit\MainMenu"); false, doing nothing, when it is not up.
bool ClickControl(CPlayer& player, const char* controlId);
// Picks up the named item lying in the land by clicks on it (walking
// towards `near`, a level point, while it is off the screen), until it has
// gone from the land and the hero stands again.
void PickUp(CPlayer& player, const char* item, const CVector2& near, int limit = 3000);
// The hero stands and has nothing in hand (no walk, pick-up, dig or chop).
bool HeroIdle();
// Clicks away what comes up on its own (a new tool's, ability's, trophy's
// or collection item's pop-up, a talk the story opens) until `until` holds.
void WaitFor(CPlayer& player, const std::string& name, CPlayer::tCheck until, int limit = 1500);

// ---- stage 3's hands: pictures, windows' parts, running ----

// Clicks the object's picture: the entity itself when it has a model, else
// its first shown part that has one (a seedbed's soil, a fire's flames).
bool ClickPicture(CPlayer& player, const char* name);
// Clicks the first entity named `part` in the subtree of the entity named
// `root` (a window's button, a slot of its pane).
bool ClickPart(CPlayer& player, const char* root, const char* part);
// WalkTo with Shift held, as a player runs a long way.
void RunTo(CPlayer& player, const std::string& name, const CVector2& point, float within = 48.0f,
           int limit = 4000);

// ---- the hunt and the altar: a click on one given entity, a drag ----

// The button pressed at `from`, the pointer carried over to `to` in a few
// moves, let go there (a drag off a display button or out of the bag).
void Drag(CPlayer& player, const CVector2& from, const CVector2& to);
