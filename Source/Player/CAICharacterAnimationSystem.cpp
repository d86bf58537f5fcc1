/*
 * Runs a character's animation set and turns angles and vectors into one of the eight facings. The
 * system reads comma-separated sub-entity names from data or a save. On first use
 * ResolveAnimations hides each named child and lists the ones that carry a CAICharacterAnimation;
 * every later call works on that list through an index and a name for the active entry. Switching
 * hides the old sub-entity, shows the new one and plays it with the stored facing. The two free
 * functions map onto the same direction enum.
 */
#include "Source/Player/CAICharacterAnimationSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{
struct tKeys
{
    hashstring sAnimations{"sAnimations"}, sInitialAnimation{"sInitialAnimation"};
    hashstring eDirection{"eDirection"}, iActiveAnimation{"iActiveAnimation"};
};
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// The global update follows the visibility change so the child's effective visibility changes at
// once.
void SetSubEntityVisible(CEntity& entity, bool visible)
{
    entity.SetVisible(visible);
    entity.UpdateGlobalVisibility();
}
}   // namespace

CAICharacterAnimationSystem::CAICharacterAnimationSystem(CEntity& owner) : C_AI(&owner) {}

// Only reads the names; the sub-entities are found on first use by ResolveAnimations.
CAICharacterAnimationSystem::CAICharacterAnimationSystem(const enXml& element)
{
    element.GetStringSubParameter(Keys().sAnimations, m_sAnimations);
    element.GetStringSubParameter(Keys().sInitialAnimation, m_sInitialAnimation);
}

CAICharacterAnimationSystem::~CAICharacterAnimationSystem() = default;

void CAICharacterAnimationSystem::ResolveAnimations()
{
    if (m_bResolved) {
        return;
    }
    // Set before the work because SetDirection and SwitchAnimation below call ResolveAnimations
    // again; the early return stops that recursion.
    m_bResolved = true;
    CEntity* const owner = GetOwner();
    // Pieces stand as written: blanks stay and empty pieces are names too.
    size_t start = 0;
    // Example: "Idle,Walk" gives "Idle" then "Walk"; "Idle," gives "Idle" and an empty name; an
    // empty string gives one empty name. When the last piece ends at the string's end, start
    // passes the size and the loop stops. Without an owner the loop does not run, yet the system
    // still counts as resolved.
    while (owner && start <= m_sAnimations.size()) {
        const size_t      end = std::min(m_sAnimations.find(',', start), m_sAnimations.size());
        const std::string piece = m_sAnimations.substr(start, end - start);
        start = end + 1;
        CEntity* const sub = owner->GetChildByName(piece);
        if (!sub) {
            CDebugLog::Instance().LogLevel(1, "Cannot find animation subentity %s for entity %s", piece.c_str(),
                                           owner->GetName().c_str());
            continue;
        }
        // Every found child is hidden, including one without an animation component, which is then
        // left off the list.
        SetSubEntityVisible(*sub, false);
        if (auto* animation = dynamic_cast<CAICharacterAnimation*>(sub->GetLifeTimeAI())) {
            m_animations.emplace_back(hashstring(piece), animation);
        }
    }
    // A fresh system that was not loaded faces down and plays the initial animation if one is
    // named; otherwise nothing is active.
    if (m_bApplyInitial) {
        m_iActiveAnimation = -1;
        SetDirection(CD_Down);
        if (!m_sInitialAnimation.empty()) {
            SwitchAnimation(hashstring(m_sInitialAnimation));
        }
        return;
    }
    if (m_animations.empty()) {
        m_iActiveAnimation = -1;
        return;
    }
    // A loaded index outside the list falls back to the first entry; for example, 5 with three
    // entries gives 0.
    if (m_iActiveAnimation < 0 || size_t(m_iActiveAnimation) >= m_animations.size()) {
        m_iActiveAnimation = 0;
    }
    m_sActiveName = m_animations[size_t(m_iActiveAnimation)].first;
    ShowSubEntity(m_animations[size_t(m_iActiveAnimation)].second, true);
}

void CAICharacterAnimationSystem::ShowSubEntity(CAICharacterAnimation* animation, bool visible)
{
    if (CEntity* sub = animation ? animation->GetOwner() : nullptr) {
        SetSubEntityVisible(*sub, visible);
    }
}

CAICharacterAnimation* CAICharacterAnimationSystem::GetActiveAnimation()
{
    ResolveAnimations();
    if (m_iActiveAnimation < 0 || size_t(m_iActiveAnimation) >= m_animations.size()) {
        return nullptr;
    }
    return m_animations[size_t(m_iActiveAnimation)].second;
}

void CAICharacterAnimationSystem::Tick()
{
    ResolveAnimations();
}

bool CAICharacterAnimationSystem::SwitchAnimation(const hashstring& name)
{
    ResolveAnimations();
    // The active animation is not restarted.
    if (name == m_sActiveName) {
        return true;
    }
    const auto found = std::find_if(m_animations.begin(), m_animations.end(),
                                     [&](const auto& entry) { return entry.first == name; });
    if (found == m_animations.end()) {
        CDebugLog::Instance().LogLevel(1, "Cannot switch to missing animation %s", name.c_str());
        return false;
    }
    // Hides the old entry before the index changes, while GetActiveAnimation still returns it.
    ShowSubEntity(GetActiveAnimation(), false);
    m_iActiveAnimation = int32_t(found - m_animations.begin());
    m_sActiveName = name;
    ShowSubEntity(found->second, true);
    // The new animation starts with the system's facing, so a facing set while another animation
    // was active carries over.
    found->second->Play(m_eDirection);
    return true;
}

