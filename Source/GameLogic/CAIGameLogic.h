#pragma once
#include <cstdint>
#include <string>

#include "Source/Informers/Informers.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CAIBoot;
class CEntity;
class enXml;

// The component that runs a game, on one entity of the game scene. It starts
// the current topic: loads the topic's map in steps behind the "LoadingProgress
// Window", starts the topic's scenario or restores the current profile's
// saved game, shows the topic's splash screen with the game paused, and then,
// once per game tick, drives the world's managers in a fixed order, shows the
// queued informers and runs the autosave. One lives at a time; the static
// calls answer for the live one. Game thread only.
//
// A topic starts only once the bonus pop-ups and flights of the last one
// are over and no game window is open (a flight alone is given ten
// seconds), so its card is never covered: the card itself hides the
// unfinished level under its backdrop.
//
// A map that does not load ends the game: a message box names it, neither
// the scenario nor play starts, nothing is saved, and the start-up scene is
// loaded again (an all-blocked level under a saved game would be overwritten
// by the next autosave).
class CAIGameLogic : public C_AI
{
public:
    enum eState : int32_t
    {
        STATE_START_TOPIC = 0,
        STATE_LOAD_MAP = 1,
        STATE_START_SCENARIO = 2,
        STATE_SPLASH = 3,
        STATE_PLAY = 4,
        // The map failed; the start-up scene is on its way.
        STATE_FAILED = 5,
    };

    // Keys "bMegaSelfTestMode", "fAutosavePeriod" (seconds, default 300),
    // "fAutosaveRetryPeriod" (seconds, default 10), "InitialBroker" (applied
    // at once).
    explicit CAIGameLogic(const enXml& element);
    // The initial values, no XML: a saved game restores it with LoadState.
    explicit CAIGameLogic(CEntity* owner = nullptr);
    explicit CAIGameLogic(CEntity& owner) : CAIGameLogic(&owner) {}
    // Clears the scenario topic with its globals.
    ~CAIGameLogic() override;

    void Tick() override;
    // Writes nothing: a saved game holds an empty "GameLogic".
    bool SaveState(enXml& element) const override;
    // Empties the informer queue, clears the first-tick flag and counts one
    // tick of play. Always true.
    bool LoadState(const enXml& element) override;

    // The live game logic, or null.
    static CAIGameLogic* GetLiveInstance() { return s_pLive; }
    // True while a live game logic has not entered play or shows its splash.
    static bool IsLoading();
    // Starts the topic anew from any state; false without a game logic.
    static bool SetTopic(int32_t topic);
    // The scene a failed map returns to (the program's first scene).
    static void SetStartUpScene(const std::string& sceneName);

    // The element's "Game" replaces the broker's "Game" branch; "View" is
    // emptied; a "GamePermanent" branch is folded into "Game" and removed.
    static void ApplyInitialBroker(const enXml& element);

    // Appends an informer: an item or recipe identifier (may be empty) and a
    // text shown above the hero (may be empty).
    void QueueInformer(const std::string& id, const std::string& message) { m_informers.Queue(id, message); }
    // Once per tick of play: the next informer, once the shown one is gone.
    void UpdateInformers() { m_informers.Update(); }
    CInformerQueue&       GetInformers() { return m_informers; }
    const CInformerQueue& GetInformers() const { return m_informers; }

    int32_t GetState() const { return m_iState; }
    int32_t GetTopic() const { return m_iTopic; }
    bool    IsFirstTick() const { return m_bFirstTick; }
    int32_t GetTickCounter() const { return m_iTickCounter; }
    bool    IsLoadLatchSet() const { return m_bLoadLatch; }
    int32_t GetAutosaveCountdown() const { return m_iAutosaveCountdown; }
    // Every 15th tick of play with no balloon on screen: the first hint row
    // whose condition holds shows its balloon; with one on screen, only
    // UpdateShownBaloon runs. They watch the windows and show balloons, so
    // they are built with the interface (Source/HUD/CAIGameLogicHints.cpp),
    // and the tick reaches them through the interface events.
    void UpdateTutorialHints();
    // Hides the shown balloon once the player did what it asks.
    void UpdateShownBaloon();
    // The first child of "View\Exclamations" of that colour whose object has
    // an "Exclamations" entity, lies in the view (`inView`) and shows its
    // marker on an existing map window (`onMap`); the empty key when none.
    hashstring FindExclamationObject(const std::string& color, bool inView, bool onMap) const;
    const hashstring& GetExclamationItem() const { return m_sExclamationItem; }
    // The passes that reached the last hint row since the last blink.
    static int32_t GetBlinkCounter();
    static void    SetBlinkCounter(int32_t counter);
    int32_t GetAutosavePeriod() const { return m_iAutosavePeriod; }
    int32_t GetAutosaveRetryPeriod() const { return m_iAutosaveRetryPeriod; }
    int32_t GetLoadingWindow() const { return m_iLoadingWindow; }
    int32_t GetSplashScreen() const { return m_iSplashScreen; }

private:
    // True while the bonus presentations still run or a game window is
    // open; ticks the presentations meanwhile.
    bool WaitForBonusPresentation();
    void StartTopic();
    void LoadMapStep();
    void StartScenarioOrLoadGame();
    void SplashScreen();
    void Play();
    void UpdateAutosave();
    // The map of the topic did not load: see the class comment.
    void FailMap(const std::string& mapPath);
    void EnterPlay();
    void KillLoadingWindow();
    void RemoveStartCover();

    bool           m_bMegaSelfTestMode = false;
    bool           m_bStartCoverRemoved = false;
    CInformerQueue m_informers;
    bool           m_bFirstTick = true;            // cleared by every tick and by LoadState
    int32_t        m_iTickCounter = 0;             // ticks of play
    int32_t        m_iAutosavePeriod = 18000;      // ticks
    int32_t        m_iAutosaveRetryPeriod = 600;   // ticks
    int32_t        m_iAutosaveCountdown = 18000;   // ticks; below 0 the autosave runs
    uint8_t        m_iAutosavePhase = 0;           // 1 once "pop_autosaving" was shown
    int32_t        m_iState = STATE_START_TOPIC;
    int32_t        m_iTopic = -1;                  // -1: the game manager's current topic
    bool           m_bLoadLatch = false;           // restore the saved game rather than start afresh
    int32_t        m_iLoadingWindow = -1;          // entity IDs, -1 when none
    int32_t        m_iSplashScreen = -1;
    int32_t        m_iFlightWait = 0;              // ticks a topic start waited for flights alone
    std::string    m_sMapPath;                     // absolute, normalised; the map being loaded
    hashstring     m_sExclamationItem;             // the object the last balloon 0, 8 or 9 points at

    static CAIGameLogic* s_pLive;
};

// Registers "CAIGameLogic" with the component factory.
void RegisterGameLogicClass(CAIBoot& boot);
