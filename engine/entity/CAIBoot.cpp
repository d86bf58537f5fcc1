/*
 * Maps component class names from XML to pairs of creator functions, and builds components either
 * from an entity description (create) or from a saved state (load). The table lives in one
 * instance and is filled on demand. Filled runs every registrar in Registrars() while the table is
 * empty, and each registrar calls RegisterAIClass. RegisterAIClass accepts only names in
 * GetKnownClassNames, and only pairs with both functions set. A lookup reads the element's Name
 * attribute, finds the pair, calls the matching function and sets the owner on the result; every
 * failure is logged and yields null.
 */
#include "engine/entity/CAIBoot.h"

#include "engine/components/CAICoreComponents.h"

#include <cstring>

#include "engine/base/StringUtil.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/C_AI.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{
// Built once on first call, so each lookup reuses one key instead of hashing "Name" again.
const hashstring& NameKey()
{
    static const hashstring s_name("Name");
    return s_name;
}

// A function-local static is constructed on first call, so a registrar added from another module's
// static initialiser finds the vector already built.
std::vector<CAIBoot::tRegistrar>& Registrars()
{
    // The components the entity core makes itself are always there.
    static std::vector<CAIBoot::tRegistrar> s_registrars = {&RegisterCoreComponentClasses};
    return s_registrars;
}

const char* FileNameOf(const enXml& element)
{
    return element.GetFileName().c_str();
}

// "Failed to <what>: "<name>"<reason>", naming the owner entity when there
// is one, then the file.
void LogAIFailure(const char* what, const std::string& name, const char* reason, const CEntity* owner,
                  const enXml& element)
{
    // Without an owner the entity part is empty, giving for example: Failed to load AI from xml:
    // "CAIBoar". (file.xml).
    const std::string entity =
        owner ? FormatString(" (for the entity \"%s\")", owner->GetName().c_str()) : std::string();
    CDebugLog::Instance().LogLevel(0, "Failed to %s: \"%s\"%s%s. (%s)", what, name.c_str(), reason, entity.c_str(),
                                   FileNameOf(element));
}

// Reads "Name"; logs and yields false when it is absent or empty.
bool ReadClassName(const enXml& element, std::string& name)
{
    // A missing attribute and an empty value are treated alike, and both are logged at level 1.
    if (!element.GetStringAttribute(NameKey(), name) || name.empty()) {
        CDebugLog::Instance().LogLevel(1, "CAIBoot::Failed to obtain AI name from xml: \"%s\".", FileNameOf(element));
        return false;
    }
    return true;
}
}

CAIBoot& CAIBoot::Instance()
{
    // One table serves the whole run; CreateAI and LoadAI reach it through Filled.
    static CAIBoot s_boot;
    return s_boot;
}

