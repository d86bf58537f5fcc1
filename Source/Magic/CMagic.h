#pragma once
#include <cstdint>
#include <memory>
#include <string>

class CSAP_FadeScreen;

// One of the hero's five magics. The manager owns them for the program's
// life and is the only caller.
class CMagicBase
{
public:
    virtual ~CMagicBase() = default;

    // A step before activation (the teleport opens its map); false when
    // there is nothing to prepare or it was refused.
    virtual bool PreActivating() { return false; }
    // True for a magic with a step before activation.
    virtual bool HasPreActivation() const { return false; }
    // False when the magic refuses to start.
    virtual bool Activating() = 0;
    // False when the magic cannot be ended now.
    virtual bool Deactivating() = 0;
    // One tick of play of the running magic.
    virtual bool Update() = 0;
};

// A magic that runs for a minute of play, shows its share left on the HUD
// and then ends by itself. Its progress is game state in the broker
// ("Game\Magic\Magic<n>\fProgress", 100 down to 0), so it travels with saved
// games; the object itself holds none.
class CTimedMagic : public CMagicBase
{
public:
    // `number` 1 to 4; `startSound` the sound event of the start.
    CTimedMagic(int32_t number, std::string startSound);

    bool Activating() override;
    bool Deactivating() override;
    bool Update() override;

    // The HUD frame of a progress value on a sheet of `numSteps` frames: 0 at
    // 100, the last frame as the progress nears 0.
    static int32_t ProgressFrame(float progress, int32_t numSteps);

    // Taken from the progress each tick: 100 runs out in 3,600 ticks.
    static constexpr float kStep = 1.0f / 36.0f;

protected:
    // Between the start's first log line and the effects; between the two
    // lines of the end.
    virtual void OnActivating() {}
    virtual void OnDeactivating() {}

private:
    void ShowProgress(float progress) const;

    int32_t     m_iNumber;
    std::string m_sStartSound;
    std::string m_sProgressPath;
    std::string m_sProgress2Path;
    std::string m_sHudControl;
};

// Clear sight: the flag alone.
class CMagic1 : public CTimedMagic
{
public:
    CMagic1() : CTimedMagic(1, "clear_watch") {}
};

// Fast run: the hero's sprint switch is on while it runs.
class CMagic2 : public CTimedMagic
{
public:
    CMagic2() : CTimedMagic(2, "fast_run") {}

protected:
    void OnActivating() override;
    void OnDeactivating() override;
};

// Protection: the animals read the hero's protection from its flag.
class CMagic3 : public CTimedMagic
{
public:
    CMagic3() : CTimedMagic(3, "protection") {}
};

// The other world: the hero shows the ghost forest while it runs.
class CMagic4 : public CTimedMagic
{
public:
    CMagic4() : CTimedMagic(4, "inter_world") {}
};

// The teleport: the hero picks a target on the full map and is moved there
// behind a fade-out and a fade-in, in movie mode. A teleport under way is
// not saved and cannot be ended or replaced.
class CMagic5 : public CMagicBase
{
public:
    enum eState : int32_t
    {
        STATE_IDLE     = 0,
        STATE_LEAVING  = 1,   // fade-out running
        STATE_ARRIVING = 2,   // fade-in running
    };

    CMagic5();
    ~CMagic5() override;
    CMagic5(const CMagic5&)            = delete;
    CMagic5& operator=(const CMagic5&) = delete;

    bool PreActivating() override;
    bool HasPreActivation() const override { return true; }
    bool Activating() override;
    bool Deactivating() override;
    bool Update() override;

    int32_t            GetState() const { return m_iState; }
    const std::string& GetTargetID() const { return m_sTargetID; }

private:
    void UpdateLeaving();
    void UpdateArriving();
    void StartFade(bool fadeOut);

    int32_t                          m_iState = STATE_IDLE;
    int32_t                          m_iTicksInState = 0;
    std::string                      m_sTargetID;
    std::unique_ptr<CSAP_FadeScreen> m_pFade;   // from a teleport's first tick to its end
};
