/*
 * Runs an AI state machine as a tree of states whose behaviour comes from a Lua script. Each state
 * keeps a parent, a doubly linked child list and an active child; the chain of active children
 * from the root is the active path, and the root also records the active state. CAIFSM loads the
 * script, sets literal parameters as Lua globals and lets the script's CreateFSM build the tree.
 * Each Tick it picks a state from the conditions, switches the path with OnExit and OnEnter, then
 * ticks the active state.
 */
#include "engine/script/CAIFSM.h"

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/object.hpp>
#include <luabind/wrapper_base.hpp>

#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/LuaCall.h"
#include "engine/script/ScriptApiHooks.h"
#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptLiterals.h"
#include "engine/xml/enXml.h"

// ---- the state tree ----

CAIFSMState::~CAIFSMState()
{
    // States die in any order when their Lua state closes: whoever goes
    // first leaves its neighbours without a reference to it.
    if (m_parent) {
        m_parent->Unlink(this);
    }
    while (m_firstChild) {
        Unlink(m_firstChild);
    }
}

// InsertChild calls this, so a grafted branch takes the new parent's controller all the way down.
void CAIFSMState::SetSubtreeController(const CEntityController& controller)
{
    m_controller = controller;
    for (CAIFSMState* child = m_firstChild; child; child = child->m_next) {
        child->SetSubtreeController(controller);
    }
}

int CAIFSMState::GetNumOfChildren() const
{
    int count = 0;
    for (const CAIFSMState* child = m_firstChild; child; child = child->m_next) {
        ++count;
    }
    return count;
}

// Counts this state and every descendant: a root with two children, one of which has a child,
// gives 4.
int CAIFSMState::GetNumOfNodes() const
{
    int count = 1;
    for (const CAIFSMState* child = m_firstChild; child; child = child->m_next) {
        count += child->GetNumOfNodes();
    }
    return count;
}

CAIFSMState* CAIFSMState::GetTop()
{
    CAIFSMState* top = this;
    while (top->m_parent) {
        top = top->m_parent;
    }
    return top;
}

void CAIFSMState::InsertChild(CAIFSMState* state, CAIFSMState* sibling)
{
    if (!state) {
        return;
    }
    if (state->IsRoot()) {
        CDebugLog::Instance().LogLevel(1, "Error! CAIFSMState: the root of a machine cannot be added as a child.");
        return;
    }
    // A state cannot become its own descendant: the tree would turn into a
    // loop that every walk follows for ever.
    for (const CAIFSMState* ancestor = this; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == state) {
            CDebugLog::Instance().LogLevel(1, "Error! CAIFSMState: a state cannot be added below itself.");
            return;
        }
    }
    // The old parent's RemoveChild runs before linking, so if the state was on that tree's active
    // path, that tree's top is told. Reinserting under the same parent simply moves the state.
    state->SetSubtreeController(m_controller);
    if (state->m_parent) {
        state->m_parent->RemoveChild(state);
    }
    // This runs on every insertion; the script wrapper pins itself only on the first.
    state->OnLinked();
    state->m_parent = this;
    state->m_next = nullptr;
    state->m_prev = nullptr;
    if (!m_firstChild) {
        m_firstChild = state;
        m_lastChild = state;
        return;
    }
    // The state goes after sibling when sibling is another child of this, else at the end. With
    // children A, B, C, inserting D after A gives A, D, B, C.
    CAIFSMState* after = (sibling && sibling->m_parent == this && sibling != state) ? sibling : m_lastChild;
    state->m_prev = after;
    state->m_next = after->m_next;
    if (after->m_next) {
        after->m_next->m_prev = state;
    } else {
        m_lastChild = state;
    }
    after->m_next = state;
}

void CAIFSMState::RemoveChild(CAIFSMState* state)
{
    if (!state || state->m_parent != this) {
        return;
    }
    const bool onActivePath = m_activeChild == state;
    Unlink(state);
    if (onActivePath) {
        // The machine's active state went with the removed branch: the
        // active path now ends here.
        GetTop()->OnActivePathCut(this);
    }
}

