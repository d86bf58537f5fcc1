/*
 * Tests the script-driven state machine. A machine element names a script and optional literal
 * parameters, which are assigned as globals before the script's CreateFSM builds a tree of stages
 * under the root. Each Tick asks the stages' conditions, exits and enters stages, and ticks the
 * active one; the test stages record all of this in a Lua journal string. Further tests cover the
 * literal checker, the component factory, and what broken scripts log or end. The fixture hands
 * each machine to a fresh owner entity, so deleting the owner ends the machine.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "engine/entity/CAIBoot.h"
#include "engine/script/CAIFSM.h"
#include "engine/script/ScriptLiterals.h"
#include "engine/xml/enXml.h"
#include "tests/engine/script/ScriptEntityFixture.h"

namespace {

// Stages whose conditions the test sets through the tables `enter` and
// `exit`; entries, exits and ticks (and, with `trace`, the conditions asked)
// go to `journal`.
const char* const kStagesScript = R"(
journal = ""
enter = {}
exit = {}
trace = false
function note(text) journal = journal .. text .. " " end
class 'Stage' (CAIFSMState)
function Stage:__init(name) CAIFSMState.__init(self) self.name = name end
function Stage:EnterCondition() if trace then note(self.name .. "?in") end return enter[self.name] == true end
function Stage:ExitCondition() if trace then note(self.name .. "?out") end return exit[self.name] == true end
function Stage:OnEnter() note("enter " .. self.name) end
function Stage:OnExit() note("exit " .. self.name) end
function Stage:Tick() note("tick " .. self.name) end
function CreateFSM(root)
  Root = root
  A = Stage('A') B = Stage('B') D = Stage('D')
  root:AddChild(A) root:AddChild(B) root:AddChild(D)
end
)";

// Builds an "AI" element of class CAIFSM with sScriptSource set to the script name. Each parameter
// becomes a child of Parameters holding its text in a Value attribute, and whenever the list is
// non-empty a child without a Value attribute is appended as well.
std::unique_ptr<enXml> MachineElement(const std::string& script,
                                      const std::vector<std::pair<std::string, std::string>>& parameters = {})
{
    auto element = std::make_unique<enXml>(hashstring("AI"));
    element->SetStringAttribute(hashstring("Name"), "CAIFSM");
    element->SetStringSubParameter(hashstring("sScriptSource"), script);
    if (!parameters.empty()) {
        enXml* list = element->AddChild(hashstring("Parameters"));
        for (const auto& parameter : parameters) {
            enXml* child = list->AddChild(hashstring(parameter.first));
            child->SetStringAttribute(hashstring("Value"), parameter.second);
        }
        list->AddChild(hashstring("NoValue"));
    }
    return element;
}

}  // namespace

class StateMachine : public ScriptEntityWorld
{
protected:
    // A machine running `text` as "Scripts\Machine.lua" on a new entity.
    CAIFSM& Build(const std::string& text, const std::vector<std::pair<std::string, std::string>>& parameters = {})
    {
        // The element names Machine.lua. The tests rely on the loader finding this .lub file under
        // Scripts for that name.
        WriteScript("Scripts/Machine.lub", text);
        m_owner = Make("Owner");
        m_machine = new CAIFSM(*MachineElement("Machine.lua", parameters));
        // The owner takes the machine, so deleting m_owner also frees m_machine.
        m_owner->AppendPrefixAI(m_machine);
        return *m_machine;
    }

    // Returns DoString's status, which the tests compare with SCRIPT_OK.
    int Run(const std::string& text) { return m_machine->GetScript().DoString(text); }
    std::string Lua(const char* name) { return Global(m_machine->GetScript(), name); }
    // The journal since the last call.
    std::string Journal()
    {
        // The journal is reset after reading, so each check sees only what happened since the
        // previous one.
        const std::string text = Lua("journal");
        Run("journal = ''");
        return text;
    }
    void Set(const std::string& table, const std::string& names, bool value)
    {
        // Each character is one stage name: Set("enter", "BD", true) runs enter.B = true and then
        // enter.D = true.
        for (const char name : names) {
            Run(table + "." + std::string(1, name) + " = " + (value ? "true" : "false"));
        }
    }

    CEntity* m_owner = nullptr;
    CAIFSM*  m_machine = nullptr;   // owned by m_owner
};

TEST_F(StateMachine, TheFirstTickTakesTheFurthestStageOfTheLeadingEnterableRun)
{
    const struct { const char* enterable; const char* journal; } cases[] = {
        {"ABD", "enter D tick D "},
        {"AB",  "enter B tick B "},
        {"BD",  ""},                  // A is not enterable: the root stays
        {"",    ""},
    };
    // "ABD" ends on D because the search runs as far as stages stay enterable. "BD" enters nothing
    // because the run must start at the first stage, A.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enterable);
        Build(kStagesScript);
        Set("enter", c.enterable, true);
        m_machine->Tick();
        EXPECT_EQ(Journal(), c.journal);
        // The root stays active exactly when nothing was entered, that is, when the journal is
        // empty.
        EXPECT_EQ(m_machine->GetRoot().GetActiveState() == &m_machine->GetRoot(), std::string(c.journal).empty());
        // Each case builds a new owner and machine, so the old owner is deleted here.
        delete m_owner;
    }
}

TEST_F(StateMachine, StagesMoveForwardWhenTheNextIsEnterableAndBackWhenTheActiveExits)
{
    Build(kStagesScript);
    Set("enter", "A", true);
    m_machine->Tick();
    EXPECT_EQ(Journal(), "enter A tick A ");

    // B becomes enterable: A's entry condition is not asked again.
    Set("enter", "BD", true);
    Run("trace = true");
    m_machine->Tick();
    // Moving forward asks A's exit, then each later stage's entry and exit in turn. Only A is
    // exited and only D, the furthest, is entered; B is passed over without being entered.
    EXPECT_EQ(Journal(), "A?out B?in B?out D?in D?out exit A enter D tick D ");
    Run("trace = false");

    // D wants out while B is enterable: back to B.
    Set("exit", "D", true);
    // The step back lands on B, the stage before D, even though A is still enterable.
    m_machine->Tick();
    EXPECT_EQ(Journal(), "exit D enter B tick B ");

    // B wants out, A is no longer enterable: back to the root, whose stages
    // are searched from the first again.
    Set("exit", "B", true);
    Set("enter", "A", false);
    // With A not enterable, the search from the first stage finds nothing, so only B's exit is
    // journalled and the root becomes active.
    m_machine->Tick();
    EXPECT_EQ(Journal(), "exit B ");
    EXPECT_EQ(m_machine->GetRoot().GetActiveState(), &m_machine->GetRoot());

    // Staying put ticks the active state only.
    m_machine->Tick();
    // The root itself notes nothing when it is the active state, so the journal stays empty.
    EXPECT_EQ(Journal(), "");
}

TEST_F(StateMachine, NestedStagesAreEnteredDownToTheDeepestEnterableOne)
{
    // This second CreateFSM is defined later in the same chunk, so it replaces the one in
    // kStagesScript.
    Build(std::string(kStagesScript) + R"(
function CreateFSM(root)
  A = Stage('A') B = Stage('B') E = Stage('E') F = Stage('F')
  root:AddChild(A) root:AddChild(B)
  B:AddChild(E) B:AddChild(F)
end)");
    Set("enter", "ABE", true);
    m_machine->Tick();
    // Entry goes down through B to its enterable child E. Only E's OnEnter runs, not A's or B's.
    EXPECT_EQ(Journal(), "enter E tick E ");
    // Only the states themselves are exited and entered, not their parents.
    Set("enter", "F", true);
    m_machine->Tick();
    EXPECT_EQ(Journal(), "exit E enter F tick F ");
    // The active state is the active child of the root's active child, B.
    EXPECT_EQ(m_machine->GetRoot().GetActiveChild()->GetActiveChild(), m_machine->GetRoot().GetActiveState());
}

TEST_F(StateMachine, ScriptsBuildAndReshapeTheTree)
{
    Build(std::string(kStagesScript) + R"(
function CreateFSM(root)
  Root = root
  A = Stage('A') B = Stage('B') D = Stage('D') X = Stage('X')
  root:AddChild(A) root:AddChild(D)
  root:InsertChild(B, A)          -- after A
  root:InsertChild(X, Stage('stranger'))  -- not a child: appended
  root:InsertChild(nil, A)        -- nothing
  order = ""
  local s = root:GetChild()
  while s do order = order .. s.name s = s:GetNext() end
  A:AddChild(Stage('a1')) A:AddChild(Stage('a2'))
  leaf, withTwo, all = D:GetNumOfNodes(), A:GetNumOfNodes(), root:GetNumOfNodes()
  B:AddChild(X)                   -- moves X under B
  rootChildren, xParent = root:GetNumOfChildren(), X:GetParent().name
  lastName = root:GetLastChild().name
end)");
    // InsertChild puts B after A. Inserting X after a stage that is not a child appends X, and
    // inserting nil changes nothing, which leaves the order ABDX.
    EXPECT_EQ(Lua("order"), "ABDX");
    // The node counts include the stage itself: 1 for leaf D, 3 for A with a1 and a2, and 7 for
    // the root with A, a1, a2, B, D and X.
    EXPECT_EQ(Lua("leaf") + Lua("withTwo") + Lua("all"), "137");
    // Adding X under B takes it from the root, leaving 3 children with D last.
    EXPECT_EQ(Lua("rootChildren") + Lua("xParent") + Lua("lastName"), "3BD");
    // A state cannot go below itself.
    EXPECT_EQ(Run("X:AddChild(B)"), SCRIPT_OK);
    EXPECT_EQ(Lua("xParent"), "B");
    EXPECT_TRUE(LogHas("a state cannot be added below itself"));
    // Adding the root under another stage is refused the same way, leaving the root without a
    // parent.
    EXPECT_EQ(Run("stray = Stage('stray') stray:AddChild(Root) rootFree = Root:GetParent() == nil"), SCRIPT_OK);
    EXPECT_EQ(Lua("rootFree"), "true");
    EXPECT_TRUE(LogHas("the root of a machine cannot be added as a child"));
}

TEST_F(StateMachine, ClearingUnlinksAndARemovalOnTheActivePathFallsBackToTheAncestor)
{
    Build(std::string(kStagesScript) + R"(
function CreateFSM(root)
  Root = root
  A = Stage('A') B = Stage('B') E = Stage('E')
  root:AddChild(A) root:AddChild(B) B:AddChild(E)
end)");
    Set("enter", "ABE", true);
    m_machine->Tick();
    EXPECT_EQ(Journal(), "enter E tick E ");

    // Removing E, the active state, leaves B active.
    ASSERT_EQ(Run("B:RemoveChild(E)"), SCRIPT_OK);
    // Once E is removed, the active state falls back to its parent B, which is the root's last
    // child.
    EXPECT_EQ(m_machine->GetRoot().GetActiveState(), m_machine->GetRoot().GetLastChild());
    Set("enter", "E", false);
    m_machine->Tick();
    EXPECT_EQ(Journal(), "tick B ");

    // Clearing the root unlinks every stage; the scripts still hold them
    // and may use them, and nothing is deleted twice when the state closes.
    ASSERT_EQ(Run("Root:Clear() count = Root:GetNumOfChildren() aParent = A:GetParent() Root:AddChild(E)"),
              SCRIPT_OK);
    // After Clear the root has no children, A has no parent, and the active state goes back to the
    // root. E can still be added again and entered afterwards.
    EXPECT_EQ(Lua("count") + Lua("aParent"), "0nil");
    EXPECT_EQ(m_machine->GetRoot().GetActiveState(), &m_machine->GetRoot());
    Set("enter", "E", true);
    m_machine->Tick();
    EXPECT_EQ(Journal(), "enter E tick E ");
    ASSERT_EQ(Run("collectgarbage() collectgarbage()"), SCRIPT_OK);
    delete m_owner;
}

TEST_F(StateMachine, ParametersAreAssignedBeforeCreateFSMAndOnlyLiteralsPass)
{
    // Speed and Name are plain literals. Call and Sneaky are not literals, Global is an identifier
    // rather than a literal, and "end" and "bad-name" are not usable names.
    Build("function CreateFSM(root) seen = Speed seenName = Name end",
          {{"Speed", "5"},
           {"Name", "'Gate \"north\"'"},
           {"Table", "{ 1, -2.5e3, 'x', [5] = true, key = { nil, false } ; }"},
           {"Call", "os.exit(1)"},
           {"Global", "Speed"},
           {"end", "1"},
           {"Sneaky", "1; Speed = 9"},
           {"bad-name", "1"}});
    // CreateFSM copied Speed and Name into globals, so the parameters were already set when it
    // ran.
    EXPECT_EQ(Lua("seen") + " " + Lua("seenName"), "5 Gate \"north\"");
    EXPECT_EQ(Run("tableOk = Table[1] == 1 and Table[5] == true and Table[3] == 'x' and Table.key[2] == false"), SCRIPT_OK);
    EXPECT_EQ(Lua("tableOk"), "true");
    // Refused parameters leave their globals nil. Sneaky's "Speed = 9" never ran either, since
    // seen was 5.
    EXPECT_EQ(Lua("Call") + Lua("Global") + Lua("Sneaky"), "nilnilnil");
    EXPECT_TRUE(LogHas("Error! Refused FSM parameter Call = os.exit(1) (Machine.lua): the value is no literal."));
    EXPECT_TRUE(LogHas("Error! Refused FSM parameter \"end\""));
    EXPECT_TRUE(LogHas("Error! Refused FSM parameter \"bad-name\""));
}

TEST(ScriptLiterals, OnlyNamesAndPlainValuesPass)
{
    // Keywords are not identifiers, and "- 3" with a space still passes as a negative number. A
    // comment, a call, a concatenation, parentheses, a non-literal table key or value, and two
    // values in a row are refused, as are "1e" and an unclosed string.
    const struct { const char* text; bool identifier; bool literal; } cases[] = {
        {"Speed", true, false},
        {"_x1", true, false},
        {"nil", false, true},
        {"true", false, true},
        {"while", false, false},
        {"1x", false, false},
        {"0x1F", false, true},
        {"-.5", false, true},
        {"- 3", false, true},
        {"--3", false, false},
        {"1e", false, false},
        {"'a\\'b'", false, true},
        {"\"open", false, false},
        {"[==[long ]] text]==]", false, true},
        {"{}", false, true},
        {"{a = {b = 'c'}, 'd'}", false, true},
        {"{f()}", false, false},
        {"{a = b}", false, false},
        {"{[x] = 1}", false, false},
        {"1 2", false, false},
        {"1 -- note", false, false},
        {"'x' .. 'y'", false, false},
        {"", false, false},
        {"((((1))))", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsLuaIdentifier(c.text), c.identifier);
        EXPECT_EQ(IsLuaLiteral(c.text), c.literal);
    }
    // A hundred nested braces are refused, though the shallow nesting in the cases above passes.
    EXPECT_FALSE(IsLuaLiteral(std::string(100, '{') + std::string(100, '}')));
}

TEST_F(StateMachine, StatesDriveTheOwnerEntityThroughTheirHandles)
{
    // Walk is always enterable and never exits, and moves the owner by the parameter Step on each
    // tick. Three manager updates move it to x = 3, where the third tick also hides it.
    Build(R"(
class 'Walk' (CAIFSMState)
function Walk:__init() CAIFSMState.__init(self) end
function Walk:EnterCondition() return true end
function Walk:ExitCondition() return false end
function Walk:Tick()
  local me = self:GetEntityController()
  me:ShiftByVector(Step, 0, 0)
  local x = me:GetPosition()
  if x >= 3 then me:SetVisible(false) end
end
function CreateFSM(root) root:AddChild(Walk()) end)",
          {{"Step", "1"}});
    for (int tick = 0; tick < 3; ++tick) {
        Manager().Update();
    }
    // The entry checked is the x value of the owner matrix's translation row, expected to be 3.
    EXPECT_FLOAT_EQ(m_owner->GetMatrix().m[3][0], 3.0f);
    EXPECT_FALSE(m_owner->IsVisible());
    // No box was shown, so no script call failed along the way.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(StateMachine, TheFactoryMakesTheMachineByItsClassName)
{
    WriteScript("Scripts/Machine.lub", "function CreateFSM(root) made = true end");
    // The registrar lets CAIBoot build CAIFSM by the class name in the element's Name attribute.
    CAIBoot::AddRegistrar(&RegisterStateMachineComponentClasses);
    CAIBoot::Instance().Clear();
    std::unique_ptr<C_AI> component(CAIBoot::CreateAI(MachineElement("Machine.lua").get(), nullptr));
    ASSERT_NE(dynamic_cast<CAIFSM*>(component.get()), nullptr);
    EXPECT_EQ(Global(static_cast<CAIFSM*>(component.get())->GetScript(), "made"), "true");
    // A machine restored from a saved game has nothing to restore.
    CEntity* owner = Make("Owner");
    enXml saved(hashstring("AI"));
    saved.SetStringAttribute(hashstring("Name"), "CAIFSM");
    // Loading a saved CAIFSM returns nullptr, so nothing is restored from a save.
    EXPECT_EQ(CAIBoot::LoadAI(&saved, owner), nullptr);
}

TEST_F(StateMachine, AMissingOrBrokenScriptLeavesAnEmptyMachine)
{
    // No script name: silently nothing.
    {
        m_log.Clear();   // the world's set-up logs its missing entity index
        enXml element(hashstring("AI"));
        // With no sScriptSource, construction logs nothing, and the Tick after it must run without
        // a script.
        CAIFSM machine(element);
        EXPECT_TRUE(m_log.Lines().empty());
        machine.Tick();
    }
    // Every failing case must log its own line plus exactly one "Failed to create FSM instance"
    // line and show an ERROR box, and must leave the root as the machine's only node.
    const struct { const char* name; const char* text; const char* logLine; } cases[] = {
        {"missing file", nullptr, "Error: Failed to find LUA script file"},
        // An empty file is no script: it does not run, so its missing entry
        // point cannot end the program.
        {"empty file", "", "Error: Failed to find LUA script file"},
        {"syntax error", "function CreateFSM(root", "Lua script syntax error: "},
        {"run-time error", "error('no stages today')", "no stages today"},
        {"bytecode", "\x1bLua\x52", "Error! Refused precompiled Lua chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        m_boxes.clear();
        // The script left by the previous case is removed, so each case starts with no file unless
        // it writes one.
        std::remove((m_folder.Path() + "/Scripts/Broken.lub").c_str());
        if (c.text) {
            WriteScript("Scripts/Broken.lub", c.text);
        }
        CEntity* owner = Make("Owner");
        auto* machine = new CAIFSM(*MachineElement("Broken.lua"));
        owner->AppendPrefixAI(machine);
        EXPECT_TRUE(LogHas(c.logLine));
        EXPECT_EQ(m_log.Count("Error! Failed to create FSM instance ("), 1);
        EXPECT_TRUE(LogHas("Broken.lua)"));
        EXPECT_TRUE(HasBox("Error! Failed to create FSM instance ("));
        // An update over the empty machine must still run.
        Manager().Update();
        EXPECT_EQ(machine->GetRoot().GetNumOfNodes(), 1);
        delete owner;
    }
    // Names that leave the scripts folder are refused.
    m_log.Clear();
    // A name containing ".." is refused and logged.
    CAIFSM outside(*MachineElement("..\\Options.xml"));
    EXPECT_TRUE(LogHas("Refused script name"));
}

using StateMachineDeathTest = StateMachine;

TEST_F(StateMachineDeathTest, ErrorsInCallsFromTheMachineEndTheProgramAfterTheBox)
{
    const struct { const char* name; const char* script; const char* pattern; } cases[] = {
        {"no CreateFSM", "x = 1",
         "Lua script has caused an error: .*\n.*Terminating program abnormally.*\n\\[box ERROR\\] Lua script has "
         "caused an error:\n"},
        {"an error in CreateFSM", "function CreateFSM(root) error('no root for me') end",
         "\\[box ERROR\\] Lua script has caused an error:\n.*no root for me"},
        {"a condition without a boolean",
         "class 'S' (CAIFSMState) function S:__init() CAIFSMState.__init(self) end\n"
         "function S:EnterCondition() return nil end\n"
         "function CreateFSM(root) root:AddChild(S()) end\n"
         "function Tick() end",
         "could not be converted. Value: \\(null\\). Type Name: bool"},
        {"an error in a state's tick",
         "class 'S' (CAIFSMState) function S:__init() CAIFSMState.__init(self) end\n"
         "function S:EnterCondition() return true end function S:ExitCondition() return false end\n"
         "function S:Tick() error('tick failed') end\n"
         "function CreateFSM(root) root:AddChild(S()) end",
         "\\[box ERROR\\] Lua script has caused an error:\n.*tick failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteScript("Scripts/Machine.lub", c.script);
        // Each case runs in a child process that writes the log and the boxes to stderr, so the
        // pattern can match both. Every case must exit with code 1; the first pattern expects the
        // error line, then the termination line, then the box.
        EXPECT_EXIT(
            {
                CStderrLog log;
                ScriptBoxesToStderr();
                CAIFSM machine(*MachineElement("Machine.lua"));
                machine.Tick();
            },
            ::testing::ExitedWithCode(1), c.pattern);
    }
}
