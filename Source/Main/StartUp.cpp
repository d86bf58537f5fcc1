/*
 * Starts and runs the program. RunProgram sets up the file log and the per-user folder, applies
 * the switches that matter before the application exists, wires the engine's hooks and creates the
 * application. It then reads the command line a second time: a batch switch there runs its job and
 * ends the process with its result, and otherwise the application's run loop takes over. Both
 * passes write the shared start-up values FirstSceneName, CurrentLanguageID and AutoRebuildCache,
 * so a later switch overrides an earlier one. Exit codes are 0 for success and 1 for failure, and
 * ParseCommandLine uses -1 to mean "no batch job, carry on".
 */
#include "Source/Main/StartUp.h"

#include <memory>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/HUD/CAIMouse.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/InteractiveObjects/CAIPortal.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Magic/CMagicManager.h"
#include "Source/Triggers/CTriggersManager.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Level/CAIObjTransformRoot.h"
#include "Source/LightSources/CAILightSource.h"
#include "Source/Windows/GameWindowsClasses.h"
#include "Source/Windows/InterfaceEventHandlers.h"
#include "Source/Windows/CAIShopWindow.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Main/CommandLine.h"
#include "Source/Main/GameSubsystems.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/enSceneLoader.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/input/CInputControllerManager.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/log/CLogDeviceFile.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/shell/CPlatformMessageBox.h"
#include "Source/Player/CAIEarthQuake.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Inhabitants/CAINPCAnimationSystem.h"
#include "Source/Inhabitants/CAINPC.h"
#include "Source/Projectiles/CAIProjectiles.h"
#include "Source/Scenario/CAITestDialog.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "engine/components/CAIAlphaComponents.h"
#include "engine/components/CAIAnimateTextureCoordinates.h"
#include "engine/components/CAIBrokerBoundComponents.h"
#include "engine/components/CAIFootStepsSurface.h"
#include "engine/components/CAIMovers.h"
#include "engine/components/CAIPlayOggVideo.h"
#include "engine/components/CAISoundComponents.h"
#include "engine/components/CAITextureComponents.h"
#include "engine/components/CAITransformComponents.h"
#include "engine/components/EffectComponents.h"
#include "engine/components/CAISpawnDynamicLight.h"
#include "engine/components/CAISplineComponents.h"
#include "engine/entity/CAIBoot.h"
#include "engine/frontend/FrontendClasses.h"
#include "engine/frontend/FrontendScriptApi.h"
#include "engine/script/CAIFSM.h"
#include "engine/script/CEntityController.h"
#include "engine/script/ScriptApiHooks.h"
#include "engine/script/ScriptErrors.h"
#include "engine/sound/CMusicManager.h"
#include "engine/sound/SoundEnvironment.h"
#include "engine/sound/SoundScriptApi.h"
#include "engine/sound/SoundTable.h"
#include "engine/sound/SoundTableXml.h"
#include "engine/xml/CXmlCache.h"

