#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Windows/LiveWindowInstance.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CEntity;
class enXml;

// The heads-up display's inhabitants who want to talk. Each notifier (the
// entity "WantsTalk Notifier" with the NPC's icon and a line of text) rises,
// waits, slides left while its text fades and its icon dims, and joins a
// stack at the left. Only one notifier at a time rises and waits. A stacked
// icon pulses when the stack was left alone a while, lights up under the
// mouse, and a click opens the map window on the NPC's marker.
//
// The one component of the windows whose state is saved with the game (the
// profile's "WantsTalkNotifiersManager"). At most one lives.
class CAIWantsTalkNotifiersManager : public C_AI, public tmLiveWindowInstance<CAIWantsTalkNotifiersManager>
{
public:
    enum NotifierPhase : int32_t
    {
        Spawned = 0,
        Rising  = 1,
        Waiting = 2,
        Sliding = 3,
        Stacked = 4,
    };

    struct tNotifier
    {
        virtual ~tNotifier() = default;
        // The "Notifier" element's keys.
        virtual void Save(enXml& element) const;
        // Reads the keys (absent ones keep the record's), then makes the
        // entity and gives its control the identifier. False when either
        // fails (the entity is then gone).
        virtual bool Load(const enXml& element);

        hashstring  sNPC;
        int32_t     ePhase = Spawned;
        CEntity*    entity = nullptr;   // a child of the manager's entity; not owned here
        hashstring  sControlID;
        std::string sControlToolTip;   // at most kMaxTextLength bytes
        int32_t     iDelayTickCounter = 0;
        CVector2    p2IdealPosition;
        float       fTextAlpha = 255.0f;
        float       fTextAlphaBlendSpeed = 10.0f;
        float       fIconAlpha = 255.0f;
        float       fIconAlphaBlendSpeed = 10.0f;
        int32_t     iBlinkTickCounter = 0;
    };

    // The defaults, then the keys of the parameters (seconds and units per
    // second from data).
    explicit CAIWantsTalkNotifiersManager(const enXml& element);
    // The defaults only, before a saved state is loaded.
    explicit CAIWantsTalkNotifiersManager(CEntity& owner);
    ~CAIWantsTalkNotifiersManager() override;

    void Tick() override;
    bool SaveState(enXml& element) const override;
    // False when a saved notifier fails to load (those before it stay).
    bool LoadState(const enXml& element) override;

    // A notifier for the NPC at the end of the stack, replacing one it had.
    // False when the entity or its control cannot be made.
    bool AddNotifier(const hashstring& npc);
    // False when the NPC has none. Its entity and control identifier are
    // gone at once, so a notifier for the same NPC can follow in this tick.
    bool RemoveNotifier(const hashstring& npc);
    // Three pulses of the first notifier; false with an empty stack.
    bool BlinkFirstNotifier();
    // GetInstance: the live manager, or null.

    const std::vector<tNotifier>& GetNotifiers() const { return m_notifiers; }
    int32_t GetBlinkCountdown() const { return m_iBlinkCountdown; }
    int32_t GetBlinkDelay() const { return m_iBlinkDelay; }
    float   GetSlideSpeed() const { return m_fSlideSpeed; }
    float   GetStackX() const { return m_fStackX; }

    // The notifier's control identifier of an NPC.
    static hashstring ControlIDFor(const hashstring& npc);
    static constexpr size_t  kMaxTextLength = 1023;
    static constexpr int32_t kBlinkTicks    = 90;

private:
    void ReadParameters(const enXml& element);
    void WriteParameters(enXml& element) const;
    // Spawns the icon and fills the text of a notifier with an entity.
    static void MakeVisuals(tNotifier& notifier);
    // Deletes the notifier's entity at once and forgets the record.
    void DropNotifier(size_t index);
    int32_t FindNotifier(const hashstring& npc) const;
    void    LinkEntity(CEntity* entity);
    // True when the step ends this tick's steps.
    bool StepNotifier(tNotifier& notifier);
    void HandleClicks();
    void HoverAndPulse();

    float   m_fRiseSpeed   = 10.0f;
    int32_t m_iWait        = 50;
    float   m_fSlideSpeed  = 20.0f;
    float   m_fStackSpeed  = 20.0f;
    float   m_fRiseEndY    = 200.0f;
    float   m_fStackX      = -460.0f;
    float   m_fStackTopY   = -200.0f;
    float   m_fStackStepY  = 70.0f;
    float   m_fIdleIconAlpha = 127.0f;
    int32_t m_iBlinkDelay  = 500;
    int32_t m_iBlinkCountdown = 500;
    std::vector<tNotifier> m_notifiers;   // stack order, the oldest first
    int32_t m_iShowDelay   = 60;          // kept and saved; nothing uses it
};
