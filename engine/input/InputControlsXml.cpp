/*
 * Turns an enXml "Controls" element into a tControlsStore. Each store fills only one of its two
 * functions, so a reading store saves nothing and a writing store loads nothing. The lambdas
 * capture raw element pointers, so the element must outlive the store and any reader or writer
 * taken from it. The start-up and shutdown helpers build their store on the stack for a single
 * manager call.
 */
#include "engine/input/InputControlsXml.h"

#include "engine/xml/enXml.h"

CInputControllerManager::tControlsStore ControlsStoreForReading(const enXml* controls)
{
    CInputControllerManager::tControlsStore store;
    store.openForReading = [controls](const std::string& section, tBindingReader& reader) {
        // A null element makes every section report missing, so all bindings keep their defaults.
        const enXml* element = controls != nullptr ? controls->FindChild(hashstring(section.c_str())) : nullptr;
        if (element == nullptr) {
            return false;
        }
        reader = [element](const std::string& name, uint32_t& code) {
            // The reader returns whatever GetDwordSubParameter returns for the hashed action name.
            return element->GetDwordSubParameter(hashstring(name.c_str()), code);
        };
        return true;
    };
    return store;
}

CInputControllerManager::tControlsStore ControlsStoreForWriting(enXml& controls)
{
    CInputControllerManager::tControlsStore store;
    enXml* root = &controls;
    store.openForWriting = [root](const std::string& section) -> tBindingWriter {
        const hashstring tag(section.c_str());
        enXml* element = root->FindChild(tag);
        if (element == nullptr) {
            // A missing section is added, so the writer always has an element to write into.
            element = root->AddChild(tag);
        }
        return [element](const std::string& name, uint32_t code) {
            element->SetDwordSubParameter(hashstring(name.c_str()), code);
        };
    };
    return store;
}

bool InitInputControllers(const enXml* controls)
{
    const CInputControllerManager::tControlsStore store = ControlsStoreForReading(controls);
    return CInputControllerManager::Instance().Init(&store);
}

void ReleaseInputControllers(std::unique_ptr<enXml>& controls)
{
    if (!controls) {
        // The new element is handed to the caller's pointer, so the saved bindings stay with the
        // options after this call.
        controls.reset(new enXml(hashstring("Controls")));
    }
    const CInputControllerManager::tControlsStore store = ControlsStoreForWriting(*controls);
    CInputControllerManager::Instance().Release(&store);
}