namespace {

// Handed to the file log device together with its folder as its line count per file.
constexpr int kLinesPerLogFile = 1000;

std::string JoinTokens(const std::vector<std::string>& tokens)
{
    std::string line;
    for (const std::string& token : tokens) {
        if (!line.empty()) {
            line += ' ';
        }
        // A token containing a blank is put back in quotes, so the logged line reads as the same
        // tokens. For example, {"/scene", "My Level"} is logged as /scene "My Level".
        line += token.find(' ') == std::string::npos ? token : "\"" + token + "\"";
    }
    return line;
}

void SetCommandLineDebugLevel(int level)
{
    gaGlobalOptions& options       = gaGlobalOptions::Instance();
    options.iCmdLineDebugInfoLevel = level;
    // The log is set from GetDebugInfoLevel() rather than from `level` directly, so it follows
    // whatever level the options report after this change.
    CDebugLog::Instance().SetDebugInfoLevel(options.GetDebugInfoLevel());
}

// What the engine's modules need from the program, set before the
// application is made.
void ConnectEngineServices()
{
    tScriptApiHooks& hooks = ScriptApiHooks();
    hooks.Broker           = &CBroker::RegisterScriptFunctions;
    hooks.Localisation     = &RegisterLocalisationScriptFunctions;
    hooks.Music            = &RegisterSoundScriptApi;
    hooks.Frontend         = &RegisterFrontendScriptApi;
    hooks.EntityController = &CEntityController::RegisterScriptAPI;
    hooks.Inventory        = &RegisterInventoryManagerScriptFunctions;
    hooks.MessageBoxes     = &RegisterMessageBoxScriptFunctions;
    hooks.BalloonHelp      = &RegisterBaloonHelpScriptFunctions;
    hooks.Scenario         = &CScenarioTopic::RegisterScriptFunctions;
    hooks.Triggers         = &RegisterTriggersScriptFunctions;
    hooks.Player           = &CAIPlayerCharacter::RegisterScriptFunctions;
    hooks.Magic            = &CMagicManager::RegisterScriptAPI;
    hooks.Trophies         = &RegisterTrophysManagerScriptFunctions;
    hooks.Shops            = &RegisterShopScriptFunctions;
    // Each call adds one class-registration function to CAIBoot's list. The list is filled here,
    // before the application is created.
    CAIBoot::AddRegistrar(&RegisterStateMachineComponentClasses);
    CAIBoot::AddRegistrar(&RegisterFrontendAIClasses);
    CAIBoot::AddRegistrar(&RegisterSoundComponentClasses);
    CAIBoot::AddRegistrar(&RegisterVideoComponentClass);
    CAIBoot::AddRegistrar(&RegisterInteractiveMusicClass);
    CAIBoot::AddRegistrar(&RegisterDynamicLightComponentClasses);
    CAIBoot::AddRegistrar(&RegisterMoverComponentClasses);
    CAIBoot::AddRegistrar(&RegisterTransformComponentClasses);
    CAIBoot::AddRegistrar(&RegisterEffectComponentClasses);
    CAIBoot::AddRegistrar(&RegisterPlayerCharacterClass);
    CAIBoot::AddRegistrar(&RegisterGameLogicClass);
    CAIBoot::AddRegistrar(&RegisterSoundPlayerComponentClasses);
    CAIBoot::AddRegistrar(&RegisterTextureAnimationComponentClass);
    CAIBoot::AddRegistrar(&RegisterTextureComponentClasses);
    CAIBoot::AddRegistrar(&RegisterAlphaComponentClasses);
    CAIBoot::AddRegistrar(&RegisterBrokerBoundComponentClasses);
    CAIBoot::AddRegistrar(&RegisterLevelComponentClasses);
    CAIBoot::AddRegistrar(&RegisterInteractiveObjectClasses);
    CAIBoot::AddRegistrar(&RegisterWorldFixtureClasses);
    CAIBoot::AddRegistrar(&RegisterGameWindowClasses);
    CAIBoot::AddRegistrar(&RegisterLightSourceComponentClasses);
    CAIBoot::AddRegistrar(&RegisterCreatureClasses);
    CAIBoot::AddRegistrar(&RegisterInhabitantClasses);
    CAIBoot::AddRegistrar(&RegisterTestDialogClass);
    CAIBoot::AddRegistrar(&RegisterSplineComponentClasses);
    CAIBoot::AddRegistrar(&RegisterPlayerFishingClasses);
    CAIBoot::AddRegistrar(&RegisterProjectileClasses);
    CAIBoot::AddRegistrar(&RegisterInhabitantComponentClasses);
    // The mouse gets no input state (null) while no live application exists, for example before
    // Create or after DestroyInstance.
    CAIMouse::SetInputStateSource([]() -> const tInputState* {
        auto* app = static_cast<CMyD3DApplication*>(CD3DApplication::GetLive());
        return app ? &app->GetInputState() : nullptr;
    });
    SetScriptBoxHandler([](const std::string& caption, const std::string& text) {
        // The script host has logged the text already.
        CPlatformMessageBox::Show(caption, text, MSGBOX_ERROR, false);
    });

    tSoundEnvironment& sound = SoundEnvironment();
    // The options are read fresh on every call, so changes to volume, mute or window activity
    // reach the sound code without any re-wiring.
    sound.options            = [] {
        const gaGlobalOptions& options = gaGlobalOptions::Instance();
        tSoundOptions          values;
        values.iMusicVolume         = options.iMusicVolume;
        values.iSoundVolume         = options.iSoundVolume;
        values.bMute                = options.bMute;
        values.bInactive            = options.bWindowInactive;
        values.bEnableSoundPitching = options.bEnableSoundPitching;
        return values;
    };
    sound.readGroupedFile = [](const std::string& dataPath, std::vector<uint8_t>& bytes) {
        return CGroupFile::Instance().ReadFile(dataPath, bytes);
    };
    // Maps a group-file member to an audio region (disk path, offset and size). It returns false,
    // leaving `region` untouched, when the path cannot be found in the group file.
    sound.findGroupedRegion = [](const std::string& dataPath, tAudioFileRegion& region) {
        tGroupFileRegion member;
        if (!CGroupFile::Instance().GetRegion(dataPath, member)) {
            return false;
        }
        region.sPath   = member.sDiskPath;
        region.iOffset = member.iOffset;
        region.iLength = member.iSize;
        return true;
    };
    sound.readSoundTable = [](const std::string& dataPath, tSoundTableDoc& doc) {
        // A document the XML cache cannot give returns false, and `doc` is left untouched.
        const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(dataPath);
        if (!document) {
            return false;
        }
        ReadSoundTable(*document, doc);
        return true;
    };
    // Appends to `messages` without clearing it first, one sound message per current broker
    // message.
    sound.currentMessages = [](std::vector<tSoundMessage>& messages) {
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            messages.push_back(tSoundMessage{message.iID, message.sArgument});
        }
    };
}

