/*
 * Implements the portal and the altar, which move the hero to another scenario-topic object behind
 * a fade to black, two fire objects that open a recipe window, and the registration of these
 * classes with the component factory. Both movers are tick-driven state machines. Interact only
 * moves the state off idle, and Tick advances a counter, starts a CFadeTransition on the first
 * tick of each phase, polls it with Run until it ends, then switches phase and resets the counter.
 * CFadeTransition owns the fade screen and the movie-mode flag, and Finish or its destructor
 * leaves movie mode, so a transition destroyed early still restores it.
 */
#include "Source/InteractiveObjects/CAIPortal.h"

#include <cassert>
#include <cmath>

#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjects/CAITrap.h"
#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "engine/app/GameFrame.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// Key names shared by the portal and the altar, built once on the first call to Keys().
struct tKeys
{
    hashstring sDestination{"sDestination"}, sSlidingPos1{"sSlidingPos1"}, sSlidingPos2{"sSlidingPos2"},
        fSlideSpeed{"fSlideSpeed"}, sWalkDestination{"sWalkDestination"};
};

const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

const hashstring& Hero()
{
    static const hashstring s_hero("Hero");
    return s_hero;
}

bool IsKnownToTopic(const std::string& id)
{
    // A type of -1 from the topic counts as an unknown id.
    return CScenarioTopic::Instance().GetObjectTypeByID(hashstring(id), false) != -1;
}

// A tag lends its place and angle; a character or scenario object its place.
void MoveToObject(const hashstring& id, const std::string& target)
{
    CScenarioTopic& topic = CScenarioTopic::Instance();
    const hashstring where(target);
    // Objects of type 2 are moved onto directly through the topic. For anything else only the x
    // and y of its position are used, and nothing moves if the position is not found.
    if (topic.GetObjectTypeByID(where, false) == 2) {
        topic.MoveObject(id, where);
        return;
    }
    CVector3 place;
    if (topic.GetObjectPosition(where, place, true)) {
        topic.MoveObject(id, CVector2(place.x, place.y));
    }
}

// The refusal of a portal or altar the hero lacks the tool for: the
// object's own text above him. True when refused.
bool RefusedForTool(const CAIInteractiveObject& object)
{
    // No required tool, or the tool is available, means no refusal. Otherwise the refusal stands,
    // and the text is shown only when the object has one.
    if (object.sRequiresTool.empty() || CInventoryManager::Instance().IsToolAvailable(object.sRequiresTool)) {
        return false;
    }
    if (!object.sOnInteractionSpawnText.empty()) {
        ShowFlyingTextAbovePlayer(CLocalisation::Instance().TranslateString(object.sOnInteractionSpawnText),
                                  0xFFFFFFFFu);
    }
    return true;
}

void KillEntityByID(int32_t id)
{
    enEntityManager* entities = enEntityManager::GetLiveInstance();
    // -1 stands for "no entity", and without an entity manager nothing is killed.
    if (id == -1 || !entities) {
        return;
    }
    if (CEntity* entity = entities->GetEntityByID(id)) {
        entity->Kill();
    }
}

// Shared by both fires: the flag, then the window unless it is open.
void OpenRecipeWindow(const CAIInteractiveObject& fire, void (*enableCooking)(bool), const char* windowID,
                      const char* entityName)
{
    // Unmet requirements or no hero means nothing happens. Otherwise cooking is enabled even when
    // the window is already open, and the window entity is created only when the window is not
    // open yet.
    if (!fire.AreRequirementsAvailable() || !CAIPlayerCharacter::GetLiveInstance()) {
        return;
    }
    enableCooking(true);
    if (Interface::HasWindow(hashstring(windowID), true)) {
        return;
    }
    gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(entityName));
    Interface::OpenWindow(hashstring(windowID), std::string());
}

}  // namespace

// ---- the fade ----

CFadeTransition::CFadeTransition() = default;

CFadeTransition::~CFadeTransition()
{
    // Nothing to undo if Start never ran or Finish already cleared the flag.
    if (!m_bMovieModeEntered) {
        return;
    }
    // Cut short: the black screen and movie mode would outlive us.
    if (m_pFade) {
        KillEntityByID(m_pFade->GetFadeEntityID());
    }
    // The fade-out entity is killed by id, and the screen player's own kill runs only when such an
    // id existed and an entity manager is alive.
    const int32_t fadeOut = CSAP_FadeScreen::GetFadeOutEntityID();
    KillEntityByID(fadeOut);
    if (fadeOut != -1 && enEntityManager::GetLiveInstance()) {
        CSAP_FadeScreen::KillFadeEntity();
    }
    LeaveMovieMode();
}

void CFadeTransition::Start(bool fadeOut)
{
    // Start runs once per phase, so twice per transition. Movie mode is entered only on the first
    // call, and the fade player is reused for the second.
    if (!m_bMovieModeEntered) {
        EnterMovieMode();
        m_bMovieModeEntered = true;
    }
    if (!m_pFade) {
        m_pFade = std::make_unique<CSAP_FadeScreen>();
    }
    if (fadeOut) {
        m_pFade->FadeOut();
    } else {
        m_pFade->FadeIn();
    }
}

