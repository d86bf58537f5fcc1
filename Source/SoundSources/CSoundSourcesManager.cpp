/*
 * Keeps the manager's list of sound sources in step with scenario XML and saved state. LoadFromXml
 * and LoadState both clear the list through RemoveSources, then append one default-constructed
 * source per child element, and that source reads itself from the child. SaveState writes one
 * "Object" child per source in list order, so a later LoadState rebuilds the same order.
 */
#include "Source/SoundSources/CSoundSourcesManager.h"

#include "engine/xml/enXml.h"

bool CSoundSourcesManager::LoadFromXml(const enXml& element, bool removeGlobals)
{
    RemoveSources(removeGlobals);
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        m_sources.emplace_back();
        m_sources.back().LoadFromXml(*child);
    }
    return true;
}

void CSoundSourcesManager::RemoveSources(bool removeGlobals)
{
    // A source survives only when globals are being kept and it reports IsGlobal; with
    // removeGlobals true the list ends empty.
    m_sources.remove_if([removeGlobals](const CSoundSource& source) { return removeGlobals || !source.IsGlobal(); });
}

bool CSoundSourcesManager::SetSourceActive(const std::string& name, bool active)
{
    const hashstring key(name);
    for (CSoundSource& source : m_sources) {
        if (source.GetName() == key) {
            source.SetActive(active);
            return true;
        }
    }
    return false;
}

void CSoundSourcesManager::ActivateAll()
{
    for (CSoundSource& source : m_sources) {
        source.SetActive(true);
    }
}

void CSoundSourcesManager::Update()
{
    for (CSoundSource& source : m_sources) {
        source.Update();
    }
}

bool CSoundSourcesManager::SaveState(enXml& element) const
{
    for (const CSoundSource& source : m_sources) {
        if (!source.SaveState(*element.AddChild("Object"))) {
            return false;
        }
    }
    return true;
}

bool CSoundSourcesManager::LoadState(const enXml& element)
{
    RemoveSources(true);
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        // The source is appended before it reads its state, so one that fails stays in the list.
        m_sources.emplace_back();
        if (!m_sources.back().LoadState(*child)) {
            return false;
        }
    }
    return true;
}
