/*
 * Idle and action animations of an inhabitant, built on the character animation system. While no
 * action set is given, it counts down a random pause. When the pause runs out outside movie mode
 * with the character facing down, it plays one of the special idle animations from its list,
 * returning to Idle when that ends or a movie starts. With an action set, it switches to the
 * action only while the hero is farther away than kActionSwitchDistance. Every switch of animation
 * or direction draws a new pause; times are seconds in XML and ticks here.
 */
#include "Source/Inhabitants/CAINPCAnimationSystem.h"

#include <cmath>
#include <string>
#include <utility>

#include "Source/Informers/MovieMode.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/app/GameFrame.h"
#include "engine/base/CRandom.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

namespace
{

struct tKeys
{
    hashstring sIdleSpecialAnimations{"sIdleSpecialAnimations"};
    hashstring fIdleSpecialWaitTimeMin{"fIdleSpecialWaitTimeMin"};
    hashstring fIdleSpecialWaitTimeMax{"fIdleSpecialWaitTimeMax"};
    hashstring fIdleSpecialWaitTime{"fIdleSpecialWaitTime"};
    hashstring sIdleSpecialAnimationSet{"sIdleSpecialAnimationSet"};
    hashstring sActionAnimationSet{"sActionAnimationSet"};
    hashstring iTickCounter{"iTickCounter"};
};

const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

const hashstring& IdleName()
{
    static const hashstring s_idle("Idle");
    return s_idle;
}

bool IsSeparator(char c)
{
    return c == ';' || c == ',';
}

// Seconds in the file, ticks here; `out` is left alone when the key is
// missing.
void ReadTicks(const enXml& element, const hashstring& key, int32_t& out)
{
    float seconds = 0.0f;
    if (element.GetFloatSubParameter(key, seconds)) {
        // Truncated toward zero: 1.9 ticks gives 1, and -1.9 gives -1.
        const double ticks = std::trunc(double(seconds) * kTicksPerSecond);
        // Out-of-range seconds would make the conversion undefined.
        out = ticks > 2147483647.0 ? INT32_MAX : ticks < -2147483648.0 ? INT32_MIN : int32_t(ticks);
    }
}

}  // namespace

CAINPCAnimationSystem::CAINPCAnimationSystem(CEntity& owner) : CAICharacterAnimationSystem(owner) {}

CAINPCAnimationSystem::CAINPCAnimationSystem(const enXml& element) : CAICharacterAnimationSystem(element)
{
    const tKeys& k = Keys();
    std::string  names;
    element.GetStringSubParameter(k.sIdleSpecialAnimations, names);
    if (!names.empty()) {
        size_t start = 0;
        // Each ';' or ',' ends a name and the end of the string ends the last, so "a;b" gives two
        // names and "a,,b" three, the middle one empty; nothing is trimmed.
        for (size_t i = 0; i <= names.size(); ++i) {
            if (i == names.size() || IsSeparator(names[i])) {
                m_sIdleSpecialAnimations.emplace_back(names.substr(start, i - start));
                start = i + 1;
            }
        }
    }
    ReadTicks(element, k.fIdleSpecialWaitTimeMin, m_fIdleSpecialWaitTimeMin);
    ReadTicks(element, k.fIdleSpecialWaitTimeMax, m_fIdleSpecialWaitTimeMax);
    // Swapped so that the span in DrawPause is at least 1.
    if (m_fIdleSpecialWaitTimeMax < m_fIdleSpecialWaitTimeMin) {
        std::swap(m_fIdleSpecialWaitTimeMin, m_fIdleSpecialWaitTimeMax);
    }
    // The first pause is drawn once both bounds are known.
    DrawPause();
}

CAINPCAnimationSystem::~CAINPCAnimationSystem() = default;

void CAINPCAnimationSystem::DrawPause()
{
    // Computed in 64 bits, so max - min + 1 cannot overflow even for the widest bounds.
    const int64_t span = int64_t(m_fIdleSpecialWaitTimeMax) - m_fIdleSpecialWaitTimeMin + 1;
    // Example: min 100 and max 199 give a span of 100; a draw of 16384 gives 100 + 16384 * 100 /
    // 32768 = 150 ticks.
    const int64_t pause = m_fIdleSpecialWaitTimeMin + int64_t(CRandom::Next()) * span / 32768;
    m_fIdleSpecialWaitTime = int32_t(pause);
    // The countdown restarts from the drawn pause.
    m_iTickCounter         = m_fIdleSpecialWaitTime;
}

bool CAINPCAnimationSystem::SwitchAnimation(const hashstring& name)
{
    DrawPause();
    return CAICharacterAnimationSystem::SwitchAnimation(name);
}

void CAINPCAnimationSystem::SetDirection(int32_t direction)
{
    DrawPause();
    CAICharacterAnimationSystem::SetDirection(direction);
}

void CAINPCAnimationSystem::SetActionAnimation(const hashstring& name)
{
    // An empty action returns to Idle. A new action is switched to at once only in movie mode;
    // otherwise Tick switches to it once the hero is far enough away.
    m_sActionAnimationSet = name;
    if (name.empty()) {
        SwitchAnimation(IdleName());
    } else if (IsMovieModeOn()) {
        SwitchAnimation(name);
    }
}

