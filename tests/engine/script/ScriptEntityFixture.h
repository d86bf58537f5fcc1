#pragma once
#include <cstdio>
#include <string>

#include <lua.hpp>

#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "tests/support/CLogCapture.h"
#include "engine/script/CScriptable.h"
#include "tests/engine/entity/EntityTestWorld.h"
#include "tests/engine/script/ScriptFixture.h"
#include "tests/engine/script/ScriptTestUtil.h"

// Scripts over a fresh entity world: the test entity manager creates
// entities by name from its table; scripts are written under a program
// folder of the test's own; boxes and log lines are captured.
class ScriptEntityWorld : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        SetUpEntityWorld();
        CDebugLog::Instance().SetDebugInfoLevel(5);
    }
    void TearDown() override
    {
        TearDownEntityWorld();
        CDebugLog::Instance().SetDebugInfoLevel(1);
        ScriptFixture::TearDown();
    }

    CTestEntityManager& Manager() { return TestManager(); }

    CEntity* Make(const std::string& name, CEntity* parent = nullptr)
    {
        CEntity* e = new CEntity();
        e->SetName(name);
        if (parent) {
            parent->AddChild(e);
        }
        return e;
    }

    // Names the manager can create: each makes an entity called so.
    void Creatable(const std::string& name)
    {
        Manager().makers[name] = [name] {
            CEntity* e = new CEntity();
            e->SetName(name);
            return e;
        };
    }

    bool LogHas(const std::string& text) const { return m_log.Contains(text); }
};


inline void ScriptBoxesToStderr()
{
    SetScriptBoxHandler([](const std::string& caption, const std::string& text) {
        std::fprintf(stderr, "[box %s] %s\n", caption.c_str(), text.c_str());
    });
}
