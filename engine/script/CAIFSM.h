#pragma once
#include <string>

#include "engine/entity/C_AI.h"
#include "engine/script/CEntityController.h"
#include "engine/script/CScriptable.h"

class CAIBoot;
class enXml;
struct lua_State;

// A state of a script-driven state machine. The children of a state are its
// ordered stages: a doubly linked list. The active child is the child on the
// path from this state down to the machine's active state, or none.
//
// States made by scripts are owned by their script objects and live until
// the machine's Lua state closes; the tree only links them. Unlinking
// (RemoveChild, Clear) never deletes, and a removal that cuts the active path
// moves the machine's active state to the nearest state left in the tree.
class CAIFSMState
{
public:
    CAIFSMState() = default;
    virtual ~CAIFSMState();
    CAIFSMState(const CAIFSMState&) = delete;
    CAIFSMState& operator=(const CAIFSMState&) = delete;

    // The script methods a script class overrides.
    virtual bool EnterCondition() { return false; }
    virtual void OnEnter() {}
    virtual void Tick() {}
    virtual bool ExitCondition() { return true; }
    virtual void OnExit() {}

    CEntityController& GetEntityController() { return m_controller; }
    const CEntityController& GetEntityController() const { return m_controller; }
    // This state's controller and those of its whole subtree.
    void SetSubtreeController(const CEntityController& controller);

    CAIFSMState* GetChild() const { return m_firstChild; }
    CAIFSMState* GetLastChild() const { return m_lastChild; }
    CAIFSMState* GetNext() const { return m_next; }
    CAIFSMState* GetPrev() const { return m_prev; }
    CAIFSMState* GetParent() const { return m_parent; }
    CAIFSMState* GetActiveChild() const { return m_activeChild; }
    void         SetActiveChild(CAIFSMState* child) { m_activeChild = child; }
    int          GetNumOfChildren() const;
    int          GetNumOfNodes() const;

    // Links `state` (none: nothing) after `sibling` when that is a child of
    // this state, else as the last child; it leaves its old parent first and
    // takes this state's controller for its subtree.
    void InsertChild(CAIFSMState* state, CAIFSMState* sibling);
    void AddChild(CAIFSMState* state) { InsertChild(state, nullptr); }
    // Unlinks `state` when it is a child of this one.
    void RemoveChild(CAIFSMState* state);
    // Unlinks this state from its parent and then every child from it.
    void Clear();

    // The top of the tree this state is in (itself when it has no parent).
    CAIFSMState* GetTop();

    // The root of a machine stays the top of its tree.
    virtual bool IsRoot() const { return false; }

    // Called when the state is linked into a tree: a state made by a script
    // keeps its script object alive from then on.
    virtual void OnLinked() {}

protected:
    // Called on the top of the tree when a removal cut the active path at
    // `ancestor` (the state left in the tree). The root overrides it.
    virtual void OnActivePathCut(CAIFSMState* /*ancestor*/) {}

private:
    void Unlink(CAIFSMState* state);

    CAIFSMState*      m_firstChild = nullptr;
    CAIFSMState*      m_next = nullptr;
    CAIFSMState*      m_prev = nullptr;
    CAIFSMState*      m_parent = nullptr;
    CAIFSMState*      m_lastChild = nullptr;
    CAIFSMState*      m_activeChild = nullptr;
    CEntityController m_controller;
};

// The root of a machine: always enterable, never wanting to exit; it knows
// the active state, which is never none (the root itself at first).
class CAIFSMState_Root : public CAIFSMState
{
public:
    CAIFSMState_Root() = default;
    ~CAIFSMState_Root() override;
    bool EnterCondition() override { return true; }
    bool ExitCondition() override { return false; }
    bool IsRoot() const override { return true; }

    CAIFSMState* GetActiveState() const { return m_activeState; }
    void         SetActiveState(CAIFSMState* state) { m_activeState = state; }

protected:
    void OnActivePathCut(CAIFSMState* ancestor) override;

private:
    CAIFSMState* m_activeState = this;
};

// The behaviour component "CAIFSM": a Lua script builds a tree of states
// under the root; each tick the machine selects the active state from the
// states' conditions, switches to it (exit, then entry) and ticks it. The
// machine keeps its own Lua state; it saves nothing.
class CAIFSM : public C_AI
{
public:
    explicit CAIFSM(CEntity& owner);
    explicit CAIFSM(const enXml& element);
    ~CAIFSM() override;

    // Runs "Scripts\" + sScriptSource, assigns the parameters and calls the
    // script's CreateFSM with the root. False (a log line and a box) when the
    // script cannot be run; false silently without a script name. An error
    // in CreateFSM ends the program (a call into Lua).
    bool CreateStateMachine(const enXml* parameters);

    void Tick() override;

    // The state machine's script API: entity handles, music, frontend, the
    // class CAIFSMState and the class CEntity.
    static void RegisterScriptAPI(lua_State* state);

    const std::string&      GetScriptSource() const { return m_sScriptSource; }
    CAIFSMState_Root&       GetRoot() { return m_root; }
    CScriptable&            GetScript() { return m_script; }

    // The state the selection picks now (asks the conditions).
    CAIFSMState* SelectState();

private:
    void SwitchTo(CAIFSMState* next);
    void AssignParameter(const std::string& tag, const std::string& value);

    std::string      m_sScriptSource;
    CScriptable      m_script;
    CAIFSMState_Root m_root;
};

// Adds "CAIFSM" to the component factory (CAIBoot::AddRegistrar).
void RegisterStateMachineComponentClasses(CAIBoot& boot);