const std::vector<const char*>& CAIBoot::GetKnownClassNames()
{
    // The whole set of names RegisterAIClass accepts, compared by strcmp. A new component class
    // must be listed here, or its registration is refused and logged.
    static const std::vector<const char*> s_names = {
        // Generic behaviour components (54).
        "CAIIdentityMatrix", "CAIMatrix", "CAIMoveY", "CAIMoveZ", "CAIMoveByVector", "CAIMoveSinX",
        "CAIMoveWithParent", "CAIMoveByTime", "CAIMoveBySpline", "CAIRotateX", "CAIRotateY", "CAIRotateZ",
        "CAIRotateAroundAxis", "CAIScale", "CAIScaleWithParent", "CAIOscillateScale", "CAIScaleBySpline",
        "CAIBillBoard", "CAIPosition", "CAIShowBrokerText", "CAITextureMove", "CAIAnimateTextureCoordinates",
        "CAISetTextureMatrixTRS", "CAITextureSwitchByBroker", "CAINoPhysics", "CAIDefaultPhysics", "CAISetZ",
        "CAIDefaultLifeTime", "CAISingleTickLifeTime", "CAISpawnDynamicLight", "CAIMoveSinY", "CAIMoveByBool",
        "CAIParticleGenerator", "CAIStarsGenerator", "CAISparksGenerator", "CAIBlinkAlpha", "CAIFadeByAlpha",
        "CAIFadeOnBool", "CAIShowOnIntEquals", "CAIShowOnBool", "CAIShowOnStringEquals", "CAIShowOnFloatRange",
        "CAIPlayOggVideo", "CAIPlaySound", "CAIPlayStreamSound", "CAIPlayStreamSoundByBroker",
        "CAIObjTransformRoot", "CAIDarknessCover", "CAILightSource", "CAICloudsGenerator", "CAIFrameEffectTrace",
        "CAIEarthQuake", "CAIFSWavesEffect", "CAIFSRingWavesEffect",
        // Frontend dialogs and controls (21).
        "CAIFrontendStarter", "CAIButton", "CAIStatic", "CAIScrollingTextStatic", "CAISlider", "CAIProgress",
        "CAIAlphaProgress", "CAISectorProgress", "CAIEditBox", "CAIListBox", "CAICheckBox", "CAITabControl",
        "CAIMouseAbs", "CAIToolTip", "CAIToolTipManager", "CAIDialog", "CAIProfilerDialog", "CAIStatisticsDialog",
        "CAIGameStatisticsDialog", "CAIIntroDialog", "CAIExternalIntroDialog",
        // Game windows, dialogs and heads-up display (37).
        "CAIHealthBarPhysics", "CAIHUDDialog", "CAITaskBar", "CAITaskBarPanel", "CAIWantsTalkNotifiersManager",
        "CAILocationSwitchNotifier", "CAIMouse", "CAINewGameDialog", "CAIOptionsDialog", "CAIHelpDialog",
        "CAIMainDialog", "CAIPauseDialog", "CAIGameOverDialog", "CAIVictoryDialog", "CAIProfilesDialog",
        "CAIStartGameDialog", "CAIMessageBox", "CAILoadingDialog", "CAIFinishSplashScreenDialog", "CAIExitDialog",
        "CAIWindow", "CAISlotsWindow", "CAIInventoryWindow", "CAIRecipeListWindow", "CAITaskListWindow",
        "CAIMapWindow", "CAIMiniMap", "CAISplashScreen", "CAIShopWindow", "CAIWorkshopWindow", "CAIToolsShopWindow",
        "CAITrophyRoomWindow", "CAINewTrophyWindow", "CAICollectionWindow", "CAINewCollectionItemWindow",
        "CAINewToolWindow", "CAINewAbilityWindow",
        // Game flow and the player character (5).
        "CAIGameLogic", "CAIPlayerCharacter", "CAICharacterAnimation", "CAICharacterAnimationSystem",
        "CAIPlayerFishing",
        // Scenario dialogue test harness (1), script-driven state machine (1).
        "CAITestDialog", "CAIFSM",
        // Interactive music and footstep sounds (2).
        "CAIInteractiveMusic", "CAIFootStepsSurface",
        // World objects, characters, animals and projectiles (28).
        "CAIInteractiveObject", "CAIPickUpObject", "CAIFallingPickUpObject", "CAISlidingPickUpObject",
        "CAICampFire", "CAIMagicFire", "CAISeedbed", "CAIPortal", "CAIAltar", "CAITrap", "CAITrapButton",
        "CAIDeadTree", "CAIDynamicCollision", "CAIExclamationsManager", "CAINPCAnimationSystem", "CAINPC",
        "CAINPCMapMarker", "CAICharacterInfoCard", "CAICrab", "CAIBoar", "CAISnake", "CAIQuail", "CAIFirefly",
        "CAIFireflySpot", "CAICrocodile", "CAIGhost", "CAIArrow", "CAIFlyingTrap",
    };
    return s_names;
}

void CAIBoot::AddRegistrar(tRegistrar registrar)
{
    // Duplicates are found by comparing function pointers, so adding the core registrar again, or
    // any registrar twice, changes nothing.
    for (const tRegistrar known : Registrars()) {
        if (known == registrar) {
            return;
        }
    }
    // A registrar added after the table is filled does not run until the table is empty again, for
    // example after Clear.
    Registrars().push_back(registrar);
}

