/*
 * Manages the HUD stack of "wants to talk" notifiers, one per NPC, kept in a vector in spawn
 * order. Each notifier entity is created, parented under the owner, and has the template frontend
 * control renamed to its NPC's id. Each tick moves a notifier through its phases: rising to a set
 * height, waiting, sliding left while fading to the stack x, then easing into its slot. A rising
 * or waiting notifier holds back the ones behind it. Clicks open the map on the NPC, hovering
 * lights an icon, and a countdown pulses the first notifier. SaveState and LoadState write and
 * rebuild the list together with its tuning.
 */
#include "Source/HUD/CAIWantsTalkNotifiersManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/Windows/CAIMapWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/app/GameFrame.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// A per-tick value, like the other speeds after ReadPerSecond. It is used when the slide speed
// read is not above zero.
constexpr float kDefaultSlideSpeed = 20.0f;
const char*     kNotifierEntity = "WantsTalk Notifier";
// Each new notifier's control is renamed away from this id. When no control has it, the rename
// fails and the notifier is discarded.
const hashstring kTemplateControlID("HUD\\NPCNotifier");
// A float key that holds a finite number; false (the value kept) otherwise.
bool ReadFinite(const enXml& element, const char* key, float& value)
{
    float read = 0.0f;
    // Infinities and NaN are refused, so a broken file cannot feed them into positions or speeds.
    if (!element.GetFloatSubParameter(hashstring(key), read) || !std::isfinite(read)) {
        return false;
    }
    value = read;
    return true;
}

void ReadPerSecond(const enXml& element, const char* key, float& perTick)
{
    float perSecond = 0.0f;
    if (ReadFinite(element, key, perSecond)) {
        // A speed of 60 per second becomes 60 / kTicksPerSecond per tick.
        perTick = perSecond / kTicksPerSecond;
    }
}

void ReadPair(const enXml& element, const char* key, CVector2& pair)
{
    std::string text;
    if (!element.GetStringSubParameter(hashstring(key), text)) {
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    // Expects "x,y". Both parts must parse and be finite; otherwise the pair keeps its value.
    if (std::sscanf(text.c_str(), "%f,%f", &x, &y) == 2 && std::isfinite(x) && std::isfinite(y)) {
        pair = CVector2(x, y);
    }
}

// A text cut to `limit` bytes without splitting a UTF-8 sequence.
std::string CutAtCodePoint(std::string text, size_t limit)
{
    if (text.size() <= limit) {
        return text;
    }
    size_t cut = limit;
    // Backs up over continuation bytes (10xxxxxx), so the cut lands on the start of a sequence,
    // and that sequence is dropped too. A limit inside a 3-byte character therefore cuts just
    // before it.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) {
        --cut;
    }
    text.resize(cut);
    return text;
}

uint32_t ClampedAlpha(float alpha)
{
    // Written as !(alpha > 0) so that NaN gives 0, like negatives do. Values in between are
    // truncated, so 127.9 gives 127.
    if (!(alpha > 0.0f)) {
        return 0;
    }
    return alpha >= 255.0f ? 255u : static_cast<uint32_t>(alpha);
}

float EntityX(const CEntity* entity) { return entity ? entity->GetMatrix().m[3][0] : 0.0f; }
float EntityY(const CEntity* entity) { return entity ? entity->GetMatrix().m[3][1] : 0.0f; }

void SetEntityXY(CEntity* entity, float x, float y)
{
    if (entity) {
        entity->Matrix().m[3][0] = x;
        entity->Matrix().m[3][1] = y;
    }
}

bool IsInSubtree(const CEntity* hit, const CEntity* root)
{
    // Walks up from the hit through its parents, so the hit counts when it is the root itself or
    // any descendant of it.
    for (const CEntity* e = hit; e; e = e->GetParent()) {
        if (e == root) {
            return true;
        }
    }
    return false;
}

}  // namespace

CAIWantsTalkNotifiersManager::CAIWantsTalkNotifiersManager(const enXml& element) : tmLiveWindowInstance(this)
{
    ReadParameters(element);
}

CAIWantsTalkNotifiersManager::CAIWantsTalkNotifiersManager(CEntity& owner) : C_AI(&owner), tmLiveWindowInstance(this) {}

