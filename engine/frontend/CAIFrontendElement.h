#pragma once
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CEntity;
class enXml;

// A component the frontend knows by identifier: dialogs and controls. The
// identifier is interned, so two are equal when they are the same text
// (case counts); the empty identifier means "none". Frontend elements
// restore no saved state (LoadState is that of C_AI, which fails).
class CAIFrontendElement : public C_AI
{
public:
    explicit CAIFrontendElement(CEntity& owner) : C_AI(&owner) {}
    // Reads "sID"; the owner is set by the factory afterwards.
    explicit CAIFrontendElement(const enXml& element);

    // Writes "sID" and succeeds.
    bool SaveState(enXml& element) const override;

    // A dialog becomes (or stops being) the active one, a control takes (or
    // loses) the keyboard focus. True when the element accepted; the base
    // accepts nothing.
    virtual bool SetActive(bool on);

    const hashstring& GetID() const { return m_sID; }

protected:
    hashstring m_sID;
};