void CAIFSMState::Unlink(CAIFSMState* state)
{
    if (state->m_prev) {
        state->m_prev->m_next = state->m_next;
    } else {
        m_firstChild = state->m_next;
    }
    if (state->m_next) {
        state->m_next->m_prev = state->m_prev;
    } else {
        m_lastChild = state->m_prev;
    }
    if (m_activeChild == state) {
        m_activeChild = nullptr;
    }
    state->m_parent = nullptr;
    state->m_next = nullptr;
    state->m_prev = nullptr;
    // The removed branch is no longer on any active path.
    for (CAIFSMState* s = state; s; ) {
        CAIFSMState* const next = s->m_activeChild;
        s->m_activeChild = nullptr;
        s = next;
    }
}

void CAIFSMState::Clear()
{
    if (m_parent) {
        m_parent->RemoveChild(this);
    }
    // Children leave through RemoveChild, so a cut active path is reported to the top of the tree.
    while (m_firstChild) {
        RemoveChild(m_firstChild);
    }
}

CAIFSMState_Root::~CAIFSMState_Root()
{
    // The root points its active state at itself before the base destructor unlinks its children,
    // so it does not name a state that may already be gone.
    m_activeState = this;
}

void CAIFSMState_Root::OnActivePathCut(CAIFSMState* ancestor)
{
    // RemoveChild calls this on the tree's top when the active child of ancestor is removed; the
    // active state falls back to that ancestor.
    m_activeState = ancestor;
}

// ---- states made by scripts ----

namespace {

// The object behind every state a script makes. Once linked into a tree it
// keeps its script object referenced, so the state lives until the Lua state
// closes however the script drops it.
class CAIFSMState_Wrapper : public CAIFSMState, public luabind::wrap_base
{
public:
    ~CAIFSMState_Wrapper() override
    {
        if (m_pState && m_iSelfRef != LUA_NOREF) {
            luaL_unref(m_pState, LUA_REGISTRYINDEX, m_iSelfRef);
        }
    }

    bool EnterCondition() override
    {
        return CallIntoLua<bool>([&] { return call<bool>("EnterCondition"); });
    }
    void OnEnter() override { CallVoid("OnEnter"); }
    void Tick() override { CallVoid("Tick"); }
    bool ExitCondition() override
    {
        return CallIntoLua<bool>([&] { return call<bool>("ExitCondition"); });
    }
    void OnExit() override { CallVoid("OnExit"); }

    void OnLinked() override
    {
        if (m_iSelfRef != LUA_NOREF) {
            return;
        }
        // self.get pushes the script object onto the Lua stack, and luaL_ref pops it into a
        // registry slot. With no Lua state nothing is pinned, and a later link tries again.
        const luabind::wrapped_self_t& self = luabind::detail::wrap_access::ref(*this);
        m_pState = self.state();
        if (!m_pState) {
            return;
        }
        self.get(m_pState);
        m_iSelfRef = luaL_ref(m_pState, LUA_REGISTRYINDEX);
    }

    // The defaults a script class without its own method gets.
    static bool DefaultEnterCondition(CAIFSMState* s) { return s->CAIFSMState::EnterCondition(); }
    // Like the one above, each default calls the base CAIFSMState version explicitly, so a script
    // class without an override does not re-enter the wrapper's forwarding method.
    static void DefaultOnEnter(CAIFSMState* s) { s->CAIFSMState::OnEnter(); }
    static void DefaultTick(CAIFSMState* s) { s->CAIFSMState::Tick(); }
    static bool DefaultExitCondition(CAIFSMState* s) { return s->CAIFSMState::ExitCondition(); }
    static void DefaultOnExit(CAIFSMState* s) { s->CAIFSMState::OnExit(); }

private:
    // luabind's void call runs in a destructor that may not throw; a result
    // taken as an object runs in a conversion that may.
    void CallVoid(const char* name)
    {
        CallIntoLua([&] { const luabind::object ignored = call<luabind::object>(name); (void)ignored; });
    }