CAIWantsTalkNotifiersManager::~CAIWantsTalkNotifiersManager()
{
    // Clears the list without removing the notifier entities themselves.
    m_notifiers.clear();
}

hashstring CAIWantsTalkNotifiersManager::ControlIDFor(const hashstring& npc)
{
    // NPC "Bob" gives "HUD\\Notifiers\\Bob". Clicks and tooltips use this id, while FindNotifier
    // matches by NPC.
    return hashstring("HUD\\Notifiers\\" + npc.str());
}

void CAIWantsTalkNotifiersManager::ReadParameters(const enXml& element)
{
    ReadPerSecond(element, "fMoveUpSpeed", m_fRiseSpeed);
    float seconds = 0.0f;
    if (ReadFinite(element, "fDelay", seconds)) {
        // A missing or non-finite key keeps the current value, so a later read over earlier values
        // changes only what is present.
        m_iWait = SecondsToTicks(seconds);
    }
    ReadPerSecond(element, "fMoveLeftSpeed", m_fSlideSpeed);
    if (!(m_fSlideSpeed > 0.0f)) {
        // No speed would ever bring a notifier to the stack.
        CDebugLog::Instance().LogLevel(1, "Warning: CAIWantsTalkNotifiersManager: fMoveLeftSpeed %g is not above 0; "
                                          "using %g.", double(m_fSlideSpeed * kTicksPerSecond),
                                       double(kDefaultSlideSpeed * kTicksPerSecond));
        m_fSlideSpeed = kDefaultSlideSpeed;
    }
    ReadPerSecond(element, "fMoveInTheStackSpeed", m_fStackSpeed);
    ReadFinite(element, "fSpawnToY", m_fRiseEndY);
    ReadFinite(element, "fStackXPos", m_fStackX);
    ReadFinite(element, "fStackTopYPos", m_fStackTopY);
    ReadFinite(element, "fStackIndentByY", m_fStackStepY);
    ReadFinite(element, "fIdleIconAlpha", m_fIdleIconAlpha);
    // Setting the delay also restarts the pulse countdown from it.
    if (ReadFinite(element, "fNoChangesBlinkDelay", seconds)) {
        m_iBlinkDelay     = SecondsToTicks(seconds);
        m_iBlinkCountdown = m_iBlinkDelay;
    }
    if (ReadFinite(element, "fShowNPCDelayTime", seconds)) {
        m_iShowDelay = SecondsToTicks(seconds);
    }
}

void CAIWantsTalkNotifiersManager::WriteParameters(enXml& element) const
{
    // Writes speeds back per second and tick counts as seconds, the inverse of ReadParameters.
    element.SetFloatSubParameter(hashstring("fMoveUpSpeed"), m_fRiseSpeed * kTicksPerSecond);
    element.SetFloatSubParameter(hashstring("fMoveLeftSpeed"), m_fSlideSpeed * kTicksPerSecond);
    element.SetFloatSubParameter(hashstring("fMoveInTheStackSpeed"), m_fStackSpeed * kTicksPerSecond);
    element.SetFloatSubParameter(hashstring("fDelay"), float(m_iWait) / kTicksPerSecond);
    element.SetFloatSubParameter(hashstring("fSpawnToY"), m_fRiseEndY);
    element.SetFloatSubParameter(hashstring("fStackXPos"), m_fStackX);
    element.SetFloatSubParameter(hashstring("fStackTopYPos"), m_fStackTopY);
    element.SetFloatSubParameter(hashstring("fStackIndentByY"), m_fStackStepY);
    element.SetFloatSubParameter(hashstring("fIdleIconAlpha"), m_fIdleIconAlpha);
    element.SetFloatSubParameter(hashstring("fNoChangesBlinkDelay"), float(m_iBlinkDelay) / kTicksPerSecond);
    element.SetFloatSubParameter(hashstring("fShowNPCDelayTime"), float(m_iShowDelay) / kTicksPerSecond);
}

