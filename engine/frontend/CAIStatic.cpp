/*
 * A label or picture control whose text is the owner entity's text. Both constructors set up the
 * control, and the XML one reads the posted messages, click sound, cursor and input flag. Each
 * Tick checks visibility, the active dialog and the topmost hit, then requests the cursor and, on
 * a press, plays the sound and posts the messages. SaveState writes those settings back before the
 * base state.
 */
#include "engine/frontend/CAIStatic.h"

#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/frontend/CAIButton.h"
#include "engine/xml/enXml.h"

namespace {

struct tStaticKeys
{
    hashstring message{"sMessage"}, clickSound{"sClickSound"}, cursor{"sMouseCursor"};
    hashstring alwaysActive{"bInputAlwaysActive"};
};

const tStaticKeys& Keys()
{
    static const tStaticKeys s_keys;
    return s_keys;
}

}  // namespace

CAIStatic::CAIStatic(CEntity& owner) : CAIFrontendControl(owner) {}

CAIStatic::CAIStatic(const enXml& element) : CAIFrontendControl(element)
{
    const tStaticKeys& keys = Keys();
    CMessagesBroker::ReadMessageList(element, keys.message, m_messages);
    element.GetStringSubParameter(keys.clickSound, m_sClickSound);
    element.GetStringSubParameter(keys.cursor, m_sMouseCursor);
    element.GetBoolSubParameter(keys.alwaysActive, m_bInputAlwaysActive);
}

void CAIStatic::SetText(const std::string& text)
{
    if (CEntity* owner = GetOwner()) {
        owner->SetText(text);
    }
}

std::string CAIStatic::GetText() const
{
    const CEntity* owner = GetOwner();
    return owner ? owner->GetText() : std::string();
}

void CAIStatic::OnPressed()
{
    // A control without an owner posts -1 as the entity id.
    CAIButton::PostPressed(m_sID, m_messages, GetOwner() ? GetOwner()->GetID() : -1);
}

void CAIStatic::Tick()
{
    CEntity* owner = GetOwner();
    if (!owner || !owner->IsVisibleGlobal()) {
        return;
    }
    // bInputAlwaysActive skips only the active-dialog check; the visibility and hit checks still
    // apply.
    if (!m_bInputAlwaysActive && !IsOwnerDialogActive()) {
        return;
    }
    // The owner must be the topmost hit itself, so a press on one of its children does not count.
    if (enHitManager::Instance().GetTopmostMouseHit() != owner) {
        return;
    }
    if (!m_sMouseCursor.empty()) {
        CAIButton::RequestMouseCursor(m_sMouseCursor);
    }
    if (IsPointerPressed()) {
        CAIButton::PlaySound(m_sClickSound);
        OnPressed();
    }
}

bool CAIStatic::SaveState(enXml& element) const
{
    const tStaticKeys& keys = Keys();
    CMessagesBroker::WriteMessageList(element, keys.message, m_messages);
    element.SetStringSubParameter(keys.clickSound, m_sClickSound);
    element.SetStringSubParameter(keys.cursor, m_sMouseCursor);
    // The message list, sound and cursor are written first, then the base class adds its own
    // state.
    return CAIFrontendControl::SaveState(element);
}