    lua_State* m_pState = nullptr;
    int        m_iSelfRef = LUA_NOREF;
};

const hashstring& ScriptSourceKey()
{
    static const hashstring s_key("sScriptSource");
    return s_key;
}

const hashstring& ParametersKey()
{
    static const hashstring s_key("Parameters");
    return s_key;
}

const hashstring& ValueKey()
{
    static const hashstring s_key("Value");
    return s_key;
}

// Enterable: wants in and does not want out at once.
bool IsEnterable(CAIFSMState* state)
{
    return state->EnterCondition() && !state->ExitCondition();
}

bool IsBelow(const CAIFSMState* state, const CAIFSMState* root)
{
    // The walk starts at state itself, so a state counts as below itself; a null state gives
    // false.
    for (const CAIFSMState* s = state; s; s = s->GetParent()) {
        if (s == root) {
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- the component ----

CAIFSM::CAIFSM(CEntity& owner)
    : C_AI(&owner)
{
}

CAIFSM::CAIFSM(const enXml& element)
{
    element.GetStringSubParameter(ScriptSourceKey(), m_sScriptSource);
    CreateStateMachine(element.FindChild(ParametersKey()));
}

CAIFSM::~CAIFSM()
{
    // The root goes first (it unlinks its children), then the Lua state
    // with every state the script made.
    m_root.Clear();
}

void CAIFSM::RegisterScriptAPI(lua_State* state)
{
    CEntityController::RegisterScriptAPI(state);
    const tScriptApiHooks& hooks = ScriptApiHooks();
    if (hooks.Music) {
        hooks.Music(state);
    }
    if (hooks.Frontend) {
        hooks.Frontend(state);
    }
    using namespace luabind;
    using W = CAIFSMState_Wrapper;
    using S = CAIFSMState;
    // The wrapper is the held type, so a Lua class derived from CAIFSMState can override the five
    // callbacks; the second function in each def is used when it does not. The cast picks the
    // non-const GetEntityController.
    module(state)[
        class_<S, W>("CAIFSMState")
            .def(constructor<>())
            .def("EnterCondition", &S::EnterCondition, &W::DefaultEnterCondition)
            .def("OnEnter", &S::OnEnter, &W::DefaultOnEnter)
            .def("Tick", &S::Tick, &W::DefaultTick)
            .def("ExitCondition", &S::ExitCondition, &W::DefaultExitCondition)
            .def("OnExit", &S::OnExit, &W::DefaultOnExit)
            .def("GetEntityController", static_cast<CEntityController& (S::*)()>(&S::GetEntityController))
            .def("Clear", &S::Clear)
            .def("GetChild", &S::GetChild)
            .def("GetLastChild", &S::GetLastChild)
            .def("GetNext", &S::GetNext)
            .def("GetParent", &S::GetParent)
            .def("GetNumOfChildren", &S::GetNumOfChildren)
            .def("GetNumOfNodes", &S::GetNumOfNodes)
            .def("InsertChild", &S::InsertChild)
            .def("AddChild", &S::AddChild)
            .def("RemoveChild", &S::RemoveChild),
        class_<CEntity>("CEntity")
    ];
}

bool CAIFSM::CreateStateMachine(const enXml* parameters)
{
    if (m_sScriptSource.empty() || !m_script.GetLuaState()) {
        return false;
    }
    lua_State* const state = m_script.GetLuaState();
    RegisterScriptAPI(state);

    // A load failure is logged with the absolute path and shown in an error box; parameters are
    // set and CreateFSM is called only after the file has run.
    const std::string dataPath = "Scripts\\" + m_sScriptSource;
    if (m_script.DoFile(dataPath) != SCRIPT_OK) {
        const std::string path = MakeAbsolutePath(dataPath);
        CDebugLog::Instance().LogLevel(1, "Error! Failed to create FSM instance (%s)", path.c_str());
        ShowScriptErrorBox("Error! Failed to create FSM instance (" + path + ").");
        return false;
    }

    if (parameters) {
        // Each child of the Parameters element sets the global named by its tag to its Value
        // attribute; a child without Value is skipped.
        for (const enXml* child = parameters->GetFirstChild(); child; child = child->GetNext()) {
            std::string value;
            if (child->GetStringAttribute(ValueKey(), value)) {
                AssignParameter(child->GetTag().str(), value);
            }
        }
    }

    CAIFSMState* const root = &m_root;
    CallIntoLua([&] { luabind::call_function<void>(state, "CreateFSM", root); });
    return true;
}

// The value goes into the script as Lua text; only a literal is let in, so
// data sets a variable and never runs code.
void CAIFSM::AssignParameter(const std::string& tag, const std::string& value)
{
    if (!IsLuaIdentifier(tag)) {
        CDebugLog::Instance().LogLevel(1, "Error! Refused FSM parameter \"%s\" (%s): the name is no Lua name.",
                                       tag.c_str(), m_sScriptSource.c_str());
        return;
    }
    if (!IsLuaLiteral(value)) {
        CDebugLog::Instance().LogLevel(1, "Error! Refused FSM parameter %s = %s (%s): the value is no literal.",
                                       tag.c_str(), value.c_str(), m_sScriptSource.c_str());
        return;
    }
    // For example, tag speed with value 3 runs the Lua text speed=3.
    m_script.DoString(tag + "=" + value);
}

void CAIFSM::Tick()
{
    // The controller is filled in from the owner on the first Tick, and SetSubtreeController
    // passes it to every state already in the tree.
    if (m_root.GetEntityController().IsNull()) {
        m_root.SetSubtreeController(CEntityController(GetOwner()));
    }
    if (!m_script.GetLuaState()) {
        return;
    }
    CAIFSMState* const current = m_root.GetActiveState();
    CAIFSMState* const next = SelectState();
    // A condition may have moved states around; switch only into the tree.
    if (next != current && IsBelow(next, &m_root)) {
        SwitchTo(next);
    }
    m_root.GetActiveState()->Tick();
}

// Walks down the active path. If an active state wants out, the pick is its nearest earlier
// enterable sibling, else its parent. If instead its next sibling is enterable, the pick is the
// last of the unbroken enterable run from there; otherwise the walk descends. Example: root
// children A, B, C, with A active and not exiting. If B and C are enterable the pick is C; if only
// B is, it is B.
CAIFSMState* CAIFSM::SelectState()
{
    CAIFSMState* parent = &m_root;
    CAIFSMState* x = nullptr;
    for (CAIFSMState* q = parent->GetActiveChild(); q; q = parent->GetActiveChild()) {
        if (q->ExitCondition()) {
            x = parent;
            for (CAIFSMState* s = q->GetPrev(); s; s = s->GetPrev()) {
                if (IsEnterable(s)) {
                    x = s;
                    break;
                }
            }
            break;
        }
        CAIFSMState* const n = q->GetNext();
        if (n && IsEnterable(n)) {
            x = parent->GetLastChild();
            for (CAIFSMState* s = n->GetNext(); s; s = s->GetNext()) {
                if (!IsEnterable(s)) {
                    x = s->GetPrev();
                    break;
                }
            }
            break;
        }
        parent = q;
    }
    if (!x) {
        x = parent;
    }
    // From the pick, descends while the first child is enterable, each time into the last of the
    // leading run of enterable children. With children D, E, F where D and E are enterable, it
    // moves to E, then into E's children.
    while (CAIFSMState* first = x->GetChild()) {
        if (!IsEnterable(first)) {
            break;
        }
        CAIFSMState* s = first->GetNext();
        while (s && IsEnterable(s)) {
            s = s->GetNext();
        }
        x = s ? s->GetPrev() : x->GetLastChild();
    }
    return x;
}

void CAIFSM::SwitchTo(CAIFSMState* next)
{
    CAIFSMState* const previous = m_root.GetActiveState();
    // Active-child links are cleared up the old path and set up the new one before OnExit. So a
    // RemoveChild inside OnExit that cuts the new path reaches the root through OnActivePathCut.
    for (CAIFSMState* s = previous; s != &m_root && s->GetParent(); s = s->GetParent()) {
        s->GetParent()->SetActiveChild(nullptr);
    }
    for (CAIFSMState* s = next; s != &m_root && s->GetParent(); s = s->GetParent()) {
        s->GetParent()->SetActiveChild(s);
    }
    previous->OnExit();
    // OnExit may have unlinked the new state; the removal then moved the
    // active state already.
    if (IsBelow(next, &m_root)) {
        m_root.SetActiveState(next);
        next->OnEnter();
    }
}

void RegisterStateMachineComponentClasses(CAIBoot& boot)
{
    // Makes CAIFSM creatable by the AI boot under the name CAIFSM.
    boot.RegisterAIClass("CAIFSM", CAIBoot::MakeCreators<CAIFSM>());
}