int32_t CAIWantsTalkNotifiersManager::FindNotifier(const hashstring& npc) const
{
    // A linear search returning the first match; AddNotifier keeps at most one entry per NPC.
    for (size_t i = 0; i < m_notifiers.size(); ++i) {
        if (m_notifiers[i].sNPC == npc) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void CAIWantsTalkNotifiersManager::DropNotifier(size_t index)
{
    // The entity is removed at once and then the entry is erased, so later indices shift down by
    // one.
    RemoveEntityNow(m_notifiers[index].entity);
    m_notifiers.erase(m_notifiers.begin() + std::ptrdiff_t(index));
}

void CAIWantsTalkNotifiersManager::LinkEntity(CEntity* entity)
{
    CEntity* owner = GetOwner();
    if (!entity || !owner) {
        return;
    }
    // The entity is detached from any earlier parent before being added under the owner.
    if (CEntity* parent = entity->GetParent()) {
        parent->RemoveChild(entity);
    }
    owner->AddChild(entity);
    entity->UpdateGlobalVisibility();
}

void CAIWantsTalkNotifiersManager::MakeVisuals(tNotifier& notifier)
{
    if (!notifier.entity) {
        return;
    }
    CMatrix iconPlace = IdentityMatrix;
    iconPlace.m[3][2] = -0.0001f;
    // The icon entity is named after the NPC; for example, NPC "Bob" spawns "Bob Icon".
    notifier.entity->SpawnChildEntity(hashstring_entityname(notifier.sNPC.str() + " Icon"), iconPlace);

    CLocalisation&    localisation = CLocalisation::Instance();
    const std::string name =
        localisation.TranslateString(CGameAssets::Instance().GetNPCRealName(notifier.sNPC).str());
    // The tooltip is built once here, cut to kMaxTextLength bytes, and handed to the control when
    // the notifier reaches the stack. The text child shows it only before Stacked.
    notifier.sControlToolTip =
        CutAtCodePoint(localisation.FormatTranslation("ic_wanttotalk", {CLocalisation::TextArgument(name)}),
                       kMaxTextLength);
    if (CEntity* text = notifier.entity->GetChildByName("Text")) {
        text->SetText(notifier.sControlToolTip);
        text->SetVisible(notifier.ePhase < Stacked);
        text->UpdateGlobalVisibility();
    }
}

bool CAIWantsTalkNotifiersManager::AddNotifier(const hashstring& npc)
{
    // Adding an NPC that is already listed replaces it. The old entry is dropped, and the new one
    // starts from Spawned at the end of the list.
    const int32_t existing = FindNotifier(npc);
    if (existing >= 0) {
        DropNotifier(size_t(existing));
        m_iBlinkCountdown = m_iBlinkDelay;
    }
    CEntity* entity = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(kNotifierEntity));
    if (!entity) {
        return false;
    }
    LinkEntity(entity);
    tNotifier notifier;
    notifier.entity            = entity;
    notifier.sNPC              = npc;
    notifier.sControlID        = ControlIDFor(npc);
    notifier.iDelayTickCounter = m_iWait;
    CFrontendManager& frontend = CFrontendManager::Instance();
    // Without the template control the new entity is removed and nothing is added. An earlier
    // entry for the same NPC is already gone by then.
    if (!frontend.ChangeControlID(kTemplateControlID, notifier.sControlID)) {
        RemoveEntityNow(entity);
        return false;
    }
    MakeVisuals(notifier);
    // The slide lasts at least one tick, also for an entity placed at or
    // left of the stack.
    const float t                 = std::max((EntityX(entity) - m_fStackX) / m_fSlideSpeed, 1.0f);
    notifier.fTextAlphaBlendSpeed = 255.0f / t;
    notifier.fIconAlphaBlendSpeed = (255.0f - m_fIdleIconAlpha) / t;
    m_notifiers.push_back(notifier);
    // Any change to the list restarts the pulse countdown.
    m_iBlinkCountdown = m_iBlinkDelay;
    return true;
}

bool CAIWantsTalkNotifiersManager::RemoveNotifier(const hashstring& npc)
{
    const int32_t index = FindNotifier(npc);
    if (index < 0) {
        return false;
    }
    DropNotifier(size_t(index));
    m_iBlinkCountdown = m_iBlinkDelay;
    return true;
}

bool CAIWantsTalkNotifiersManager::BlinkFirstNotifier()
{
    if (m_notifiers.empty()) {
        return false;
    }
    // Sets kBlinkTicks ticks of pulsing, which HoverAndPulse counts down only while the notifier
    // is stacked.
    m_notifiers.front().iBlinkTickCounter = kBlinkTicks;
    return true;
}

void CAIWantsTalkNotifiersManager::Tick()
{
    const bool movie = IsMovieModeOn();
    if (CEntity* owner = GetOwner()) {
        // In movie mode the stack is hidden and no notifier steps, but clicks, hover and the pulse
        // countdown still run.
        owner->SetVisible(!movie);
        owner->UpdateGlobalVisibility();
    }
    float y = m_fStackTopY;
    // Slots are assigned only to the unbroken run of stacked notifiers at the front. For example,
    // top 100 and step 40 give y 100, 140, 180.
    for (tNotifier& notifier : m_notifiers) {
        if (notifier.ePhase != Stacked) {
            break;
        }
        notifier.p2IdealPosition = CVector2(m_fStackX, y);
        y += m_fStackStepY;
    }
    if (!movie) {
        // Rising and waiting notifiers return true and stop the loop, so only one comes in at a
        // time. Sliding and stacked ones return false and let later ones step as well.
        for (tNotifier& notifier : m_notifiers) {
            if (StepNotifier(notifier)) {
                break;
            }
        }
    }
    HandleClicks();
    HoverAndPulse();
    // Counted down without stepping below the range (a delay read as
    // negative leaves the count at its floor).
    if (m_iBlinkCountdown <= 1) {
        BlinkFirstNotifier();
        m_iBlinkCountdown = m_iBlinkDelay;
    } else {
        --m_iBlinkCountdown;
    }
}

bool CAIWantsTalkNotifiersManager::StepNotifier(tNotifier& notifier)
{
    CEntity* entity = notifier.entity;
    switch (notifier.ePhase) {
    case Spawned:
        // Spawned takes no tick of its own; it falls straight into the first rise step.
        notifier.ePhase = Rising;
        [[fallthrough]];
    case Rising: {
        // y falls by the rise speed each tick and is clamped at fRiseEndY, where the phase turns
        // to Waiting. For example, from 600 at speed 10 to 500 takes ten ticks.
        float y = EntityY(entity) - m_fRiseSpeed;
        if (y <= m_fRiseEndY) {
            y               = m_fRiseEndY;
            notifier.ePhase = Waiting;
        }
        SetEntityXY(entity, EntityX(entity), y);
        return true;
    }
    // A count of 3 spends three ticks here: 3 to 2, 2 to 1, then the switch to Sliding.
    case Waiting:
        // A saved count may sit at the range's floor: step down only above 1.
        if (notifier.iDelayTickCounter <= 1) {
            notifier.ePhase = Sliding;
        } else {
            --notifier.iDelayTickCounter;
        }
        return true;
    case Sliding: {
        // Both alphas fall on every slide tick and are clamped to 0..255 only when applied.
        notifier.fIconAlpha -= notifier.fIconAlphaBlendSpeed;
        notifier.fTextAlpha -= notifier.fTextAlphaBlendSpeed;
        CEntity* text = entity ? entity->GetChildByName("Text") : nullptr;
        if (entity) {
            entity->SetAlphaFactor(ClampedAlpha(notifier.fIconAlpha), true);
        }
        if (text) {
            text->SetAlphaFactor(ClampedAlpha(notifier.fTextAlpha), false);
        }
        float x = EntityX(entity) - m_fSlideSpeed;
        // Arriving at the stack hides the text, sets the icon to the idle alpha, and hands the
        // tooltip to the NPC's control.
        if (x <= m_fStackX) {
            x               = m_fStackX;
            notifier.ePhase = Stacked;
            if (text) {
                text->SetVisible(false);
                text->UpdateGlobalVisibility();
            }
            if (entity) {
                entity->SetAlphaFactor(ClampedAlpha(m_fIdleIconAlpha), true);
            }
            if (CAIFrontendControl* control = CFrontendManager::Instance().FindControl(notifier.sControlID, true)) {
                control->SetToolTipText(notifier.sControlToolTip);
            }
        }
        SetEntityXY(entity, x, EntityY(entity));
        return false;
    }
    case Stacked: {
        const float dx       = notifier.p2IdealPosition.x - EntityX(entity);
        const float dy       = notifier.p2IdealPosition.y - EntityY(entity);
        // Moves the stack speed along the straight line to the slot and snaps once within one
        // step. For example, a distance of 50 at speed 20 takes 20, 20, then a snap of 10.
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance > m_fStackSpeed) {
            SetEntityXY(entity, EntityX(entity) + dx / distance * m_fStackSpeed,
                        EntityY(entity) + dy / distance * m_fStackSpeed);
        } else {
            SetEntityXY(entity, notifier.p2IdealPosition.x, notifier.p2IdealPosition.y);
        }
        return false;
    }
    default:
        return false;
    }
}

