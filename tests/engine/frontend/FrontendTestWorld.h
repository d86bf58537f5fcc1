#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "tests/engine/input/InputTestWorld.h"
#include "tests/support/CLogCapture.h"

// An element in the form entity files give components: one child per key
// holding the value in "Value".
inline std::unique_ptr<enXml> MakeElement(const std::vector<std::pair<const char*, std::string>>& keys)
{
    std::unique_ptr<enXml> element(new enXml());
    for (const auto& key : keys) {
        element->SetStringSubParameter(hashstring(key.first), key.second);
    }
    return element;
}

// A dialog that may refuse to be switched to, may hold the pointer, and
// counts its activations.
class CTestDialog : public CAIDialog
{
public:
    using CAIDialog::CAIDialog;
    bool CanActivate() override { return bCanActivate; }
    bool HoldsThePointer() const override { return bHoldsThePointer; }
    bool SetActive(bool on) override
    {
        journal.push_back(on);
        return CAIDialog::SetActive(on);
    }
    bool              bCanActivate = true;
    bool              bHoldsThePointer = false;
    std::vector<bool> journal;
};

// A control that can take the focus and the capture when told so, and
// navigates while it ticks with the focus.
class CTestControl : public CAIFrontendControl
{
public:
    using CAIFrontendControl::CAIFrontendControl;
    void Tick() override
    {
        if (bFocused) {
            ProcessNavigation();
        }
    }
    bool SetActive(bool on) override
    {
        bFocused = on;
        return true;
    }
    bool CanFocus() override { return bCanFocus; }
    bool SetCapture() override { return bCaptured = bCanCapture; }
    bool ReleaseCapture() override
    {
        bCaptured = false;
        return true;
    }
    bool bFocused = false, bCaptured = false, bCanFocus = true, bCanCapture = true;
};

// A fresh frontend manager (switch length 10, the application's), entity
// manager, input devices over a replay source and message board; links go to
// a recorder, never to the desktop.
class FrontendWorld : public ::testing::Test
{
protected:
    FrontendWorld() : m_input(false, false)
    {
        gaEntityManager::Instance();
        CFrontendManager::DestroyInstance();
        // The manager's "not found" warnings are level 2.
        CDebugLog::Instance().SetDebugInfoLevel(5);
        Manager().SetSwitchLength(10);
        Manager().SetLauncher([this](const std::string& target) {
            launched.push_back(target);
            return true;
        });
        DrainMessages();
    }
    ~FrontendWorld() override
    {
        enEntityManager::DestroyInstance();
        CFrontendManager::DestroyInstance();
        DrainMessages();
        CDebugLog::Instance().SetDebugInfoLevel(m_iLogLevel);
    }

    static CFrontendManager& Manager() { return CFrontendManager::Instance(); }

    static void DrainMessages()
    {
        CMessagesBroker& board = CMessagesBroker::Instance();
        while (board.GetPendingCount() > 0 || !board.GetCurrentMessages().empty()) {
            board.Update();
        }
    }

    // An entity the entity manager owns; a text label, so alpha is readable.
    static CEntity* MakeEntity(const std::string& name = "")
    {
        CEntity* entity = new CEntity();
        entity->SetName(name);
        entity->SetTextLabel(true);
        return entity;
    }

    // A dialog built from data, on its own entity.
    static CTestDialog* MakeDialog(const std::string& id, const std::string& escape = "")
    {
        CEntity* entity = MakeEntity("Dialog " + id);
        CTestDialog* dialog = new CTestDialog(*MakeElement({{"sID", id}, {"sSwitchToByEscape", escape}}));
        entity->AppendSuffixAI(dialog);
        return dialog;
    }

    static CTestControl* MakeControl(const std::vector<std::pair<const char*, std::string>>& keys,
                                     CEntity* entity = nullptr)
    {
        if (!entity) {
            entity = MakeEntity();
        }
        CTestControl* control = new CTestControl(*MakeElement(keys));
        entity->AppendSuffixAI(control);
        return control;
    }

    // One frame: the devices poll, then the game tick's frontend update.
    void Frame()
    {
        m_input.Devices().Poll();
        CMessagesBroker::Instance().Update();
        Manager().Update();
    }

    static uint32_t AlphaOf(const CAIDialog* dialog) { return dialog->GetOwner()->GetAlpha(); }
    static bool     VisibleOf(const CAIDialog* dialog) { return dialog->GetOwner()->IsVisible(); }

    const int                m_iLogLevel = CDebugLog::Instance().GetDebugInfoLevel();
    InputTestWorld           m_input;
    CLogCapture              m_log;
    std::vector<std::string> launched;
};
