#pragma once
#include <string>
#include <vector>

#include "engine/broker/CMessagesBroker.h"
#include "engine/frontend/CAIFrontendControl.h"

// A text or picture on a dialog; its text is the owner entity's label. It is
// also the plainest clickable area: the mouse button going down on the owner
// entity itself (not on a child) plays a sound and posts what a pressed
// button posts. It never takes the focus or the capture.
class CAIStatic : public CAIFrontendControl
{
public:
    explicit CAIStatic(CEntity& owner);
    explicit CAIStatic(const enXml& element);

    void Tick() override;
    bool SaveState(enXml& element) const override;
    virtual void OnPressed();

    // Without an owner, SetText does nothing and GetText is empty.
    void        SetText(const std::string& text);
    std::string GetText() const;

private:
    std::vector<tMessage> m_messages;
    std::string           m_sClickSound;
    std::string           m_sMouseCursor;
    // Reacts while its dialog is not the active one.
    bool                  m_bInputAlwaysActive = false;
};