void CAIWantsTalkNotifiersManager::HandleClicks()
{
    std::string pressed;
    if (!FirstButtonPress(pressed)) {
        return;
    }
    // A click matches a notifier by its control id, and the notifier stays in the list afterwards.
    const hashstring id(pressed);
    for (const tNotifier& notifier : m_notifiers) {
        if (notifier.sControlID != id) {
            continue;
        }
        const hashstring npc = notifier.sNPC;
        // The map window is opened even when no live map can then be found to blink the marker.
        CWindowsManager::Instance().OpenWindow(hashstring("Windows\\Map"), std::string());
        if (CAIMapWindow* map = CAIMapWindow::GetLiveInstance()) {
            map->BlinkMarker(npc);
        }
        // The stack keeps from pulsing on its own for a long while; the
        // product is made in 64 bits and kept in range.
        const int64_t quiet = int64_t(m_iBlinkDelay) * 1024;
        // For example, a delay of 90 gives a countdown of 92160.
        m_iBlinkCountdown   = static_cast<int32_t>(
            std::min<int64_t>(std::max<int64_t>(quiet, std::numeric_limits<int32_t>::min()),
                              std::numeric_limits<int32_t>::max()));
        CBaloonHelpManager::Instance().MarkDone(BALOON_WANTS_TALK_STACK);
        return;
    }
}