bool CFadeTransition::Run()
{
    // Returns false once the fade ends, and also when no fade was ever started.
    return m_pFade && m_pFade->Update();
}

void CFadeTransition::Finish()
{
    // The fade is dropped before movie mode ends, and the flag is cleared so the destructor has
    // nothing left to do.
    m_pFade.reset();
    if (m_bMovieModeEntered) {
        m_bMovieModeEntered = false;
        LeaveMovieMode();
    }
}

// ---- the portal ----

CAIPortal::CAIPortal(const enXml& element) : CAIInteractiveObject(element)
{
    element.GetStringSubParameter(Keys().sDestination, sDestination);
}

CAIPortal::CAIPortal(CEntity& owner) : C_AI(&owner), CAIInteractiveObject(owner) {}

CAIPortal::~CAIPortal() = default;

void CAIPortal::Interact()
{
    // The checks run in order: tool, destination, then state. An Interact during a running
    // transition changes nothing.
    if (RefusedForTool(*this)) {
        return;
    }
    if (!IsKnownToTopic(sDestination)) {
        CDebugLog::Instance().LogLevel(0, "CAIPortal: Destination object does not exist: \"%s\"",
                                       sDestination.c_str());
        return;
    }
    if (CAIPlayerCharacter::GetLiveInstance() && ePortalState == PORTAL_IDLE) {
        ePortalState = PORTAL_FADING_OUT;
        iTickCounter = 0;
    }
}

void CAIPortal::Tick()
{
    TickInteractiveObject();
    if (ePortalState == PORTAL_IDLE) {
        return;
    }
    AdvanceTickCounter(iTickCounter);
    if (!m_pTransition) {
        m_pTransition = std::make_unique<CFadeTransition>();
    }
    // Counter 1 is the first tick after a reset to 0, so the fade starts out in FADING_OUT and in
    // during FADING_IN. While Run reports the fade running, the tick ends here.
    if (iTickCounter == 1) {
        m_pTransition->Start(ePortalState == PORTAL_FADING_OUT);
    }
    if (m_pTransition->Run()) {
        return;
    }
    // When the fade-out is done, the hero is moved in the dark and the counter is reset so the
    // next tick starts the fade-in. When the fade-in is done, the portal goes back to idle and the
    // transition is released.
    if (ePortalState == PORTAL_FADING_OUT) {
        MoveToObject(Hero(), sDestination);
        ePortalState = PORTAL_FADING_IN;
    } else {
        ePortalState = PORTAL_IDLE;
        m_pTransition->Finish();
        m_pTransition.reset();
    }
    iTickCounter = 0;
}

bool CAIPortal::SaveState(enXml& element) const
{
    // Only the destination is saved, not the state or the counter, so a game saved mid-transition
    // loads with the portal idle.
    element.SetStringSubParameter(Keys().sDestination, sDestination);
    return CAIInteractiveObject::SaveState(element);
}

bool CAIPortal::LoadState(const enXml& element)
{
    element.GetStringSubParameter(Keys().sDestination, sDestination);
    return CAIInteractiveObject::LoadState(element);
}

// ---- the altar ----

CAIAltar::CAIAltar(const enXml& element) : CAIInteractiveObject(element)
{
    ReadKeys(element);
}

CAIAltar::CAIAltar(CEntity& owner) : C_AI(&owner), CAIInteractiveObject(owner) {}

CAIAltar::~CAIAltar() = default;

void CAIAltar::ReadKeys(const enXml& element)
{
    const tKeys& k = Keys();
    element.GetStringSubParameter(k.sDestination, sDestination);
    element.GetStringSubParameter(k.sSlidingPos1, sSlidingPos1);
    element.GetStringSubParameter(k.sSlidingPos2, sSlidingPos2);
    float perSecond = 0.0f;
    // fSlideSpeed is kept per tick but read per second. Dividing here and multiplying in SaveState
    // keeps the file in per-second units, and an absent key leaves the speed unchanged.
    if (element.GetFloatSubParameter(k.fSlideSpeed, perSecond)) {
        fSlideSpeed = perSecond / kTicksPerSecond;
    }
    element.GetStringSubParameter(k.sWalkDestination, sWalkDestination);
}

void CAIAltar::Interact()
{
    if (RefusedForTool(*this)) {
        return;
    }
    // Each of the three places must exist in the topic before anything starts. The first missing
    // one is logged by its key name and stops the interaction. sWalkDestination is not checked
    // here.
    const struct { const char* key; const std::string& id; } places[] = {
        {"sDestination", sDestination}, {"sSlidingPos1", sSlidingPos1}, {"sSlidingPos2", sSlidingPos2}};
    for (const auto& place : places) {
        if (!IsKnownToTopic(place.id)) {
            CDebugLog::Instance().LogLevel(0, "CAIAltar: %s object does not exist: \"%s\"", place.key,
                                           place.id.c_str());
            return;
        }
    }
    if (!CAIPlayerCharacter::GetLiveInstance() || eAltarState != ALTAR_IDLE) {
        return;
    }
    // The sound plays only when the slide actually starts.
    if (!sOnInteractionPlaySound.empty()) {
        PlaySoundEvent(sOnInteractionPlaySound);
    }
    eAltarState = ALTAR_SLIDING;
    iTickCounter = 0;
}

