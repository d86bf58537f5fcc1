#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/xml/hashstring.h"

class C_AI;
class CEntity;
class enXml;

// The component factory: class name -> creator pair. Entity descriptions
// create components through CreateAI, saved states restore them through
// LoadAI. The table is filled on first use by the registrars that the
// modules defining component classes add (AddRegistrar), and accepts only
// the names of the game's fixed list of 149 component classes.
class CAIBoot
{
public:
    // From the element (the constructor from XML); null when nothing was made.
    using tCreate = C_AI* (*)(const enXml& element);
    // From the owner, then LoadState; null when that failed.
    using tLoad = C_AI* (*)(const enXml& element, CEntity& owner);
    struct tCreators
    {
        tCreate create = nullptr;
        tLoad   load = nullptr;
    };
    using tRegistrar = void (*)(CAIBoot& boot);

    static CAIBoot& Instance();

    // Entries of data: the caller owns the result. `element` and `owner`
    // may be null. Failures are logged and yield null.
    static C_AI* CreateAI(const enXml* element, CEntity* owner);
    static C_AI* LoadAI(const enXml* element, CEntity* owner);

    C_AI* CreateAIByName(const enXml* element, CEntity* owner) const;
    C_AI* LoadAIByName(const enXml* element, CEntity* owner) const;

    // Runs every registrar. Called when the table is empty.
    void RegisterAIClasses();
    // False (and an assert in debug builds) for a name outside the list.
    bool RegisterAIClass(const char* name, tCreators creators);
    // Adds a module's registrar; it runs at the next filling of the table.
    static void AddRegistrar(tRegistrar registrar);

    size_t GetClassCount() const { return m_table.size(); }
    bool   IsRegistered(const char* name) const;
    // The 149 class names the game's data may name.
    static const std::vector<const char*>& GetKnownClassNames();
    // Empties the table (tests); the next CreateAI fills it again.
    void Clear() { m_table.clear(); }

    // The usual creator pair of a class T with T(const enXml&) and T(CEntity&).
    template <class T>
    static tCreators MakeCreators()
    {
        return {[](const enXml& element) -> C_AI* { return new T(element); },
                [](const enXml& element, CEntity& owner) -> C_AI* { return LoadWith(new T(owner), element); }};
    }

private:
    static C_AI* LoadWith(C_AI* component, const enXml& element);
    // The instance with its table filled.
    static CAIBoot& Filled();
    // The creators of the class the element names ("Name", read into
    // `name`); null, logged with `what` (the failed action), when the name
    // is missing or unregistered.
    const tCreators* FindClass(const enXml& element, const char* what, const CEntity* owner,
                               std::string& name) const;

    std::map<hashstring_aiclass, tCreators> m_table;
};