void CAIWantsTalkNotifiersManager::HoverAndPulse()
{
    const enHitManager* hits = enHitManager::GetLiveInstance();
    // Only the topmost mouse hit counts; with no hit manager, nothing is hovered.
    const CEntity*      hit  = hits ? hits->GetTopmostMouseHit() : nullptr;
    for (tNotifier& notifier : m_notifiers) {
        CEntity* entity = notifier.entity;
        if (!entity) {
            continue;
        }
        // Hovering makes the icon opaque in any phase. Otherwise only stacked notifiers get the
        // pulse or the idle alpha, so a sliding one keeps its fade.
        if (hit && IsInSubtree(hit, entity)) {
            entity->SetAlphaFactor(255, true);
        } else if (notifier.ePhase == Stacked) {
            if (notifier.iBlinkTickCounter > 0) {
                --notifier.iBlinkTickCounter;
                const double pi    = std::acos(-1.0);
                // A sine with a 30-tick period, mapped from -1..1 to 0..255. For example, counter
                // 7 gives about 254 and counter 0 gives 127.
                const double alpha = (std::sin(2.0 * notifier.iBlinkTickCounter * pi / 30.0) + 1.0) * 127.5;
                entity->SetAlphaFactor(ClampedAlpha(float(alpha)), true);
            } else {
                entity->SetAlphaFactor(ClampedAlpha(m_fIdleIconAlpha), true);
            }
        }
    }
}

bool CAIWantsTalkNotifiersManager::SaveState(enXml& element) const
{
    WriteParameters(element);
    // Notifiers are saved in list order under one "Notifiers" child.
    enXml* list = element.AddChild(hashstring("Notifiers"));
    for (const tNotifier& notifier : m_notifiers) {
        notifier.Save(*list->AddChild(hashstring("Notifier")));
    }
    return true;
}