void CAICharacterAnimationSystem::SetDirection(int32_t direction)
{
    ResolveAnimations();
    // Stored even without an active animation, so the next switch plays with it.
    m_eDirection = direction;
    if (CAICharacterAnimation* active = GetActiveAnimation()) {
        active->SetDirection(direction);
    }
}

bool CAICharacterAnimationSystem::IsAnimationPlaying()
{
    const CAICharacterAnimation* active = GetActiveAnimation();
    return active && active->IsPlaying();
}

float CAICharacterAnimationSystem::GetAnimationPosition()
{
    const CAICharacterAnimation* active = GetActiveAnimation();
    return active ? active->GetPosition() : 0.0f;
}

bool CAICharacterAnimationSystem::SetAnimationPosition(float position)
{
    CAICharacterAnimation* active = GetActiveAnimation();
    return active && active->SetPosition(position);
}

int32_t CAICharacterAnimationSystem::GetAnimationFrame()
{
    const CAICharacterAnimation* active = GetActiveAnimation();
    return active ? active->GetFrame() : 0;
}

bool CAICharacterAnimationSystem::SetAnimationFrame(int32_t frame)
{
    CAICharacterAnimation* active = GetActiveAnimation();
    return active && active->SetFrame(frame);
}

const CVector2& CAICharacterAnimationSystem::GetCurrentAnchor()
{
    static const CVector2 s_none(0.0f, 0.0f);
    const CAICharacterAnimation* active = GetActiveAnimation();
    return active ? active->GetCurrentAnchor() : s_none;
}

void CAICharacterAnimationSystem::SetInWater(bool inWater)
{
    if (CAICharacterAnimation* active = GetActiveAnimation()) {
        active->SetInWater(inWater);
    }
}

void CAICharacterAnimationSystem::RestartAnimation()
{
    if (CAICharacterAnimation* active = GetActiveAnimation()) {
        active->Play(m_eDirection);
    }
}

void CAICharacterAnimationSystem::ApplyAnimationFrame()
{
    if (CAICharacterAnimation* active = GetActiveAnimation()) {
        active->ApplyFrame();
    }
}

void CAICharacterAnimationSystem::AddEventListener(CAICharacterAnimation::CEventListener* listener,
                                                   const hashstring& name)
{
    ResolveAnimations();
    for (const auto& entry : m_animations) {
        // The empty name matches every entry; a name listed twice gets the listener on each entry.
        if (name.empty() || entry.first == name) {
            entry.second->AddEventListener(listener);
        }
    }
}

bool CAICharacterAnimationSystem::SaveState(enXml& element) const
{
    element.SetStringSubParameter(Keys().sAnimations, m_sAnimations);
    element.SetStringSubParameter(Keys().sInitialAnimation, m_sInitialAnimation);
    element.SetIntSubParameter(Keys().eDirection, m_eDirection);
    // Saves the facing and the index, not the list; LoadState rebuilds the list from the names.
    element.SetIntSubParameter(Keys().iActiveAnimation, m_iActiveAnimation);
    return true;
}

bool CAICharacterAnimationSystem::LoadState(const enXml& element)
{
    element.GetStringSubParameter(Keys().sAnimations, m_sAnimations);
    element.GetStringSubParameter(Keys().sInitialAnimation, m_sInitialAnimation);
    element.GetIntSubParameter(Keys().eDirection, m_eDirection);
    element.GetIntSubParameter(Keys().iActiveAnimation, m_iActiveAnimation);
    // Cleared so ResolveAnimations keeps the loaded index and name instead of playing the initial
    // animation.
    m_bApplyInitial = false;
    ResolveAnimations();
    return true;
}

CharacterDirection GetDirectionFromAngle(float angle)
{
    // Two 22.5-degree sectors per facing, except Up, which owns the first and the last sector at
    // the two ends of the range.
    static const CharacterDirection s_sectors[16] = {
        CD_Up,   CD_UpLeft,    CD_UpLeft,    CD_Left,  CD_Left,  CD_DownLeft, CD_DownLeft, CD_Down,
        CD_Down, CD_DownRight, CD_DownRight, CD_Right, CD_Right, CD_UpRight,  CD_UpRight,  CD_Up,
    };
    // NaN counts as the lower bound.
    const float clamped = angle >= -180.0f ? std::min(angle, 180.0f) : -180.0f;
    // The single float nearest 1/22.5, slightly above it: a boundary angle
    // falls into the upper sector.
    const float sector = std::trunc((clamped + 180.0f) * 0.044444446f);
    // Example: 0 gives (0 + 180) * k = 8, index 8, Down; 90 gives 12, Right; 180 gives just above
    // 16, clamped to 15, Up; NaN gives index 0, Up.
    return s_sectors[std::clamp(int(sector), 0, 15)];
}

CharacterDirection GetDirectionFromVector(const CVector2& vector)
{
    const float length = std::sqrt(vector.x * vector.x + vector.y * vector.y);
    const float ratio = std::fabs(vector.y) / length;
    // The zero vector's ratio is NaN and counts as below the first threshold.
    if (!(ratio >= 0.38268343f)) {
        return vector.x < 0.0f ? CD_Left : CD_Right;
    }
    // Example (3, 4): length 5 and ratio 0.8 lie between the thresholds, and positive y and x give
    // DownRight. (10, 1) falls below the first threshold and gives Right.
    if (ratio > 0.92387950f) {
        return vector.y < 0.0f ? CD_Up : CD_Down;
    }
    if (vector.y < 0.0f) {
        return vector.x < 0.0f ? CD_UpLeft : CD_UpRight;
    }
    return vector.x < 0.0f ? CD_DownLeft : CD_DownRight;
}

void RegisterCharacterAnimationSystemClass(CAIBoot& boot)
{
    boot.RegisterAIClass("CAICharacterAnimationSystem", CAIBoot::MakeCreators<CAICharacterAnimationSystem>());
}