// The services InitOnce may have started, when Create failed before the
// window's close could release them.
void ReleaseServicesWithoutSaving()
{
    // Checked first because Create may fail before the input device manager exists; when it does
    // exist it is released before being destroyed.
    if (CInputDeviceManager::HasInstance()) {
        CInputDeviceManager::Instance().Release();
        CInputDeviceManager::DestroyInstance();
    }
    CInputControllerManager::DestroyInstance();
    CMusicManager::DestroyInstance();
}

}  // namespace

void CreateUserDataFolder()
{
    // With no per-user folder the function returns before SetUserDataFolder, so the user data
    // folder is never set here.
    std::string folder = CPlatformFolders::UserDataFolder();
    if (folder.empty()) {
        CDebugLog::Instance().LogLevel(0, "Warning: no per-user folder: the user's files stay in the program folder.");
        return;
    }
    const std::string language = GetUserDataFolderLanguageLevel();
    if (!language.empty()) {
        // A language level L under folder F gives F\L. If that cannot be created, the warning is
        // logged and F itself is used.
        const std::string deeper = folder + "\\" + language;
        if (CreateDirectories(deeper)) {
            folder = deeper;
        } else {
            CDebugLog::Instance().LogLevel(0, "Warning: cannot make the per-user folder '%s'; using '%s'.",
                                           deeper.c_str(), folder.c_str());
        }
    }
    SetUserDataFolder(folder);
}

void SetupCrashReporter()
{
    // No crash handler is installed; the call only writes this log line.
    CDebugLog::Instance().LogLevel(1, "Crash reporter: none on this platform.");
}

void ParseCommandLineEarly(const std::vector<std::string>& tokens)
{
    // First pass, before the application exists. /topic and unknown switches are ignored here, and
    // empty tokens are not skipped. /integritycheck clears any scene name set by an earlier
    // /scene.
    for (const tCommandLineItem& item : ReadCommandLineItems(tokens, false)) {
        switch (item.eSwitch) {
        case SWITCH_SCENE:           FirstSceneName = item.sArgument; break;
        case SWITCH_INTEGRITYCHECK:  FirstSceneName.clear(); break;
        case SWITCH_LOCALISATION:    CurrentLanguageID = hashstring(item.sArgument); break;
        case SWITCH_AUTOREBUILDCACHE: AutoRebuildCache = true; break;
        case SWITCH_DEBUGINFOLEVEL:  SetCommandLineDebugLevel(ReadLeadingInteger(item.sArgument)); break;
        default: break;
        }
    }
}

int ParseCommandLine(CMyD3DApplication& app, const std::vector<std::string>& tokens)
{
    // With no tokens nothing is logged or parsed, and the caller goes on to the run loop.
    if (tokens.empty()) {
        return -1;
    }
    CDebugLog& log = CDebugLog::Instance();
    log.LogLevel(1, "CommandLine: %s", JoinTokens(tokens).c_str());
    // Second pass: empty tokens from doubled blanks are skipped rather than warned about. Switches
    // apply in order, and the first batch switch returns at once, so in "/integritycheck /scene X"
    // the scene name is never set.
    for (const tCommandLineItem& item : ReadCommandLineItems(tokens, true)) {
        switch (item.eSwitch) {
        case SWITCH_SCENE:           FirstSceneName = item.sArgument; break;
        case SWITCH_TOPIC: {
            const int topic = ReadLeadingInteger(item.sArgument);
            GameSubsystems::SetStartingTopic(topic);
            // The menus choose their own topic (a new game starts at 1, a
            // continued one where it was saved): say where this one counts.
            log.LogLevel(1, "Starting topic %i: for a game scene started by /scene; the menus start their own.", topic);
            break;
        }
        case SWITCH_LOCALISATION:    CurrentLanguageID = hashstring(item.sArgument); break;
        case SWITCH_DEBUGINFOLEVEL:  SetCommandLineDebugLevel(ReadLeadingInteger(item.sArgument)); break;
        // A batch job's result becomes the process exit code: 0 when it succeeds and 1 when it
        // fails.
        case SWITCH_AUTOREBUILDCACHE: return RebuildLevelCaches(app) ? 0 : 1;
        case SWITCH_INTEGRITYCHECK:  return RunIntegrityCheck() ? 0 : 1;
        default:
            log.LogLevel(2, "Warning. Wrong command line switch found: \"%s\". Skipping.", item.sToken.c_str());
            break;
        }
    }
    return -1;
}