bool CAIWantsTalkNotifiersManager::LoadState(const enXml& element)
{
    // Parameters are read first, a missing list is not an error, and entries already in the list
    // are kept.
    ReadParameters(element);
    const enXml* list = element.FindChild(hashstring("Notifiers"));
    if (!list) {
        return true;
    }
    for (const enXml* saved = list->GetFirstChild(); saved; saved = saved->GetNext()) {
        tNotifier notifier;
        if (!notifier.Load(*saved)) {
            // A notifier that cannot be rebuilt stops the load with false, and those loaded before
            // it stay in the list.
            return false;
        }
        LinkEntity(notifier.entity);
        m_notifiers.push_back(notifier);
    }
    return true;
}

void CAIWantsTalkNotifiersManager::tNotifier::Save(enXml& element) const
{
    element.SetStringSubParameter(hashstring("sNPC"), sNPC.str());
    element.SetIntSubParameter(hashstring("ePhase"), ePhase);
    element.SetStringSubParameter(hashstring("sControlID"), sControlID.str());
    element.SetStringSubParameter(hashstring("sControlToolTip"), sControlToolTip);
    element.SetIntSubParameter(hashstring("iDelayTickCounter"), iDelayTickCounter);
    // The position is the entity's live place rather than a field; Load reads it back and places
    // the new entity there.
    element.SetStringSubParameter(hashstring("p2Position"), FormatFloatPair(EntityX(entity), EntityY(entity)));
    element.SetStringSubParameter(hashstring("p2IdealPosition"), FormatFloatPair(p2IdealPosition.x, p2IdealPosition.y));
    element.SetFloatSubParameter(hashstring("fTextAlpha"), fTextAlpha);
    element.SetFloatSubParameter(hashstring("fTextAlphaBlendSpeed"), fTextAlphaBlendSpeed);
    element.SetFloatSubParameter(hashstring("fIconAlpha"), fIconAlpha);
    element.SetFloatSubParameter(hashstring("fIconAlphaBlendSpeed"), fIconAlphaBlendSpeed);
    element.SetIntSubParameter(hashstring("iBlinkTickCounter"), iBlinkTickCounter);
}

bool CAIWantsTalkNotifiersManager::tNotifier::Load(const enXml& element)
{
    element.GetHashStringSubParameter(hashstring("sNPC"), sNPC);
    element.GetIntSubParameter(hashstring("ePhase"), ePhase);
    // An out-of-range phase restarts the notifier from Spawned.
    if (ePhase < Spawned || ePhase > Stacked) {
        ePhase = Spawned;
    }
    // The identifier is always the NPC's own: a saved one could name any
    // control of the game.
    sControlID = ControlIDFor(sNPC);
    if (element.GetStringSubParameter(hashstring("sControlToolTip"), sControlToolTip)) {
        sControlToolTip = CutAtCodePoint(sControlToolTip, kMaxTextLength);
    }
    // Missing keys keep the defaults of a fresh tNotifier.
    element.GetIntSubParameter(hashstring("iDelayTickCounter"), iDelayTickCounter);
    ReadPair(element, "p2IdealPosition", p2IdealPosition);
    ReadFinite(element, "fTextAlpha", fTextAlpha);
    ReadFinite(element, "fTextAlphaBlendSpeed", fTextAlphaBlendSpeed);
    ReadFinite(element, "fIconAlpha", fIconAlpha);
    ReadFinite(element, "fIconAlphaBlendSpeed", fIconAlphaBlendSpeed);
    element.GetIntSubParameter(hashstring("iBlinkTickCounter"), iBlinkTickCounter);
    CVector2 position;
    ReadPair(element, "p2Position", position);

    // A fresh entity is made on each load, and LoadState then parents it under the owner.
    entity = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(kNotifierEntity));
    if (!entity) {
        return false;
    }
    // On failure the entity is removed and the pointer reset, so nothing is linked.
    if (!CFrontendManager::Instance().ChangeControlID(kTemplateControlID, sControlID)) {
        RemoveEntityNow(entity);
        entity = nullptr;
        return false;
    }
    // MakeVisuals builds the tooltip again from the NPC, replacing the saved tooltip read above.
    MakeVisuals(*this);
    SetEntityXY(entity, position.x, position.y);
    // Only a stacked notifier gets its tooltip now; the others get it when they reach the stack.
    if (ePhase == Stacked) {
        if (CAIFrontendControl* control = CFrontendManager::Instance().FindControl(sControlID, true)) {
            control->SetToolTipText(sControlToolTip);
        }
    }
    return true;
}
