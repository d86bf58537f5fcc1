#pragma once
#include <memory>
#include <string>

#include "engine/entity/C_AI.h"

class CAIBoot;
class CSAP_Dialog;
class CScenarioActionDialog;

// Plays one dialog action read from a file ("sDialogActionFilePath",
// relative to the entity's file) through the dialog player, as the story
// would, and then ends the program: exit code 0 when the dialogue is over, 1
// when the file cannot be read or holds no dialog. Nothing is saved on the
// way out. Never part of a saved game.
class CAITestDialog : public C_AI
{
public:
    explicit CAITestDialog(CEntity& owner);
    explicit CAITestDialog(const enXml& element);
    ~CAITestDialog() override;

    void Tick() override;
    void Reset() override {}
    bool SaveState(enXml& element) const override;

    const std::string& GetDialogActionFilePath() const { return m_sDialogActionFilePath; }
    // The dialog player once the file was read, else null.
    const CSAP_Dialog* GetPlayer() const { return m_player.get(); }

    // How the component ends the program; the application's orderly close
    // unless a test puts its own.
    using tExitHandler = void (*)(int exitCode);
    static void SetExitHandler(tExitHandler handler);

private:
    std::string                            m_sDialogActionFilePath;
    std::unique_ptr<CScenarioActionDialog> m_action;
    std::unique_ptr<CSAP_Dialog>           m_player;
    bool                                   m_bFirstTick = true;
    bool                                   m_bEnded     = false;
};

// Registers "CAITestDialog" with the component factory.
void RegisterTestDialogClass(CAIBoot& boot);
