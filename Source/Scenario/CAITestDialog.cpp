/*
 * Runs one dialog action as a standalone test. The element constructor resolves the file path, the
 * first Tick loads that file into a dialog action and builds a dialog player over it, and each
 * later Tick advances the player until Update returns false. Both endings go through one
 * process-wide exit handler: code 1 on a failed load, 0 when the player finishes. Once m_bEnded is
 * set, every later Tick returns at once, so neither ending runs twice.
 */
#include "Source/Scenario/CAITestDialog.h"

#include "Source/Scenario/CScenarioAction.h"
#include "Source/Scenario/SAPlayers/CSAP_Dialog.h"
#include "engine/app/CD3DApplication.h"
#include "engine/entity/CAIBoot.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace
{

void CloseApplication(int exitCode)
{
    if (CD3DApplication* const app = CD3DApplication::GetLive()) {
        app->CloseWithoutSaving(exitCode);
    }
}

CAITestDialog::tExitHandler& ExitHandler()
{
    // A function-local static, so the handler exists before any component does and SetExitHandler
    // can replace it at any time; it starts as the application's close.
    static CAITestDialog::tExitHandler s_handler = &CloseApplication;
    return s_handler;
}

}  // namespace

CAITestDialog::CAITestDialog(CEntity& owner) : C_AI(&owner) {}

CAITestDialog::CAITestDialog(const enXml& element)
{
    std::string path;
    if (element.GetStringSubParameter(hashstring("sDialogActionFilePath"), path)) {
        m_sDialogActionFilePath = ResolveRelativePath(path, element.GetFileName().str());
    }
}

CAITestDialog::~CAITestDialog() = default;

void CAITestDialog::SetExitHandler(tExitHandler handler)
{
    // A null handler restores the default instead of being stored, so the calls in Tick never go
    // through a null pointer.
    ExitHandler() = handler ? handler : &CloseApplication;
}

bool CAITestDialog::SaveState(enXml&) const
{
    return false;
}

void CAITestDialog::Tick()
{
    if (m_bEnded) {
        return;   // the close takes effect at the loop's next pass
    }
    if (m_bFirstTick) {
        m_bFirstTick = false;
        auto action  = std::make_unique<CScenarioActionDialog>();
        const CXmlCache::tDocument document =
            m_sDialogActionFilePath.empty() ? nullptr : CXmlCache::Instance().GetDocument(m_sDialogActionFilePath);
        if (!document || !action->Load(*document)) {
            CDebugLog::Instance().LogLevelBox(0, "Failed to load dialog from file %s.",
                                              m_sDialogActionFilePath.c_str());
            m_bEnded = true;
            ExitHandler()(1);
            return;
        }
        m_action = std::move(action);
        m_player = std::make_unique<CSAP_Dialog>(*m_action);
    }
    if (!m_player->Update()) {
        m_bEnded = true;
        m_player.reset();
        ExitHandler()(0);
    }
}

void RegisterTestDialogClass(CAIBoot& boot)
{
    boot.RegisterAIClass("CAITestDialog", CAIBoot::MakeCreators<CAITestDialog>());
}
