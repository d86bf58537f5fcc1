#pragma once
#include "Source/Creatures/CAIAnimal.h"

// A quail: pecks, walks to another free cell and looks about; runs straight
// away from the unprotected hero and takes off when the run is blocked or
// leaves its range, or when a quail near it is shot; flies off the screen
// (its "Shadow" child fading on the ground) and goes back to its pool.
// The kill counts toward "QuailHunter". Pool "Quail".
class CAIQuail : public CAIAnimal
{
public:
    enum eQuailState : int32_t
    {
        QUAIL_EAT = 0,
        QUAIL_WALK,
        QUAIL_WATCH,
        QUAIL_RUN,
        QUAIL_FLY,
        QUAIL_GONE,
        QUAIL_STATE_COUNT
    };

    explicit CAIQuail(const enXml& element);
    explicit CAIQuail(CEntity& owner);

    void Tick() override;
    void Reset() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;
    void OnDeath() override;
    void OnClick() override { ShootingClick(&OnQuailShootPositionReached); }

    // The last quail death shared by all quails (not saved): its point and
    // the running tick count then.
    static CVector2& LastDeathPoint();
    static int64_t&  LastDeathTick();
    // The running tick count the deaths are compared with.
    static int64_t CurrentTick();

    int32_t  eQuailState = QUAIL_EAT;
    float    fFlySpeed = 10.0f;
    float    fFlyUpYZ = 200.0f;
    float    fFlyUpSpeed = 0.5f;
    float    fFlyUpHeight = 50.0f;
    float    fFlyUpShadowMinAlpha = 50.0f;
    int32_t  fEatingTime = 100;           // ticks
    int32_t  fEatingTimeDeviation = 10;   // ticks
    float    fMaxDistanceFromZone = 400.0f;
    float    fFearDistance = 100.0f;
    float    fRunAwayDistance = 100.0f;
    float    fArrowDetectionDistance = 1600.0f;   // squared
    CVector2 p2RunAwayVector;
    float    fFlyUpPos = 0.0f;
    CVector3 p3InitialShadowPos;

private:
    static void OnQuailShootPositionReached(void* context);
    void        ReadKeys(const enXml& element, bool saved);
    void        RunState();
    void        StartRun();
    // One step toward the run's end; false when the run must end.
    bool        RunStep();
    void        Fly();
    void        FearCheck();
};
