#pragma once
#include "Source/Creatures/CAIHunter.h"

// A boar: digs, watches and walks about its zone; notices the hero, charges
// along a path and attacks him; recoils from a hit and runs off; dies with a
// sound and counts toward "BoarHunter". Pool "Boar".
class CAIBoar : public CAIHunter
{
public:
    enum eBoarState : int32_t
    {
        BOAR_DIG = 0,
        BOAR_WATCH,
        BOAR_WALK,
        BOAR_HIT,
        BOAR_RUN_AWAY,
        BOAR_ALERT,
        BOAR_CHARGE,
        BOAR_ATTACK,
        BOAR_DEAD,
        BOAR_STATE_COUNT
    };

    explicit CAIBoar(const enXml& element);
    explicit CAIBoar(CEntity& owner);

    void Tick() override;
    void Reset() override { ResetHunter(); }
    void OnHit() override;
    void OnDeath() override;

protected:
    const char* PoolName() const override { return "Boar"; }
    int32_t     StateCount() const override { return BOAR_STATE_COUNT; }

private:
    void RunState();
};