void CAINPCAnimationSystem::Tick()
{
    const bool movie = IsMovieModeOn();
    if (m_sActionAnimationSet.empty()) {
        // Pre-decrement: a pause of 150 runs out on the 150th tick.
        if (--m_iTickCounter < 1) {
            if (!movie && GetDirection() == CD_Down && !m_sIdleSpecialAnimations.empty()) {
                // Example: a draw of 20000 with three names gives index 20000 * 3 / 32768 = 1.
                const size_t index = size_t(int64_t(CRandom::Next()) * int64_t(m_sIdleSpecialAnimations.size()) / 32768);
                m_sIdleSpecialAnimationSet = m_sIdleSpecialAnimations[index];
                SwitchAnimation(m_sIdleSpecialAnimationSet);
            }
            // A new pause follows every expiry, whether or not a special animation started.
            DrawPause();
        }
        if (!m_sIdleSpecialAnimationSet.empty()) {
            // Another switch has replaced the special animation, so it is forgotten and the base
            // ticks as usual.
            if (GetActiveAnimationName() != m_sIdleSpecialAnimationSet) {
                m_sIdleSpecialAnimationSet = hashstring();
                CAICharacterAnimationSystem::Tick();
                return;
            }
            // A finished special animation, or any movie, returns the character to Idle.
            if (!IsAnimationPlaying() || movie) {
                m_sIdleSpecialAnimationSet = hashstring();
                SwitchAnimation(IdleName());
            }
        }
    } else if (GetActiveAnimationName() != m_sActionAnimationSet) {
        CVector3 hero;
        const CEntity* const owner = GetOwner();
        // With no owner or no known hero position, the current animation is kept.
        if (owner && ScenarioTopicInstance().GetObjectPosition(hashstring("Hero"), hero, false)) {
            const CMatrix& matrix = owner->GetMatrix();
            const float    dx     = hero.x - matrix.m[3][0];
            const float    dy     = hero.y - matrix.m[3][1];
            // Example: a hero 30 across and 40 up is 50 away; the action starts only if 50 exceeds
            // kActionSwitchDistance.
            if (std::sqrt(dx * dx + dy * dy) > kActionSwitchDistance) {
                SwitchAnimation(m_sActionAnimationSet);
                CAICharacterAnimationSystem::Tick();
                return;
            }
        }
    }
    CAICharacterAnimationSystem::Tick();
}

bool CAINPCAnimationSystem::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    std::string  names;
    for (size_t i = 0; i < m_sIdleSpecialAnimations.size(); ++i) {
        // Names are joined with commas, which both parsers split on.
        names += (i ? "," : "") + m_sIdleSpecialAnimations[i].str();
    }
    element.SetStringSubParameter(k.sIdleSpecialAnimations, names);
    // Ticks are written back as seconds through kTickInterval.
    element.SetFloatSubParameter(k.fIdleSpecialWaitTimeMin, float(m_fIdleSpecialWaitTimeMin) * kTickInterval);
    element.SetFloatSubParameter(k.fIdleSpecialWaitTimeMax, float(m_fIdleSpecialWaitTimeMax) * kTickInterval);
    element.SetFloatSubParameter(k.fIdleSpecialWaitTime, float(m_fIdleSpecialWaitTime) * kTickInterval);
    element.SetStringSubParameter(k.sIdleSpecialAnimationSet, m_sIdleSpecialAnimationSet.str());
    element.SetStringSubParameter(k.sActionAnimationSet, m_sActionAnimationSet.str());
    // The counter is stored in ticks, not seconds, so a load resumes the pause where it stopped.
    element.SetIntSubParameter(k.iTickCounter, m_iTickCounter);
    return CAICharacterAnimationSystem::SaveState(element);
}

bool CAINPCAnimationSystem::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    m_sIdleSpecialAnimations.clear();
    std::string names;
    if (element.GetStringSubParameter(k.sIdleSpecialAnimations, names)) {
        size_t start = 0;
        for (size_t i = 0; i <= names.size(); ++i) {
            // Characters inside a name are skipped; a separator or the end of the string closes a
            // piece.
            if (i < names.size() && !IsSeparator(names[i])) {
                continue;
            }
            const std::string piece = names.substr(start, i - start);
            start                   = i + 1;
            if (piece.empty()) {
                continue;
            }
            const size_t first = piece.find_first_not_of(" \t\r\n");
            if (first == std::string::npos) {
                // A piece of only whitespace ends the reading, so later names are not read.
                break;
            }
            const size_t last = piece.find_first_of(" \t\r\n", first);
            // Leading whitespace is dropped and the name ends at the first inner whitespace, so "
            // a b" keeps "a".
            m_sIdleSpecialAnimations.emplace_back(piece.substr(first, last == std::string::npos ? last : last - first));
        }
    }
    ReadTicks(element, k.fIdleSpecialWaitTimeMin, m_fIdleSpecialWaitTimeMin);
    ReadTicks(element, k.fIdleSpecialWaitTimeMax, m_fIdleSpecialWaitTimeMax);
    // Keys missing from the element leave the current values.
    ReadTicks(element, k.fIdleSpecialWaitTime, m_fIdleSpecialWaitTime);
    std::string name;
    if (element.GetStringSubParameter(k.sIdleSpecialAnimationSet, name)) {
        m_sIdleSpecialAnimationSet = hashstring(name);
    }
    if (element.GetStringSubParameter(k.sActionAnimationSet, name)) {
        m_sActionAnimationSet = hashstring(name);
    }
    element.GetIntSubParameter(k.iTickCounter, m_iTickCounter);
    return CAICharacterAnimationSystem::LoadState(element);
}

void RegisterInhabitantClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAINPCAnimationSystem", CAIBoot::MakeCreators<CAINPCAnimationSystem>());
}
