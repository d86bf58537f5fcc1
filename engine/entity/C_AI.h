#pragma once
#include <string>
#include <typeinfo>

class CEntity;
class enXml;

// Base of every behaviour component. A component class has two
// constructors: one from its XML element (creation from data; the owner is
// set by the factory right afterwards, so it cannot rely on it) and one from
// the owner entity (restoring; LoadState follows at once).
class C_AI
{
public:
    C_AI() = default;
    explicit C_AI(CEntity* owner) : m_pOwner(owner) {}
    virtual ~C_AI() = default;
    C_AI(const C_AI&) = delete;
    C_AI& operator=(const C_AI&) = delete;

    // One step of the behaviour; called once per game tick by the owner.
    virtual void Tick() = 0;
    virtual void Reset() {}
    // Writes the state into `element`; the base writes nothing and fails.
    virtual bool SaveState(enXml& element) const;
    // Restores what SaveState wrote; the base logs "Trying to load AI with
    // no loading implemented! (class X)" and fails.
    virtual bool LoadState(const enXml& element);

    CEntity* GetOwner() const { return m_pOwner; }
    void     SetOwner(CEntity* owner) { m_pOwner = owner; }

    // The bare class name of the object ("CAIMoveZ"), as saved states and
    // the factory's table write it.
    std::string GetClassName() const;

private:
    CEntity* m_pOwner = nullptr;
};

// The run-time class name of an object: the demangled type name.
std::string GetRunTimeClassName(const std::type_info& type);