void CAIBoot::RegisterAIClasses()
{
    // Registrars run in the order they were added, with the core one first.
    for (const tRegistrar registrar : Registrars()) {
        registrar(*this);
    }
}

bool CAIBoot::RegisterAIClass(const char* name, tCreators creators)
{
    bool known = false;
    // Every listed name is compared, with no early exit once a match is found.
    for (const char* listed : GetKnownClassNames()) {
        known = known || std::strcmp(listed, name) == 0;
    }
    // Both functions are required, because CreateAI calls create and LoadAI calls load without
    // checking either for null.
    if (!known || !creators.create || !creators.load) {
        CDebugLog::Instance().LogLevel(0, "CAIBoot::RegisterAIClass: \"%s\" is not a component class of the game.",
                                       name);
        return false;
    }
    // emplace leaves an existing entry alone, so registering a name a second time keeps the first
    // pair but still returns true.
    m_table.emplace(hashstring_aiclass(name), creators);
    return true;
}

bool CAIBoot::IsRegistered(const char* name) const
{
    return m_table.count(hashstring_aiclass(name)) != 0;
}

C_AI* CAIBoot::LoadWith(C_AI* component, const enXml& element)
{
    // A component whose state fails to load is destroyed here, so the caller only ever receives a
    // fully loaded object or null.
    if (!component->LoadState(element)) {
        delete component;
        return nullptr;
    }
    return component;
}

CAIBoot& CAIBoot::Filled()
{
    CAIBoot& boot = Instance();
    // Refills only while the table is empty; once any class is registered, later registrars are
    // not run by this path.
    if (boot.m_table.empty()) {
        boot.RegisterAIClasses();
    }
    return boot;
}

C_AI* CAIBoot::CreateAI(const enXml* element, CEntity* owner)
{
    // Filling happens here on first use, so data loaded before any explicit registration still
    // finds its classes.
    return Filled().CreateAIByName(element, owner);
}

C_AI* CAIBoot::LoadAI(const enXml* element, CEntity* owner)
{
    return Filled().LoadAIByName(element, owner);
}

const CAIBoot::tCreators* CAIBoot::FindClass(const enXml& element, const char* what, const CEntity* owner,
                                             std::string& name) const
{
    // `name` is filled even when the lookup then fails, so callers can use it in their own failure
    // messages.
    if (!ReadClassName(element, name)) {
        return nullptr;
    }
    const auto found = m_table.find(hashstring_aiclass(name));
    if (found == m_table.end()) {
        LogAIFailure(what, name, " -- unregistered class name", owner, element);
        return nullptr;
    }
    return &found->second;
}

C_AI* CAIBoot::CreateAIByName(const enXml* element, CEntity* owner) const
{
    if (!element) {
        return nullptr;
    }
    std::string name;
    const tCreators* creators = FindClass(*element, "create AI by name", owner, name);
    if (!creators) {
        return nullptr;
    }
    // create gets only the element; the owner is attached afterwards.
    if (C_AI* component = creators->create(*element)) {
        component->SetOwner(owner);
        return component;
    }
    // A class that makes nothing from its element reads as unregistered.
    LogAIFailure("create AI by name", name, " -- unregistered class name", owner, *element);
    return nullptr;
}

C_AI* CAIBoot::LoadAIByName(const enXml* element, CEntity* owner) const
{
    if (!element) {
        return nullptr;
    }
    std::string name;
    const tCreators* creators = FindClass(*element, "load AI by name", owner, name);
    if (!creators) {
        return nullptr;
    }
    // Restoring needs an owner to construct from; without one the class
    // cannot be restored.
    C_AI* component = owner ? creators->load(*element, *owner) : nullptr;
    if (component) {
        component->SetOwner(owner);
        return component;
    }
    // The reason is empty here because both a missing owner and a failed LoadState end up on this
    // path.
    LogAIFailure("load AI from xml", name, "", owner, *element);
    return nullptr;
}
