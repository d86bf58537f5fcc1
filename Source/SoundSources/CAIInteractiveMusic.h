#pragma once
#include <cstdint>
#include <string>

#include "engine/entity/C_AI.h"
#include "engine/sound/CSoundChannel.h"

// The location-based music: each music location of the level has a main, an
// action and a danger theme, played as three synchronised looping layers.
// The action and danger layers rise while creatures of the location report
// activity or attacks and fall back after a delay; the whole music can be
// lowered for a while (Suppress). The last made component is the live one;
// the layer levels are shared by all and outlive them.
class CAIInteractiveMusic : public C_AI
{
public:
    // One track of a layer: slot 0 heard, slot 1 coming in during a switch.
    struct tLayerSlot
    {
        CSoundChannel channel;
        float         fVolume = 100.0f;
        float         fTarget = 100.0f;
        float         fStep = 0.0f;
        bool          bFreeWhenSilent = false;
        bool          bPlayWhenPromoted = false;
    };
    struct tLayer
    {
        tLayerSlot slots[2];
    };

    static constexpr uint8_t kNoLocation = 255;
    static constexpr float   kHighDanger = 5.0f;

    explicit CAIInteractiveMusic(const enXml& element);
    explicit CAIInteractiveMusic(CEntity& owner);
    ~CAIInteractiveMusic() override;   // stops its themes

    void Tick() override;
    // Nothing is kept across saves.
    bool SaveState(enXml& element) const override;

    // Each does nothing (answers false) without a live component.
    static void NotifyEvent(const std::string& identifier);
    static void Suppress();
    static bool IsDangerLevelHigh();
    // Puts `channel` at the loop position of the incoming main theme, else
    // of the one heard.
    static void SyncWithMainTheme(const CSoundChannel& channel);

    static CAIInteractiveMusic* GetLiveInstance();
    static float GetActionLevel();
    static float GetDangerLevel();

    int           GetSwitchType() const { return m_iSwitchType; }
    float         GetFadeStep() const { return m_fFadeStep; }
    int32_t       GetAfterActionDelay() const { return m_iAfterActionDelay; }
    float         GetActionFalloffSpeed() const { return m_fActionFalloffSpeed; }
    float         GetSuppressLevel() const { return m_fSuppressLevel; }
    uint8_t       GetCurrentLocation() const { return m_iCurrentLocation; }
    const tLayer& GetMainLayer() const { return m_main; }
    const tLayer& GetActionLayer() const { return m_action; }
    const tLayer& GetDangerLayer() const { return m_danger; }

private:
    void SetDefaults();
    void StepSlot(tLayerSlot& slot, float factor) const;
    void StepLayer(tLayer& layer, float factor) const;
    void StartTrack(tLayer& layer, const std::string& name, float volume);
    void StopTrack(tLayer& layer, int stopType) const;
    void StopAllTracks(int stopType);
    void UpdateActionLayer();
    void UpdateDangerLayer();
    void FollowTheHero();

    std::string m_sSwitchType = "Instant";
    int32_t     m_iSwitchType = 0;
    float       m_fFadeStep = 1.5f;
    int32_t     m_iAfterActionDelay = 60;
    int32_t     m_iActionDelayCounter = 0;
    float       m_fActionFalloffSpeed = 1.5f;
    int32_t     m_iAfterAttackDelay = 60;
    int32_t     m_iDangerDelayCounter = 0;
    float       m_fDangerFalloffSpeed = 1.5f;
    float       m_fSuppressedVolume = 50.0f;
    int32_t     m_iAfterSuppressDelay = 60;
    int32_t     m_iSuppressDelayCounter = 0;
    float       m_fSuppressFalloffSpeed = 1.5f;
    float       m_fSuppressLevel = 100.0f;
    bool        m_bSuppressAlsoAmbientSounds = true;
    uint8_t     m_iCurrentLocation = kNoLocation;
    tLayer      m_main, m_action, m_danger;
};

class CAIBoot;
// The factory's registrar of the game's sound components.
void RegisterInteractiveMusicClass(CAIBoot& boot);
