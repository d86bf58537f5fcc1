#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/entity/CEntity.h"
#include "engine/entity/C_AI.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "tests/support/CLogCapture.h"

class CModel;
class CTexture;

// Gives the model a custom mesh of one triangle textured with a 1x1 dynamic
// texture of the renderer's device (CRenderServices), so it draws once a
// frame. The caller keeps the texture while the model draws.
std::shared_ptr<CTexture> GiveTexturedTriangle(CModel& model);

// The entity manager of the tests: names create entities from a table the
// test fills, in place of the entity index.
class CTestEntityManager : public gaEntityManager
{
public:
    using tMaker = std::function<CEntity*()>;
    std::map<std::string, tMaker> makers;

    CEntity* CreateEntityByName(const hashstring_entityname& name) override;
    using gaEntityManager::CreateEntityByName;
};

// A component that writes "<tag>" into a shared journal when it ticks and
// may run an action then.
class CRecordingAI : public C_AI
{
public:
    CRecordingAI(std::vector<std::string>& journal, std::string tag, std::function<void(CRecordingAI&)> action = {})
        : m_journal(journal), m_sTag(std::move(tag)), m_action(std::move(action)) {}
    void Tick() override
    {
        m_journal.push_back(m_sTag);
        if (m_action) {
            m_action(*this);
        }
    }
    void Reset() override { m_journal.push_back(m_sTag + ".reset"); }

private:
    std::vector<std::string>&          m_journal;
    std::string                        m_sTag;
    std::function<void(CRecordingAI&)> m_action;
};

// A fresh entity manager (the test one), hit manager, mouse, options and
// pause flag; and their end. Shared by the fixtures below.
void SetUpEntityWorld();
void TearDownEntityWorld();
CTestEntityManager& TestManager();
// The broker's "Mouse" element, as the input layer fills it.
void SetBrokerMouse(float x, float y, bool visible);
void RemoveBrokerMouse();

// Each test gets a fresh entity manager (the test one), hit manager, mouse
// and pause flag, and captures the log.
class EntityWorld : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    CTestEntityManager& Manager();
    // A new named entity; with a parent it becomes its last child.
    CEntity* Make(const std::string& name, CEntity* parent = nullptr);
    // A box from two corners.
    static CBox Box(float x0, float y0, float z0, float x1, float y1, float z1);
    // The broker's "Mouse" element, as the input layer fills it.
    void SetMouse(float x, float y, bool visible = true);
    void RemoveMouse();

    CLogCapture m_log;
};
