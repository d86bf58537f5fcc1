#pragma once
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/broker/CBroker.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaHitManager.h"
#include "tests/engine/entity/PointedHitManager.h"
#include "engine/sound/CMusicManager.h"
#include "tests/engine/frontend/FrontendTestWorld.h"

// The frontend world with a pointed hit manager and a music manager without
// sound events: every sound a control asks for by name leaves the music
// manager's "failed to find" line, which is how the tests hear it.
class ControlsWorld : public FrontendWorld
{
protected:
    ControlsWorld()
    {
        enHitManager::DestroyInstance();
        enHitManager::SetFactory([]() -> std::unique_ptr<enHitManager> {
            return std::unique_ptr<enHitManager>(new CPointedHitManager());
        });
        CMusicManager::Instance();
        CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "");
        m_log.Clear();
    }
    ~ControlsWorld() override
    {
        enHitManager::DestroyInstance();
        enHitManager::SetFactory(nullptr);
        CMusicManager::DestroyInstance();
    }

    static void Point(CEntity* entity)
    {
        static_cast<CPointedHitManager&>(enHitManager::Instance()).Point(entity);
    }

    // How often the sound event was asked for since the last Clear.
    int Played(const std::string& event) const
    {
        return m_log.Count("CMusicManager::PlaySoundByName: Failed to find event by name \"" + event + "\"");
    }

    // One frame: the devices poll, the message board turns, then the
    // components tick in the order given.
    void Step(std::initializer_list<C_AI*> components)
    {
        m_input.Devices().Poll();
        CMessagesBroker::Instance().Update();
        for (C_AI* component : components) {
            component->Tick();
        }
        m_input.Keyboard().ClearTypedText();
    }

    // The arguments of the current messages with this number.
    static std::vector<std::string> Current(int32_t id, int32_t addressee = -2)
    {
        std::vector<std::string> found;
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            if (message.iID == id && (addressee == -2 || message.iAddressee == addressee)) {
                found.push_back(message.sArgument);
            }
        }
        return found;
    }

    // Every message posted so far, in order: drains the board.
    static std::vector<tMessage> Posted()
    {
        std::vector<tMessage> all;
        CMessagesBroker& board = CMessagesBroker::Instance();
        while (board.GetPendingCount() > 0) {
            board.Update();
            for (const tMessage& message : board.GetCurrentMessages()) {
                all.push_back(message);
            }
        }
        board.Update();
        return all;
    }

    static std::string Cursor()
    {
        std::string cursor;
        CBroker::Instance().GetStringSubParameter("Mouse\\sCursor", cursor);
        return cursor;
    }

    // A child look of `parent` (a text label, named).
    static CEntity* AddChild(CEntity* parent, const std::string& name)
    {
        CEntity* child = new CEntity();
        child->SetName(name);
        child->SetTextLabel(true);
        parent->AddChild(child);
        return child;
    }
};

// A control entity whose children are its looks, and which of them show.
class ControlsWithLooks : public ControlsWorld
{
protected:
    using Names = std::vector<std::string>;

    // A fresh entity with one child per look, in order.
    CEntity* MakeLookedEntity(const std::string& name, const Names& looks)
    {
        m_entity = MakeEntity(name);
        m_looks.clear();
        for (const std::string& look : looks) {
            m_looks.push_back(AddChild(m_entity, look));
        }
        return m_entity;
    }
    // The names of the looks shown.
    Names Shown() const
    {
        Names shown;
        for (const CEntity* look : m_looks) {
            if (look->IsVisible()) {
                shown.push_back(look->GetName());
            }
        }
        return shown;
    }

    CEntity*              m_entity = nullptr;
    std::vector<CEntity*> m_looks;
};