bool RebuildLevelCaches(CMyD3DApplication& app)
{
    // The flag is forced on whatever the first pass set. The scene is reset, Game.xml is loaded,
    // and one game tick runs before any level loads.
    AutoRebuildCache        = true;
    enSceneLoader& scenes   = enSceneLoader::Instance();
    scenes.ResetScene("");
    scenes.LoadScene("Game.xml");
    app.GameTick();

    // The program folder holds the stored form of each level document.
    std::vector<std::string> stored;
    // Finds the stored .lbm files under the program folder's Levels, with the last argument false
    // and the one before it true, as ScanDirectory takes them.
    ScanDirectory(stored, GetModuleDirectory() + "Levels", "*.lbm", true, false);
    bool rebuilt = true;
    for (std::string level : stored) {
        // Swaps the three-letter extension to load the level document itself, so
        // "...\\Levels\\Forest.lbm" becomes "...\\Levels\\Forest.xml".
        level.replace(level.size() - 3, 3, "xml");
        // LoadLevel comes first in the && so every level is still loaded after a failure; the
        // result is false if any one of them failed.
        rebuilt = GameSubsystems::LoadLevel(level, true) && rebuilt;
    }
    return rebuilt;
}

bool RunIntegrityCheck()
{
    gaGlobalOptions& options = gaGlobalOptions::Instance();
    // Raises the command-line debug level to at least 2 and keeps a higher level that was already
    // asked for.
    if (options.iCmdLineDebugInfoLevel < 2) {
        SetCommandLineDebugLevel(2);
    }
    // Textures are not left to load on demand while the integrity check runs.
    options.bTexturesLoadOnDemand = false;
    return GameSubsystems::RunProjectIntegrityChecker();
}

int RunProgram(const std::vector<std::string>& tokens)
{
    // The game's options class must be the shared instance before any
    // engine code asks for the options.
    gaGlobalOptions::Instance();

    // The unique_ptr keeps the log device alive until RunProgram returns; the log holds only its
    // raw pointer.
    const std::unique_ptr<CLogDeviceFile> logFile =
        std::make_unique<CLogDeviceFile>(GetModuleDirectory() + "DebugLogs", kLinesPerLogFile);
    CDebugLog::Instance().AddDevice(logFile.get());

    CreateUserDataFolder();
    SetupCrashReporter();
    // Runs after the user data folder is chosen and before the engine hooks are wired and the
    // application is created.
    ParseCommandLineEarly(tokens);
    ConnectEngineServices();
    ConnectInterfaceEvents();

    CMyD3DApplication& app = CMyD3DApplication::Instance();
    // An invalid start-up ends with 1 and never calls Create.
    if (!app.IsStartUpValid()) {
        CMyD3DApplication::DestroyInstance();
        return 1;
    }
    // On failure the application is destroyed first, then the services InitOnce may have started
    // are released without saving.
    if (StatusFailed(app.Create())) {
        // The framework has shown why.
        CMyD3DApplication::DestroyInstance();
        ReleaseServicesWithoutSaving();
        return 1;
    }
    const int batchResult = ParseCommandLine(app, tokens);
    // A batch job ends the process without the run loop and without saving, returning the job's 0
    // or 1.
    if (batchResult >= 0) {
        app.ReleaseWithoutSaving();
        CMyD3DApplication::DestroyInstance();
        return batchResult;
    }
    const int exitCode = app.Run();
    CMyD3DApplication::DestroyInstance();
    // A game that could not be kept is no success, whatever ended the run.
    return exitCode == 0 && GameSubsystems::HasUnsavedProgress() ? 1 : exitCode;
}
