/*
 * Builds and runs the single message box. Spawn creates the box's entity by name for the chosen
 * size and finds the live CAIMessageBox that came with it. It then sets the text and stores the
 * five answer identifiers; for a question it shows Yes and No and closes up the gap that a missing
 * Cancel leaves. Each tick the box turns Escape, an opened pause menu or a pressed button into one
 * answer. That answer kills the entity and posts the bound identifier as a button press for
 * whoever spawned the box.
 */
#include "Source/Dialogs/CAIMessageBox.h"

#include "Source/Dialogs/CAIPauseDialog.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/input/KeyCodes.h"

namespace {

void ShowChild(CEntity& box, const char* name, bool visible)
{
    // A missing child is skipped, so a box entity without one of the named buttons still spawns.
    if (CEntity* child = box.GetChildByName(name)) {
        child->SetVisible(visible);
        child->UpdateGlobalVisibility();
    }
}

// x and y of `a`'s translation to the midpoint of its own and `b`'s.
void MoveToMidpoint(CEntity& a, const CEntity& b)
{
    CMatrix&       m     = a.Matrix();
    const CMatrix& other = b.GetMatrix();
    // Only the translation's x and y change; z and the other rows stay as they are.
    m.m[3][0]            = (m.m[3][0] + other.m[3][0]) * 0.5f;
    m.m[3][1]            = (m.m[3][1] + other.m[3][1]) * 0.5f;
    a.UpdateGlobalMatrix(true);
}

bool EscapePressed()
{
    const CInputDeviceKeyboard* keyboard = CInputDeviceManager::Instance().GetKeyboard();
    // Without a keyboard, Escape counts as not pressed.
    return keyboard && keyboard->IsKeyPressed(KEY_ESCAPE);
}

}  // namespace

CAIMessageBox::CAIMessageBox(CEntity& owner) : CAIDialog(owner), tmLiveWindowInstance(this) {}

CAIMessageBox::CAIMessageBox(const enXml& element) : CAIDialog(element), tmLiveWindowInstance(this) {}

CAIMessageBox::~CAIMessageBox() = default;

void CAIMessageBox::Answer(const std::string& id)
{
    // A button, Escape and the pause menu may all come in one tick: the
    // caller hears one answer.
    if (m_bAnswered) {
        return;
    }
    m_bAnswered = true;
    if (GetOwner()) {
        GetOwner()->Kill();
    }
    PostButtonPressed(id);
}

void CAIMessageBox::Tick()
{
    CAIDialog::Tick();
    // Escape, or a pause menu in any state other than Closed, answers with the Close identifier.
    // The button check below still runs, but Answer ignores it.
    if (EscapePressed() || !CAIPauseDialog::IsClosed()) {
        Answer(m_sCloseID);
    }
    std::string pressed;
    if (!FirstButtonPress(pressed)) {
        return;
    }
    // Maps each screen button to the identifier bound at spawning; the table holds references, so
    // it sees the members' current values.
    const struct
    {
        const char*        sButton;
        const std::string& sBound;
    } buttons[] = {
        {"MessageBox\\Ok", m_sOkID},         {"MessageBox\\Yes", m_sYesID},     {"MessageBox\\No", m_sNoID},
        {"MessageBox\\Cancel", m_sCancelID}, {"MessageBox\\Close", m_sCloseID},
    };
    // A press that matches no box button is ignored and leaves the box up.
    for (const auto& button : buttons) {
        if (pressed == button.sButton) {
            Answer(button.sBound);
            return;
        }
    }
}

bool CAIMessageBox::Spawn(int32_t kind, const std::string& text, const std::string& okID, const std::string& yesID,
                          const std::string& noID, const std::string& cancelID, const std::string& closeID,
                          int32_t size)
{
    // Checked before anything is created, so a second request leaves the box on screen untouched.
    if (GetInstance()) {
        CDebugLog::Instance().LogLevel(
            1, "CAIMessageBox:: Trying to spawn message box when one is already spawned. Rejecting.");
        return false;
    }
    static const char* const kEntityNames[] = {"MessageBox", "MessageBox Large", "MessageBox Huge"};
    // The size picks the entity: 0 for the normal box, 1 for Large, 2 for Huge.
    if (size < 0 || size > 2) {
        return false;
    }
    const char* name   = kEntityNames[size];
    CEntity*    entity = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name));
    if (!entity) {
        return false;
    }
    // The instance is looked up only after the entity is made, because the box's dialog arrives
    // with its entity.
    CAIMessageBox* box = GetInstance();
    if (!box) {
        CDebugLog::Instance().LogLevel(
            1, "CAIMessageBox:: Created MessageBox entity but not got CAIMessageBox instance. (%s)", name);
        // A box that cannot answer would stay on screen for good.
        RemoveEntityNow(entity);
        return false;
    }
    if (CEntity* message = entity->GetChildByName("Message Text")) {
        message->SetText(text);
    }
    box->m_sOkID     = okID;
    box->m_sYesID    = yesID;
    box->m_sNoID     = noID;
    box->m_sCancelID = cancelID;
    box->m_sCloseID  = closeID;
    // An Ok box keeps its buttons as the entity defines them; only a question box rearranges them.
    if (kind == kQuestionBox) {
        ShowChild(*entity, "Ok Button", false);
        ShowChild(*entity, "Yes Button", true);
        ShowChild(*entity, "No Button", true);
        ShowChild(*entity, "Cancel Button", !cancelID.empty());
        CEntity* yes    = entity->GetChildByName("Yes Button");
        CEntity* no     = entity->GetChildByName("No Button");
        CEntity* cancel = entity->GetChildByName("Cancel Button");
        // Example: Yes at x 0, No at 100 and Cancel at 200 end with Yes at 50 and No at 150, since
        // Yes moves before No does. This needs all three buttons to exist.
        if (cancelID.empty() && yes && no && cancel) {
            // Two buttons stand where three would.
            MoveToMidpoint(*yes, *no);
            MoveToMidpoint(*no, *cancel);
        }
    }
    return true;
}

bool SpawnMessageBox(const std::string& text, const std::string& okID, const std::string& closeID, int32_t size)
{
    // The Yes, No and Cancel identifiers stay empty, so those buttons would post nothing.
    return CAIMessageBox::Spawn(CAIMessageBox::kOkBox, text, okID, "", "", "", closeID, size);
}

bool SpawnMessageBoxYesNo(const std::string& text, const std::string& yesID, const std::string& noID,
                          const std::string& cancelID, const std::string& closeID, int32_t size)
{
    // Ok's identifier is empty, and a question box hides the Ok button.
    return CAIMessageBox::Spawn(CAIMessageBox::kQuestionBox, text, "", yesID, noID, cancelID, closeID, size);
}
