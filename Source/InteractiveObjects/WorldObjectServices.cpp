/*
 * Small stateless helpers shared by the world-object components. They find the hero through the
 * player character's live instance, send texts and sounds to the localisation and music managers,
 * and read or write the translation row of an entity's matrix. They also convert durations between
 * seconds and ticks for entity files and saves.
 */
#include "Source/InteractiveObjects/WorldObjectServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/app/GameFrame.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CEntity.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {


}  // namespace

bool GetHeroGroundPosition(CVector2& position)
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!hero) {
        return false;
    }
    position = hero->GetGroundPosition();
    return true;
}

void ShowLocalisedTextAbovePlayer(const std::string& key)
{
    ShowFlyingTextAbovePlayer(CLocalisation::Instance().TranslateString(key), 0xFFFFFFFFu);
}

void PlaySoundEvent(const std::string& name)
{
    CMusicManager::Instance().PlaySoundByName(name);
}

CVector3 GetEntityPosition(const CEntity& entity)
{
    const CMatrix& m = entity.GetMatrix();
    // Row 3 of the matrix holds the translation; here it is the local matrix, while
    // GetEntityWorldPoint reads the global one.
    return CVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void SetEntityPosition(CEntity& entity, const CVector3& position)
{
    CMatrix& m = entity.Matrix();
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
}

CVector2 GetEntityWorldPoint(const CEntity& entity)
{
    const CMatrix& m = entity.GetGlobalMatrix();
    return CVector2(m.m[3][0], m.m[3][1]);
}

void ReportNoRoomInInventory()
{
    ShowLocalisedTextAbovePlayer("pop_invnospace");
    PlaySoundEvent("error");
    Interface::EnableBaloonToSpawn(BALOON_TRASH);
}

bool StrokesForToolLevel(int32_t level, const int32_t (&counts)[3], int32_t& strokes)
{
    if (level < 1) {
        return false;
    }
    // Levels above 3 are clamped to the last slot before the lookup. For example, level 5 with
    // counts {4, 2, 0} reads counts[2] = 0, which the max raises to 1 stroke; level 2 reads
    // counts[1] = 2.
    strokes = std::max(1, counts[std::min(level, 3) - 1]);
    return true;
}

bool ReadSecondsAsTicks(const enXml& element, const hashstring& key, int32_t& ticks)
{
    float seconds = 0.0f;
    if (!element.GetFloatSubParameter(key, seconds)) {
        return false;
    }
    ticks = SecondsToTicks(seconds);
    return true;
}

void WriteSavedSeconds(enXml& element, const hashstring& key, int32_t ticks)
{
    char text[32];
    // "%.9g" keeps nine significant digits, which is enough for any float to read back to the same
    // value.
    std::snprintf(text, sizeof(text), "%.9g", double(float(ticks) * kTickInterval));
    element.SetStringSubParameter(key, text);
}

bool ReadSavedSeconds(const enXml& element, const hashstring& key, int32_t& ticks)
{
    float seconds = 0.0f;
    if (!element.GetFloatSubParameter(key, seconds)) {
        return false;
    }
    // Adding 0.5 before the floor rounds to the nearest tick. A product that lands just under a
    // whole tick, such as 6.9999, still becomes 7 instead of being cut to 6.
    ticks = TruncateToInt(std::floor(double(seconds) * kTicksPerSecond + 0.5));
    return true;
}

void AdvanceTickCounter(int32_t& counter)
{
    // The counter saturates at the largest int32_t, because incrementing past it would be signed
    // overflow.
    if (counter < std::numeric_limits<int32_t>::max()) {
        ++counter;
    }
}
