/*
 * Checks the script binding of the process-wide CBroker: typed Get and Set calls on backslash
 * paths, found flags and defaults for missing values, and number clamping. Calls with wrong
 * argument types must become script errors. Each test runs a script through a CScriptable while
 * the broker's registration hook is installed. The fixture empties the broker before and after
 * each test, so state never carries over between tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/broker/CBroker.h"
#include "engine/script/CScriptable.h"
#include "engine/script/ScriptApiHooks.h"
#include "tests/engine/script/ScriptFixture.h"
#include "tests/engine/script/ScriptTestUtil.h"

namespace {

// A state with the broker's hook installed, over the process's broker, which
// starts and ends each test empty.
class BrokerScriptTest : public ScriptFixture
{
protected:
    // The previous Broker hook is saved so that TearDown can put it back for other suites.
    void SetUp() override
    {
        ScriptFixture::SetUp();
        m_previousHook = ScriptApiHooks().Broker;
        ScriptApiHooks().Broker = &CBroker::RegisterScriptFunctions;
        CBroker::Instance().DeleteChildren();
        m_script = std::make_unique<CScriptable>();
    }
    // Teardown runs in reverse order: the script first, then the broker is emptied, then the saved
    // hook is restored.
    void TearDown() override
    {
        m_script.reset();
        CBroker::Instance().DeleteChildren();
        ScriptApiHooks().Broker = m_previousHook;
        ScriptFixture::TearDown();
    }

    // Runs the text and gives the global `result` as tostring shows it.
    std::string Run(const std::string& text)
    {
        // A failing script is reported with its text, and the global is still read.
        EXPECT_EQ(m_script->DoString(text), SCRIPT_OK) << text;
        return Global(*m_script, "result");
    }

    std::unique_ptr<CScriptable> m_script;
    tScriptApiRegistration       m_previousHook = nullptr;
};

TEST_F(BrokerScriptTest, ScriptsReadAndWriteTheProcessBroker)
{
    EXPECT_EQ(Run("b = GetBroker(); result = b:SetIntSubParameter('Game\\\\Magic\\\\iActiveMagic', 5)"), "true");
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\Magic\\iActiveMagic", 0), 5);
    // A forward-slash path finds the same value, and the script gets both the found flag and the
    // value.
    EXPECT_EQ(Run("local found, v = b:GetIntSubParameter('Game/Magic/iActiveMagic', 7); result = tostring(found) .. ' ' .. v"),
              "true 5");
    // GetBroker returns an equal object on each call.
    EXPECT_EQ(Run("result = GetBroker() == GetBroker()"), "true");

    CBroker::Instance().SetStringSubParameter("Profile\\sName", "Ana");
    EXPECT_EQ(Run("local f, s = b:GetStringSubParameter('Profile\\\\sName', 'none'); result = tostring(f) .. ' ' .. s"),
              "true Ana");
    EXPECT_EQ(Run("result = b:SetStringSubParameter('Profile\\\\sTitle', 'Sir')"), "true");
    std::string title;
    EXPECT_TRUE(CBroker::Instance().GetStringSubParameter("Profile\\sTitle", title));
    EXPECT_EQ(title, "Sir");

    // 0.25 is exact in float, so all three reads print it unchanged.
    EXPECT_EQ(Run("b:SetFloatSubParameter('Game\\\\fEnergy', 0.25); local f, v = b:GetFloatSubParameter('Game\\\\fEnergy', 1);"
                  "result = tostring(f) .. ' ' .. v .. ' ' .. b:GetFloatSubParameterRet('Game\\\\fEnergy', 1)"),
              "true 0.25 0.25");
    EXPECT_EQ(Run("b:SetBoolSubParameter('View\\\\bShown', false); local f, v = b:GetBoolSubParameter('View\\\\bShown', true);"
                  "result = tostring(f) .. ' ' .. tostring(v) .. ' ' .. tostring(b:GetBoolSubParameterRet('View\\\\bShown', true))"),
              "true false false");
}

TEST_F(BrokerScriptTest, MissingValuesGiveBackWhatTheScriptPassed)
{
    // A missing entry returns false together with the default the script passed.
    EXPECT_EQ(Run("b = GetBroker(); local f, v = b:GetIntSubParameter('Game\\\\iNone', 7); result = tostring(f) .. ' ' .. v"),
              "false 7");
    EXPECT_EQ(Run("result = b:GetIntSubParameterRet('Game\\\\iNone', 7)"), "7");
    EXPECT_EQ(Run("local f, v = b:GetStringSubParameter('Game\\\\sNone', 'given'); result = tostring(f) .. ' ' .. v"),
              "false given");
    EXPECT_EQ(Run("local f, v = b:GetFloatSubParameter('Game\\\\fNone', 1.5); result = tostring(f) .. ' ' .. v"),
              "false 1.5");
    EXPECT_EQ(Run("result = b:GetBoolSubParameterRet('Game\\\\bNone', true)"), "true");
    // A path that ends in a separator is refused, and none of these calls leaves a child in the
    // broker.
    EXPECT_EQ(Run("result = b:SetIntSubParameter('Game\\\\', 1)"), "false");
    EXPECT_EQ(CBroker::Instance().GetChildCount(), 0);
}

TEST_F(BrokerScriptTest, IntegersAreTruncatedAndClampedWhateverTheNumber)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Numbers are truncated toward zero and clamped to the int32 range, and NaN becomes 0. For
    // example, 2147483648 stores kMax, and -1/0 stores kMin.
    const struct
    {
        const char* number;
        int32_t     stored;
    } cases[] = {
        {"2.9", 2},       {"-2.9", -2},     {"0/0", 0},          {"1/0", kMax},     {"-1/0", kMin},
        {"1e300", kMax},  {"-1e300", kMin}, {"2147483648", kMax}, {"-2147483649", kMin},
    };
    Run("b = GetBroker()");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Run(std::string("result = b:SetIntSubParameter('Game\\\\iValue', ") + c.number + ")"), "true");
        EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\iValue", 1), c.stored);
        // Defaults passed to the Ret getter go through the same conversion.
        EXPECT_EQ(Run(std::string("result = b:GetIntSubParameterRet('Game\\\\iNone', ") + c.number + ")"),
                  std::to_string(c.stored));
    }
    // Floats beyond the float range become infinities, not undefined values.
    EXPECT_EQ(Run("b:SetFloatSubParameter('Game\\\\fBig', 1e300); result = b:GetFloatSubParameterRet('Game\\\\fBig', 0) == math.huge"),
              "true");
}

TEST_F(BrokerScriptTest, ArgumentsOfTheWrongTypeAreAScriptError)
{
    // Each call has a non-string path, a non-number value, a missing default, or a non-broker self
    // from '.' or a table. Each must fail as a run error, not be coerced.
    const char* const calls[] = {
        "GetBroker():SetIntSubParameter('Game\\\\iX', 'five')",
        "GetBroker():SetIntSubParameter(5, 5)",
        "GetBroker().SetIntSubParameter('Game\\\\iX', 5)",   // '.' for ':'
        "GetBroker():GetIntSubParameter('Game\\\\iX')",
        "GetBroker():SetBoolSubParameter('Game\\\\bX', 1)",
        "CBroker.GetBoolSubParameterRet({}, 'Game\\\\bX', true)",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        m_log.Clear();
        EXPECT_EQ(m_script->DoString(call), SCRIPT_ERROR_RUN);
        EXPECT_TRUE(m_log.Contains("No matching overload found"));
    }
    // None of the failed calls stored anything.
    EXPECT_EQ(CBroker::Instance().GetChildCount(), 0);
}

}  // namespace
