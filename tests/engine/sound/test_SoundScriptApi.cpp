/*
 * Tests the sound functions a script reaches through RegisterSoundScriptApi by running a short Lua
 * chunk against one event and its sample. SetUp routes script message boxes into m_boxes so a
 * failing chunk's error text is printed with the assertion, and TearDown removes that handler
 * before the base teardown.
 */
#include "tests/engine/sound/SoundTestWorld.h"

#include "engine/script/CScriptable.h"
#include "engine/script/ScriptErrors.h"
#include "engine/sound/SoundScriptApi.h"

namespace {

class SoundScriptApi : public SoundTestWorld
{
protected:
    void SetUp() override
    {
        SoundTestWorld::SetUp();
        SetScriptBoxHandler([this](const std::string&, const std::string& text) { m_boxes.push_back(text); });
    }
    void TearDown() override
    {
        SetScriptBoxHandler(nullptr);
        SoundTestWorld::TearDown();
    }
    std::vector<std::string> m_boxes;
};

TEST_F(SoundScriptApi, ScriptsPlayEventsAndSamples)
{
    WriteTone("Sound/click.wav", 0.5);
    UseEvents({Event("click", "click.wav")});
    CScriptable script;
    RegisterSoundScriptApi(script.GetLuaState());
    ASSERT_EQ(script.DoString("local manager = GetMusicManager()\n"
                              "manager:PlaySoundByName('click')\n"
                              "local sample = manager:GetSoundByName('click.wav')\n"
                              "sample:Play()\n"
                              "assert(manager:GetSoundByName('') == nil)\n"
                              "sample:Stop()\n"),
              SCRIPT_OK)
        << (m_boxes.empty() ? "" : m_boxes.back());
    // The count is checked before any tick, while the sample stop has not yet reached the event's
    // list.
    EXPECT_EQ(Manager().FindEvent("click")->GetPlaybackCount(), 1u);
    Tick();
    // The script's sample:Stop() stopped every voice of the sample.
    EXPECT_EQ(Manager().FindEvent("click")->GetPlaybackCount(), 0u);
}

}  // namespace
