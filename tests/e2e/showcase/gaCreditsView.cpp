#include "tests/e2e/showcase/gaCreditsView.h"

#include <algorithm>

#include "engine/base/MathTypes.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIScrollingTextStatic.h"
#include "engine/frontend/CFrontendManager.h"

namespace gaCreditsView
{

const char* const kDialogID = "Credits";
const char* const kTextEntity = "CreditsText";
const char* const kProgressPath = "View\\Credits\\fProgress";

void CRollProgress::Observe(const CAIScrollingTextStatic& text)
{
    std::vector<int32_t> now;
    for (const CEntity* row : text.GetRows()) {
        now.push_back(row->GetID());
    }
    for (const int32_t id : now) {
        m_iCameIn += std::find(m_rowIDs.begin(), m_rowIDs.end(), id) == m_rowIDs.end() ? 1 : 0;
    }
    for (const int32_t id : m_rowIDs) {
        m_iWentOut += std::find(now.begin(), now.end(), id) == now.end() ? 1 : 0;
    }
    m_rowIDs.swap(now);
    m_iLines = text.GetLines().size();
    m_bFinished = text.IsFinished();
}

float CRollProgress::GetPercent() const
{
    if (m_bFinished) {
        return 100.0f;
    }
    if (m_iLines == 0) {
        return 0.0f;
    }
    // A line that made no row never counts, so the share stays below 100
    // until the text has finished.
    const float share = static_cast<float>(m_iCameIn + m_iWentOut) / static_cast<float>(2 * m_iLines);
    return std::min(share, 1.0f) * 100.0f;
}

namespace {

// Ticks the full dial and the empty window stay before the credits roll
// again.
constexpr int kPauseTicks = 60;

struct tState
{
    int32_t       iDialogEntityID = -1;   // a new scene's dialog starts afresh
    bool          bShown = false;
    int           iFinishedTicks = 0;
    CRollProgress progress;
};

tState s_state;

// Silently: most scenes have no credits.
CAIDialog* FindDialog()
{
    const hashstring id(kDialogID);
    for (CAIDialog* dialog : CFrontendManager::Instance().GetDialogs()) {
        if (dialog->GetID() == id) {
            return dialog;
        }
    }
    return nullptr;
}

// The dialog's live text entity; a killed one stays a child until the
// entity manager deletes it.
CEntity* FindText(const CEntity& dialog)
{
    for (CEntity* child = dialog.GetFirstChild(); child; child = child->GetNext()) {
        if (!child->IsKilled() && child->GetName() == kTextEntity) {
            return child;
        }
    }
    return nullptr;
}

CAIScrollingTextStatic* FindScrollingText(const CEntity& entity)
{
    for (C_AI* component : entity.GetSuffixAIs()) {
        if (auto* text = dynamic_cast<CAIScrollingTextStatic*>(component)) {
            return text;
        }
    }
    return nullptr;
}

// The text sets its rows' alpha itself each tick, over the cross-fade's, so
// during a fade the rows take the dialog's alpha (its panel's) on top of
// their own.
void FadeRowsWithDialog(const CAIScrollingTextStatic& text, const CEntity& dialog)
{
    const CEntity* panel = dialog.GetChildByName("Panel");
    const uint32_t dialogAlpha = panel ? panel->GetAlpha() : 255u;
    if (dialogAlpha >= 255u) {
        return;
    }
    for (CEntity* row : text.GetRows()) {
        row->SetAlphaFactor(row->GetAlpha() * dialogAlpha / 255u, false);
    }
}

void Publish(float percent)
{
    CBroker::Instance().SetFloatSubParameter(kProgressPath, percent);
}

}  // namespace

void Tick()
{
    CAIDialog* dialog = FindDialog();
    CEntity*   owner = dialog ? dialog->GetOwner() : nullptr;
    if (!owner) {
        s_state = tState();
        return;
    }
    if (owner->GetID() != s_state.iDialogEntityID) {
        s_state = tState();
        s_state.iDialogEntityID = owner->GetID();
    }
    CEntity* textEntity = FindText(*owner);
    if (!owner->IsVisible()) {
        if (textEntity) {
            textEntity->Kill();
        }
        if (s_state.bShown) {
            s_state.bShown = false;
            s_state.iFinishedTicks = 0;
            s_state.progress.Restart();
            Publish(0.0f);
        }
        return;
    }
    const CAIScrollingTextStatic* text = textEntity ? FindScrollingText(*textEntity) : nullptr;
    // A text without lines is finished from the start: made once per opening.
    const bool finished = text && text->IsFinished() && !text->GetLines().empty();
    s_state.iFinishedTicks = finished ? s_state.iFinishedTicks + 1 : 0;
    if (!s_state.bShown || s_state.iFinishedTicks > kPauseTicks) {
        if (textEntity) {
            textEntity->Kill();
        }
        // Its first tick is the next one; a failure is logged by the entity
        // manager and leaves the window empty until the dialog opens again.
        textEntity = owner->SpawnChildEntity(hashstring_entityname(kTextEntity), IdentityMatrix);
        text = textEntity ? FindScrollingText(*textEntity) : nullptr;
        s_state.progress.Restart();
        s_state.bShown = true;
        s_state.iFinishedTicks = 0;
    }
    if (text) {
        s_state.progress.Observe(*text);
        FadeRowsWithDialog(*text, *owner);
    }
    Publish(s_state.progress.GetPercent());
}

}  // namespace gaCreditsView
