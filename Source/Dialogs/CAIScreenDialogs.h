#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/broker/CMessagesBroker.h"
#include "engine/frontend/CAIDialog.h"

// The loading screen: loads the current topic's map one loader step per
// tick, publishing "View\Loading\fProgress", then posts "sOnLoadMessage"
// and goes. A map that fails ends like the game logic's own failed load: a
// box names it, the messages are not posted, the start-up scene returns.
// A loader already busy at the first tick belongs to someone else: the
// screen waits for it to finish and goes without posting.
class CAILoadingDialog : public CAIDialog
{
public:
    explicit CAILoadingDialog(CEntity& owner) : CAIDialog(owner) {}
    explicit CAILoadingDialog(const enXml& element);

    void Tick() override;

    int32_t GetTickCounter() const { return m_iTickCounter; }
    const std::vector<tMessage>& GetOnLoadMessages() const { return m_onLoad; }

private:
    void End(bool post);

    std::vector<tMessage> m_onLoad;
    int32_t               m_iTickCounter = 0;
    bool                  m_bForeignLoad = false;   // the loader was busy at the start
    bool                  m_bEnded = false;
};

// A closing screen over scrolling credits: posts "sStartMessage" on its
// first tick, and "sMessage" when any input goes down without Alt held or,
// with "bAutoFinish", when "WorldSplash\ScrollingText" has run out (looked
// at every 16th tick of a counter all such screens share).
class CAIFinishSplashScreenDialog : public CAIDialog
{
public:
    explicit CAIFinishSplashScreenDialog(CEntity& owner);
    explicit CAIFinishSplashScreenDialog(const enXml& element);

    void Tick() override;

private:
    void Finish();

    std::vector<tMessage> m_start;
    std::vector<tMessage> m_finish;
    bool                  m_bAutoFinish = false;
    bool                  m_bFirstTick = true;
    bool                  m_bFinished = false;
};

// The game-over panel: pauses the game, slides in under its shade ("Fade
// Screen") and waits for "GameOver\Ok", which ends the lives, saves where
// saving is allowed and returns to the start-up scene. Escape does nothing.
class CAIGameOverDialog : public CAIDialog
{
public:
    explicit CAIGameOverDialog(CEntity& owner) : CAIDialog(owner) {}
    // "iPanelMoveTime", "fMoveAmount", "sWindowAppearSound",
    // "iFadeWindowStartAlpha", "iFadeWindowEndAlpha".
    explicit CAIGameOverDialog(const enXml& element);

    void Tick() override;
    void HandleEscape() override {}

    int32_t GetState() const { return m_iState; }

    // The panel's resting y; the data places the panel around it.
    static constexpr float kVerticalCentre = 239.6f;

private:
    void OnOk();

    int32_t     m_iState = 0;   // 0 opening, 1 shown
    int32_t     m_iPanelMoveTime = 0;
    float       m_fMoveAmount = 0.0f;
    int32_t     m_iFadeWindowStartAlpha = 255;
    int32_t     m_iFadeWindowEndAlpha = 255;
    std::string m_sWindowAppearSound;
    int32_t     m_iTickCounter = 0;
};

// The winning screen: while active, launches fireworks at random places of
// the 1024 x 768 screen at random intervals, each a spawned entity in a
// colour of the table with a random sound. Every draw comes from the
// program's one generator, in a fixed order.
class CAIVictoryDialog : public CAIDialog
{
public:
    explicit CAIVictoryDialog(CEntity& owner) : CAIDialog(owner) {}
    // The child "FireWork": "sFireWorkEntities", "sFireWorkSounds" (cut at
    // ',' and ';'), "iFireWorkDelayMin", "iFireWorkDelayMax", the four
    // "fFirework Margin..." floats, "fRestrictCenterWidth",
    // "fRestrictCenterHeight", "VertexColorsTable".
    explicit CAIVictoryDialog(const enXml& element);

    void Tick() override;

    // The area the fireworks start in and its centre.
    // Draws of a point inside the centre rectangle before the firework is
    // skipped: a rectangle covering the area would never let one through.
    static constexpr int kMaxRedraws = 64;

    int32_t GetCountdown() const { return m_iCountdown; }

private:
    void Launch();

    std::vector<std::string> m_entities;
    std::vector<std::string> m_sounds;
    int32_t                  m_iDelayMin = 0;
    int32_t                  m_iDelayMax = 0;
    float                    m_fMarginLeft = 0.0f, m_fMarginRight = 0.0f;
    float                    m_fMarginTop = 0.0f, m_fMarginBottom = 0.0f;
    float                    m_fCenterWidth = 0.0f, m_fCenterHeight = 0.0f;
    std::vector<uint32_t>    m_colors;
    int32_t                  m_iCountdown = 0;
};
