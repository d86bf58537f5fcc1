/*
 * Checks the Lua bindings of the frontend manager: a script fetches the manager, activates a
 * dialog, sees an unknown switch target refused and starts a switch, which ten frames then
 * complete. The fixture routes script message boxes into m_boxes, so a failing script's text is
 * printed with the failed assertion.
 */
#include "tests/engine/frontend/FrontendTestWorld.h"

#include "engine/frontend/FrontendScriptApi.h"
#include "engine/script/CScriptable.h"
#include "engine/script/ScriptErrors.h"

class FrontendScriptApi : public FrontendWorld
{
protected:
    FrontendScriptApi()
    {
        SetScriptBoxHandler([this](const std::string&, const std::string& text) { m_boxes.push_back(text); });
    }
    // Clears the handler, whose lambda captures this, before the fixture goes away.
    ~FrontendScriptApi() override { SetScriptBoxHandler(nullptr); }
    std::vector<std::string> m_boxes;
};

TEST_F(FrontendScriptApi, ScriptsSwitchAndActivateDialogs)
{
    MakeDialog("Menu");
    CTestDialog* options = MakeDialog("Options");
    CScriptable script;
    RegisterFrontendScriptApi(script.GetLuaState());
    ASSERT_EQ(script.DoString("local manager = GetFrontendManager()\n"
                              "assert(manager:ActivateDialog('Menu') == true)\n"
                              "assert(manager:SwitchDialog('Nowhere') == false)\n"
                              "assert(manager:SwitchDialog('Options') == true)\n"),
              SCRIPT_OK)
        << (m_boxes.empty() ? "" : m_boxes.back());
    EXPECT_EQ(Manager().GetSwitchTarget(), hashstring("Options"));
    for (int tick = 0; tick < 10; ++tick) {
        Frame();
    }
    EXPECT_TRUE(options->IsActive());
}
