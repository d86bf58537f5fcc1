#pragma once
#include "engine/entity/C_AI.h"

// Stand-in for the heads-up display's stack of "wants to talk" notifiers,
// reduced to its single live instance and an empty saved state. The HUD work
// replaces this file.
class CAIWantsTalkNotifiersManager : public C_AI
{
public:
    explicit CAIWantsTalkNotifiersManager(const enXml& element);
    explicit CAIWantsTalkNotifiersManager(CEntity& owner);
    ~CAIWantsTalkNotifiersManager() override;

    void Tick() override {}
    // The tutorial's nudge; no notifiers exist to blink yet.
    void BlinkFirstNotifier() {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // The live instance, or null.
    static CAIWantsTalkNotifiersManager* GetInstance() { return s_pInstance; }

private:
    static CAIWantsTalkNotifiersManager* s_pInstance;
};
