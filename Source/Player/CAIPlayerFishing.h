#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

class CAICharacterAnimationSystem;
class CAIPlayerCharacter;
class CEntity;
class enXml;

// The hero's fishing: one cast from the shore. The component lives on a
// child entity of the hero's entity whose children "Float", "Fish" and
// "Watertail" carry character animation systems. The player character starts
// a cast by setting the phase to 1 (SetPhase); the float flies out, a fish
// (or a shark) bites, the player reels with left clicks while keeping the
// tension below the breaking point, and the catch hangs on the line. While a
// cast runs the hero cannot walk, movie mode is on until the catch or the
// loss, the camera follows the float and the line is drawn every tick.
//
// The most recently made instance is the live one (GetLiveInstance), read by
// the hero and the tutorial hints. Nothing is saved.
class CAIPlayerFishing : public C_AI
{
public:
    enum ePhases
    {
        PHASE_OFF = 0,
        PHASE_START = 1,
        PHASE_THROW = 2,
        PHASE_WAIT_FOR_FISH = 3,
        PHASE_BITE = 4,
        PHASE_FISH_PULLS = 5,
        PHASE_REEL = 6,
        PHASE_CATCH = 8,
        PHASE_LOST = 9,
        PHASE_RESULT = 10,
        PHASE_END = 11,
    };

    explicit CAIPlayerFishing(const enXml& element);
    explicit CAIPlayerFishing(CEntity& owner);
    ~CAIPlayerFishing() override;

    void Tick() override;
    void Reset() override {}
    bool SaveState(enXml& /*element*/) const override { return false; }

    static CAIPlayerFishing* GetLiveInstance() { return s_pLive; }

    // The player character sets 1 to start a cast at the next tick.
    void    SetPhase(int32_t phase) { m_ePhase = phase; }
    int32_t GetPhase() const { return m_ePhase; }

    // The hero fell: a running cast ends at once, the bait lost when a fish
    // was on the line. Nothing in phases 0, 8 and 9.
    void CancelFishing();
    // The cast ends at once, without using bait; the camera goes back to
    // the hero and he may walk again.
    void StopFishing();

    bool IsWaitingForBite() const { return m_ePhase == PHASE_WAIT_FOR_FISH || m_ePhase == PHASE_BITE; }
    bool IsFishHooked() const { return m_ePhase >= PHASE_FISH_PULLS && m_ePhase <= 7 && !m_bShark; }
    // Null until the first cast found it.
    CEntity* GetFloatEntity() const { return m_pFloat; }
    // The owner's child "Line", drawn with the hero (under the heads-up
    // display); null without one, when the line goes to the overlay.
    CEntity* GetLineEntity() const { return m_pLine; }

    // Queues the text as an informer, then one " " per line break, so a text
    // of several lines holds the queue that long.
    static void ShowInformer(const std::string& text);

    // State read by tests and the camera.
    float    GetDistance() const { return m_fDistance; }
    float    GetTension() const { return m_fTension; }
    int32_t  GetTimer() const { return m_iTimer; }
    bool     IsShark() const { return m_bShark; }
    bool     IsLineHanging() const { return m_bLineHanging; }
    bool     IsFishOnLine() const { return m_bFishOnLine; }
    bool     IsCameraOnFloat() const { return m_bCameraOnFloat; }
    bool     IsShaking() const { return m_bShaking; }
    float    GetSwingAngle() const { return m_fSwingAngle; }
    const CVector2& GetShakeOffset() const { return m_p2ShakeOffset; }
    const CVector2& GetShakeTarget() const { return m_p2ShakeTarget; }
    float    GetThrowSpeed() const { return m_fThrowSpeed; }
    float    GetFishLostDistance() const { return m_fFishLostDistance; }
    uint32_t GetTensionColor(int index) const { return m_adwTensionColors[size_t(index)]; }
    // The entry of the colour table for a tension: 0 for the highest.
    static int TensionColorIndex(float tension);

    // The presentation steps of a tick, public for tests.
    void DrawLine();
    void UpdateCursor();
    void SetCameraShake(bool on);
    void UpdateCamera();
    void ScrollCameraBack();

private:
    void Construct();
    // True when all eight are known; otherwise logs the first missing one.
    bool LookUpEntities();
    // One step of the running phase, in its own function below.
    void StepPhase(CAIPlayerCharacter& player);
    void StartCast(CAIPlayerCharacter& player);
    void StepThrow();
    void StepWaitForFish();
    void StepBite();
    void StepFishPulls();
    void StepReel();
    void Catch();
    void Lose();
    void StepResult();
    void HandleInput();
    void CheckFloatOnWater(const CAIPlayerCharacter& player);
    void PlaceFloat();
    void PlaceAtFloat(CEntity* entity);
    void TakeDistanceFromFloat();
    void StopShake();
    void LoseBait(bool message);
    void GiveFish();
    // The rod's level, 1 to 3 (a rod taken away mid-cast counts as 1).
    static int32_t RodLevel();
    int32_t HeroDirection() const;
    static void Show(CEntity* entity, bool visible);
    // Stretches the line entity from `from` to `to` (the owner's frame) in
    // that colour, or queues the line on the overlay when there is none.
    void PlaceLine(const CVector2& from, const CVector2& to, uint32_t color);

    static CAIPlayerFishing* s_pLive;

    int32_t m_ePhase = PHASE_OFF;
    int32_t m_iTimer = 0;
    float   m_fLineInitialLength = 350.0f;
    std::array<float, 3> m_fLineRodStepLength{{70.0f, 70.0f, 70.0f}};
    float   m_fFishLostDistance = 400.0f;
    float   m_fThrowSpeed = 10.0f;
    float   m_fFishSlipSpeed = 1.0f;
    float   m_fSharkSlipSpeed = 5.0f;
    std::array<float, 3> m_fTensionRestoreSpeed{{0.5f, 0.5f, 0.5f}};
    std::array<float, 3> m_fTensionRaisePerPull{{30.0f, 30.0f, 30.0f}};
    float   m_fReelPosition = 0.0f;
    std::array<uint32_t, 5> m_adwTensionColors{{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};

    // The owner's children and parent; they live as long as the owner.
    CEntity* m_pFloat = nullptr;
    CEntity* m_pFish = nullptr;
    CEntity* m_pWatertail = nullptr;
    CEntity* m_pPlayerEntity = nullptr;
    CEntity* m_pLine = nullptr;   // optional
    CAICharacterAnimationSystem* m_pPlayerSystem = nullptr;
    CAICharacterAnimationSystem* m_pFloatSystem = nullptr;
    CAICharacterAnimationSystem* m_pFishSystem = nullptr;
    CAICharacterAnimationSystem* m_pWatertailSystem = nullptr;

    bool     m_bLineHanging = false;
    bool     m_bFishOnLine = false;
    float    m_fTension = 0.0f;
    float    m_fDistance = 0.0f;
    float    m_fSwingAngle = 0.0f;
    float    m_fScrollCameraSpeed = 10.0f;
    float    m_fShakeCameraDistance = 5.0f;
    float    m_fShakeCameraSpeed = 10.0f;
    bool     m_bCameraOnFloat = false;
    bool     m_bShaking = false;
    CVector2 m_p2ShakeTarget;
    CVector2 m_p2ShakeOffset;
    float    m_fProbabilityToGetCrab = 0.0f;
    float    m_fProbabilityToGetSeagrass = 0.0f;
    float    m_fProbabilityToGetShark = 0.0f;
    bool     m_bShark = false;
};