void CAIAltar::Tick()
{
    TickInteractiveObject();
    if (eAltarState == ALTAR_IDLE) {
        return;
    }
    AdvanceTickCounter(iTickCounter);
    // Sliding moves the altar without a fade, and the fade is used only from WALKING_IN on.
    if (eAltarState == ALTAR_SLIDING) {
        Slide();
        return;
    }
    if (!m_pTransition) {
        m_pTransition = std::make_unique<CFadeTransition>();
    }
    CScenarioTopic&     topic = CScenarioTopic::Instance();
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    // On the first tick of WALKING_IN the hero starts walking toward sWalkDestination, if found,
    // as the fade-out starts. In FADING_IN only the fade-in starts.
    if (iTickCounter == 1) {
        if (eAltarState == ALTAR_WALKING_IN) {
            CVector3 walkTo;
            if (hero && topic.GetObjectPosition(hashstring(sWalkDestination), walkTo, true)) {
                hero->WalkToPoint(CVector2(walkTo.x, walkTo.y), nullptr, nullptr);
            }
        }
        m_pTransition->Start(eAltarState == ALTAR_WALKING_IN);
    }
    if (m_pTransition->Run()) {
        return;
    }
    // In the dark both the hero and the altar are moved and the hero's walk is stopped, and then
    // the fade-in follows.
    if (eAltarState == ALTAR_WALKING_IN) {
        MoveToObject(Hero(), sDestination);
        MoveToObject(sID, sSlidingPos1);
        if (hero) {
            hero->StopWalking();
        }
        eAltarState = ALTAR_FADING_IN;
    } else {
        eAltarState = ALTAR_IDLE;
        m_pTransition->Finish();
        m_pTransition.reset();
    }
    iTickCounter = 0;
}

void CAIAltar::Slide()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    // The target is read on the first slide tick only, and if the lookup fails the previous
    // p2SlideTarget is used.
    if (iTickCounter == 1) {
        CVector3 target;
        if (CScenarioTopic::Instance().GetObjectPosition(hashstring(sSlidingPos2), target, true)) {
            p2SlideTarget = CVector2(target.x, target.y);
        }
    }
    if (!owner) {
        return;
    }
    CVector3       p = GetEntityPosition(*owner);
    const CVector2 offset = p2SlideTarget - CVector2(p.x, p.y);
    const float    d = Length(offset);
    // The altar moves at constant speed and snaps when within one step. At 10 units away and speed
    // 4 it moves 4, then 4, then snaps over the last 2 and switches to WALKING_IN with the counter
    // reset.
    if (d <= fSlideSpeed) {
        p.x = p2SlideTarget.x;
        p.y = p2SlideTarget.y;
        SetEntityPosition(*owner, p);
        eAltarState = ALTAR_WALKING_IN;
        iTickCounter = 0;
        return;
    }
    p.x += offset.x * (fSlideSpeed / d);
    p.y += offset.y * (fSlideSpeed / d);
    SetEntityPosition(*owner, p);
}

bool CAIAltar::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetStringSubParameter(k.sDestination, sDestination);
    element.SetStringSubParameter(k.sSlidingPos1, sSlidingPos1);
    element.SetStringSubParameter(k.sSlidingPos2, sSlidingPos2);
    // Converted back to per second to match ReadKeys. The state, counter and slide target are not
    // saved.
    element.SetFloatSubParameter(k.fSlideSpeed, fSlideSpeed * kTicksPerSecond);
    element.SetStringSubParameter(k.sWalkDestination, sWalkDestination);
    return CAIInteractiveObject::SaveState(element);
}

bool CAIAltar::LoadState(const enXml& element)
{
    // Uses the same reader as the constructor, so the keys and the per-second conversion match.
    ReadKeys(element);
    return CAIInteractiveObject::LoadState(element);
}

// ---- the fires ----

void CAICampFire::Interact()
{
    OpenRecipeWindow(*this, &EnableCampFireCooking, "Windows\\RecipeList", "RecipeList Window");
}

void CAIMagicFire::Interact()
{
    OpenRecipeWindow(*this, &EnableMagicFireCooking, "Windows\\MagicRecipeList", "MagicRecipeList Window");
}

void RegisterWorldFixtureClasses(CAIBoot& boot)
{
    // Binds each class name used in data to the creators for that class.
    boot.RegisterAIClass("CAICampFire", CAIBoot::MakeCreators<CAICampFire>());
    boot.RegisterAIClass("CAIMagicFire", CAIBoot::MakeCreators<CAIMagicFire>());
    boot.RegisterAIClass("CAIPortal", CAIBoot::MakeCreators<CAIPortal>());
    boot.RegisterAIClass("CAIAltar", CAIBoot::MakeCreators<CAIAltar>());
    boot.RegisterAIClass("CAITrap", CAIBoot::MakeCreators<CAITrap>());
    boot.RegisterAIClass("CAITrapButton", CAIBoot::MakeCreators<CAITrapButton>());
}
