// The dialogs' operations on a control found by its identifier: they only
// dispatch to the control classes and to the control's owner entity.
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CAICheckBox.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIEditBox.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/frontend/CAIToolTip.h"
#include "engine/frontend/CFrontendManager.h"

namespace {

CAIFrontendControl* Find(const hashstring& id)
{
    return CFrontendManager::Instance().FindControl(id, false);
}

CEntity* FindEntity(const hashstring& id)
{
    const CAIFrontendControl* control = Find(id);
    return control ? control->GetOwner() : nullptr;
}

}  // namespace

// Tries the four text-bearing control types in this order and gives the text to the first that
// matches. Any other type, or a missing control, gives false. For an edit box this goes through
// CAIEditBox::SetText, so the typing limit does not apply and the broker value is written at once.
bool CAIDialog::SetControlText(const hashstring& id, const std::string& text)
{
    CAIFrontendControl* control = Find(id);
    if (auto* label = dynamic_cast<CAIStatic*>(control)) {
        label->SetText(text);
    } else if (auto* button = dynamic_cast<CAIButton*>(control)) {
        button->SetText(text);
    } else if (auto* tip = dynamic_cast<CAIToolTip*>(control)) {
        tip->SetText(text);
    } else if (auto* edit = dynamic_cast<CAIEditBox*>(control)) {
        edit->SetText(text);
    } else {
        return false;
    }
    return true;
}

// Only labels and edit boxes can be read here, so buttons and tooltips give false. On false,
// `text` keeps whatever it held before the call.
bool CAIDialog::GetControlText(const hashstring& id, std::string& text)
{
    CAIFrontendControl* control = Find(id);
    if (const auto* label = dynamic_cast<const CAIStatic*>(control)) {
        text = label->GetText();
    } else if (const auto* edit = dynamic_cast<const CAIEditBox*>(control)) {
        text = edit->GetText();
    } else {
        return false;
    }
    return true;
}

// Fails only when the control is missing or has no owner entity. `wholeSubtree` is passed straight
// on to the entity.
bool CAIDialog::SetControlAlpha(const hashstring& id, uint32_t alpha, bool wholeSubtree)
{
    CEntity* entity = FindEntity(id);
    if (!entity) {
        return false;
    }
    entity->SetAlphaFactor(alpha, wholeSubtree);
    return true;
}

bool CAIDialog::SetControlColor(const hashstring& id, uint32_t color, bool wholeSubtree)
{
    CEntity* entity = FindEntity(id);
    if (!entity) {
        return false;
    }
    entity->SetColor(color, wholeSubtree);
    return true;
}

// The global visibility is recomputed right after the flag changes. Without that, IsControlVisible
// with `inherited` true would read a stale value.
bool CAIDialog::SetControlVisible(const hashstring& id, bool visible)
{
    CEntity* entity = FindEntity(id);
    if (!entity) {
        return false;
    }
    entity->SetVisible(visible);
    entity->UpdateGlobalVisibility();
    return true;
}

// With `inherited`, this reads the result that also counts the parents. Without it, only the
// entity's own flag is read. A missing control or owner gives false either way.
bool CAIDialog::IsControlVisible(const hashstring& id, bool inherited)
{
    const CEntity* entity = FindEntity(id);
    if (!entity) {
        return false;
    }
    return inherited ? entity->IsVisibleGlobal() : entity->IsVisible();
}

// A missing control is ignored silently, so the caller cannot tell that nothing happened.
void CAIDialog::EnableControl(const hashstring& id, bool enabled)
{
    if (CAIFrontendControl* control = Find(id)) {
        control->SetEnabled(enabled);
    }
}

// False for a missing control as well as for a disabled one.
bool CAIDialog::IsControlEnabled(const hashstring& id)
{
    const CAIFrontendControl* control = Find(id);
    return control && control->IsEnabled();
}

bool CAIDialog::SetCheckBoxChecked(const hashstring& id, bool checked)
{
    auto* box = dynamic_cast<CAICheckBox*>(Find(id));
    if (!box) {
        return false;
    }
    box->SetChecked(checked);
    return true;
}

// A missing control gives false, not `defaultValue`. `defaultValue` only answers for a control
// that exists but is not a check box.
bool CAIDialog::IsCheckBoxChecked(const hashstring& id, bool defaultValue)
{
    CAIFrontendControl* control = Find(id);
    if (!control) {
        return false;
    }
    const auto* box = dynamic_cast<const CAICheckBox*>(control);
    return box ? box->IsChecked() : defaultValue;
}
