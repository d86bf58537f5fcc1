/*
 * Small helpers the game windows share: seconds of data turned into game ticks with a defined
 * result for any float, an entity and its subtree taken out of the frontend, tooltip and window
 * registries before it is killed, the broker's strings and the message board's button presses
 * read, messages posted to all, and short texts cut or formatted. None of them keeps state; they
 * work through the broker, message board and entity manager singletons.
 */
#include "Source/Windows/WindowHelpers.h"

#include <cmath>
#include <limits>

#include "Source/Windows/CAIWindow.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CAIToolTipManager.h"
#include "engine/xml/enXml.h"

int32_t SecondsToTicks(float seconds)
{
    // The product is taken in double so it can be compared with the 32-bit ends: 1.5 s gives 90
    // ticks, -0.99 s gives 0, and 1e9 s or infinity gives INT32_MAX.
    const double ticks = std::trunc(double(seconds) * kTicksPerSecond);
    if (std::isnan(ticks)) {
        return 0;
    }
    if (ticks >= double(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (ticks <= double(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(ticks);
}

void ReadSecondsAsTicks(const enXml& element, const char* key, int32_t& ticks)
{
    float seconds = 0.0f;
    // Only a found parameter overwrites `ticks`, so the caller presets the default.
    if (element.GetFloatSubParameter(hashstring(key), seconds)) {
        ticks = SecondsToTicks(seconds);
    }
}

namespace {

void WithdrawComponent(C_AI* component)
{
    if (!component) {
        return;
    }
    // The window check stands apart, so a window that is also a control or dialog leaves both the
    // registry and the frontend; a control is never withdrawn a second time as a dialog.
    if (auto* window = dynamic_cast<CAIWindow*>(component)) {
        window->WithdrawFromRegistry();
    }
    if (auto* control = dynamic_cast<CAIFrontendControl*>(component)) {
        // The tooltip manager drops the control before the control withdraws itself.
        CAIToolTipManager::OnControlRemoved(control);
        control->Withdraw();
    } else if (auto* dialog = dynamic_cast<CAIDialog*>(component)) {
        dialog->Withdraw();
    }
}

void WithdrawSubtree(CEntity& entity)
{
    for (C_AI* component : entity.GetPrefixAIs()) {
        WithdrawComponent(component);
    }
    for (C_AI* component : entity.GetSuffixAIs()) {
        WithdrawComponent(component);
    }
    WithdrawComponent(entity.GetPhysicsAI());
    WithdrawComponent(entity.GetBillboardAI());
    WithdrawComponent(entity.GetLifeTimeAI());
    // Children come after the entity's own components, so the whole subtree leaves the managers
    // depth first.
    for (CEntity* child = entity.GetFirstChild(); child; child = child->GetNext()) {
        WithdrawSubtree(*child);
    }
}

}  // namespace

void RemoveEntityNow(CEntity* entity)
{
    if (!entity) {
        return;
    }
    // Withdrawal runs while the subtree is still whole and attached; RemoveChild then frees the
    // name under the parent, and Kill leaves the deletion to the entity manager.
    WithdrawSubtree(*entity);
    if (CEntity* parent = entity->GetParent()) {
        parent->RemoveChild(entity);
    }
    entity->Kill();
}

std::string BrokerString(const char* path)
{
    std::string value;
    CBroker::Instance().GetStringSubParameter(path, value);
    return value;
}

std::vector<std::string> CurrentButtonPresses()
{
    std::vector<std::string> presses;
    for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
        if (message.iID == MSG_BUTTON_PRESSED) {
            presses.push_back(message.sArgument);
        }
    }
    return presses;
}

bool FirstButtonPress(std::string& argument)
{
    for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
        if (message.iID == MSG_BUTTON_PRESSED) {
            argument = message.sArgument;
            return true;
        }
    }
    return false;
}

void PostButtonPressed(const std::string& id)
{
    if (id.empty()) {
        return;
    }
    tMessage message;
    message.iID       = MSG_BUTTON_PRESSED;
    message.sArgument = id;
    // -1 sends the message to all receivers.
    CMessagesBroker::Instance().PostMessage(message, -1);
}

void PostMessageTexts(const std::vector<const char*>& texts)
{
    for (const char* text : texts) {
        CMessagesBroker::Instance().PostMessageText(text, -1);
    }
}

std::vector<std::string> SplitNameList(const std::string& list)
{
    std::vector<std::string> pieces;
    size_t                   start = 0;
    for (;;) {
        // "a;b,,c;" gives "a", "b", "", "c" and "", and an empty list gives one empty piece.
        const size_t cut = list.find_first_of(";,", start);
        if (cut == std::string::npos) {
            pieces.push_back(list.substr(start));
            return pieces;
        }
        pieces.push_back(list.substr(start, cut - start));
        start = cut + 1;
    }
}

std::string FormatFloatPair(float x, float y)
{
    char text[64];
    // 64 bytes hold two "%g" numbers, each at most six significant digits plus sign and exponent.
    std::snprintf(text, sizeof(text), "%g,%g", double(x), double(y));
    return text;
}
