// The hero's glow, the ghost forest and his footsteps: what he does by
// himself every tick or every step.
#include <algorithm>

#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/LightSources/CAILightSource.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/components/CAIFootStepsSurface.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace
{
// Compared with GetCurrentLocation() in UpdateGhostForest to tell whether the hero stands in the
// ghost forest.
constexpr uint8_t kGhostForestLocation = 11;

// Process-wide, as the ghost forest is one place whoever walks in it.
int32_t s_iGhostForestUpdateCountdown = kTicksPerSecond;
// Ticks left until the next red flash and heartbeat while the forest drains the hero; it counts
// down only on ticks when the drain is applied.
int32_t s_iRedFlashCountdown = kTicksPerSecond;

// Spawns the named effect entity at the identity matrix and returns it, or null; most callers drop
// the result and let the effect live on its own.
CEntity* CreateEffect(const char* name)
{
    return gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name), IdentityMatrix, false);
}

// Footstep tables can leave a name empty when the XML has no such attribute; an empty name plays
// nothing.
void Play(const std::string& name)
{
    if (!name.empty()) {
        CMusicManager::Instance().PlaySoundByName(name);   // the handle goes at once
    }
}

// Texture 2 is used while the forest look is on and 1 when it is off, and the forest terrain is
// shown only while on.
void SetGhostForestTerrain(bool on)
{
    CBroker& broker = CBroker::Instance();
    broker.SetIntSubParameter("View\\Terrain\\GhostForest\\iTexture", on ? 2 : 1);
    broker.SetBoolSubParameter("View\\Terrain\\GhostForest\\bVisible", on);
}

// A null element leaves both strings as they were, so a missing surface child keeps the sounds
// read before.
void ReadSteps(const enXml* element, std::string& walk, std::string& run)
{
    if (element) {
        element->GetStringAttribute("Walk", walk);
        element->GetStringAttribute("Run", run);
    }
}
}   // namespace

// The three fixed cases keep their old sounds when their child is absent, but the OnSurfaces list
// is rebuilt in child order, so the n-th child serves terrain pattern n in OnAnimationEvent; with
// no FootStepsSounds at all nothing changes, not even the list.
void CAIPlayerCharacter::ReadFootStepsSounds(const enXml& element)
{
    const enXml* steps = element.FindChild("FootStepsSounds");
    if (!steps) {
        return;
    }
    ReadSteps(steps->FindChild("UnknownSurface"), m_unknownSurfaceSteps.sWalk, m_unknownSurfaceSteps.sRun);
    ReadSteps(steps->FindChild("InTheShallowWater"), m_shallowWaterSteps.sWalk, m_shallowWaterSteps.sRun);
    ReadSteps(steps->FindChild("InTheSwampWater"), m_swampWaterSteps.sWalk, m_swampWaterSteps.sRun);
    // Cleared first so that reading again does not append a second copy of the surface list.
    m_surfaceSteps.clear();
    if (const enXml* surfaces = steps->FindChild("OnSurfaces")) {
        for (const enXml* surface = surfaces->GetFirstChild(); surface; surface = surface->GetNext()) {
            // An entry is added for every child, even one without attributes, so positions stay
            // aligned with pattern numbers.
            m_surfaceSteps.emplace_back();
            ReadSteps(surface, m_surfaceSteps.back().sWalk, m_surfaceSteps.back().sRun);
        }
    }
}

void CAIPlayerCharacter::UpdateGlow(bool movie)
{
    CBroker&       broker = CBroker::Instance();
    // Starting value, so full alpha is kept unless the broker supplies one; only the top byte is
    // carried into every later write.
    uint32_t       selfIllum = 0xFF000000u;
    broker.GetDwordSubParameter("View\\Player\\dwSelfIllum", selfIllum);
    const uint32_t alpha = selfIllum >> 24;
    const bool     has = CInventoryManager::Instance().IsAbilityAvailable("Ability_Glow");
    const bool     torch = broker.GetBoolSubParameterRet("View\\bTorchOn", false);
    // Without the ability or without the torch the colour channels go to black and only the alpha
    // survives.
    if (!(has && torch)) {
        broker.SetDwordSubParameter("View\\Player\\dwSelfIllum", alpha << 24);
    }
    float f = 0.0f;
    // Without the ability f stays 0, which darkens the glow light below; with the ability and no
    // torch the early return leaves the light as it was.
    if (has) {
        float glow = broker.GetFloatSubParameterRet("Game\\fGlow", 0.0f);
        if (!movie) {
            // Torch on drains the meter by the consumption speed, torch off refills it by the
            // accumulation speed; in a movie it holds still.
            glow += torch ? -m_fGlowConsumptionSpeed : m_fGlowAccumulationSpeed;
        }
        glow = std::min(std::max(glow, 0.0f), 100.0f);
        broker.SetFloatSubParameter("Game\\fGlow", glow);
        if (!torch) {
            return;   // the light keeps its last strength
        }
        // Glow of 10 or more gives full colour; e.g. glow 4 gives f 0.4, and colour 0x00C08040
        // becomes r 0x4C, g 0x33, b 0x19 after truncation.
        f = std::min(std::max(glow * 0.1f, 0.0f), 1.0f);
        const uint32_t c = m_dwGlowSelfIllumColor;
        const uint32_t r = uint32_t(float((c >> 16) & 0xFFu) * f);
        const uint32_t g = uint32_t(float((c >> 8) & 0xFFu) * f);
        const uint32_t b = uint32_t(float(c & 0xFFu) * f);
        broker.SetDwordSubParameter("View\\Player\\dwSelfIllum", (alpha << 24) | (r << 16) | (g << 8) | b);
    }
    // The light source child must be named "Glow Light Source" and carry a CAILightSource;
    // otherwise only the self-illumination changes.
    const CEntity* const owner = GetOwner();
    const CEntity* const glow = owner ? owner->GetChildByName("Glow Light Source") : nullptr;
    const auto* const    component = glow ? dynamic_cast<const CAILightSource*>(glow->GetLifeTimeAI()) : nullptr;
    if (component && component->GetLight()) {
        component->GetLight()->SetIntensityMultiplier(f);
    }
}

// The countdown is shared by the process, so the look is re-decided only once per
// m_iGhostForestUpdateLag + 1 ticks, while the drain below runs on every tick.
void CAIPlayerCharacter::UpdateGhostForest(bool movie)
{
    CBroker&      broker = CBroker::Instance();
    const uint8_t location = GetCurrentLocation();
    // Cells without a location count as the forest: the level's edges drain too.
    const bool inside = location == 0 || location == kGhostForestLocation;
    // The magic forces the look on and also stops the drain.
    const bool magic = broker.GetBoolSubParameterRet("View\\Magic\\bMagic4Active", false);

    // It starts at kTicksPerSecond, so the first check comes after kTicksPerSecond + 1 ticks and
    // later ones after the lag + 1.
    if (--s_iGhostForestUpdateCountdown < 0) {
        s_iGhostForestUpdateCountdown = m_iGhostForestUpdateLag;
        // The look comes on with the magic, or inside the forest once energy falls below the
        // run-mode-off threshold; it goes off when neither holds.
        const bool on = magic || (inside && GetPlayerEnergy() < m_fRunModeOffEnergyThreshold);
        // Effects fire only on a change, not at every check.
        if (on != m_bGhostForestLook) {
            const bool wasOn = m_bGhostForestLook;
            m_bGhostForestLook = on;
            SetGhostForestTerrain(on);
            // The blue flash and rings play both when the look turns on and when it turns off.
            CreateEffect("FullScreenSaturateBlue");
            if (CEntity* rings = CreateEffect("RingWavesEffect")) {
                if (const CEntity* owner = GetOwner()) {
                    // Only x and y follow the hero; z stays as the effect was created.
                    rings->Matrix().m[3][0] = owner->GetGlobalMatrix().m[3][0];
                    rings->Matrix().m[3][1] = owner->GetGlobalMatrix().m[3][1];
                }
            }
            // The falling sound plays only when low energy, not magic, turns the look on.
            if (!wasOn && !magic) {
                Play("hero_ghostforest_down");
            }
        }
    }

    // A hero already going down is not drained: a drain during the fall
    // from sitting would start his fall again, and he would never die.
    if (inside && !movie && !magic && !IsFallingOrDead()) {
        // Applied every qualifying tick; the result of TakeDamage is not used here.
        TakeDamage(m_fGhostForestEnergyConsumption, false, false);
        if (--s_iRedFlashCountdown < 0) {
            // Flashes come at the walk interval while energy is below the threshold and at the run
            // interval above it.
            s_iRedFlashCountdown = GetPlayerEnergy() < m_fRunModeOffEnergyThreshold ? m_iGhostForestRedScreenTimeWalk
                                                                                     : m_iGhostForestRedScreenTimeRun;
            CreateEffect("FullScreenSaturateRed");
            CAIInteractiveMusic::NotifyEvent("Ghost");
            Play("hero_heart_attack");
        }
    }
}

// Does nothing if the look is already off; it leaves both countdowns as they were and plays no
// rings or sound.
void CAIPlayerCharacter::ResetGhostForest(bool flash)
{
    if (!m_bGhostForestLook) {
        return;
    }
    m_bGhostForestLook = false;
    SetGhostForestTerrain(false);
    if (flash) {
        CreateEffect("FullScreenSaturateBlue");
    }
}

// Returns true only for the two footstep events, so any other animation event goes on to other
// handlers.
bool CAIPlayerCharacter::OnAnimationEvent(const hashstring& eventID, int32_t /*step*/, const hashstring& /*owner*/)
{
    static const hashstring s_walk("WalkFootStep"), s_run("RunFootStep");
    if (eventID != s_walk && eventID != s_run) {
        return false;
    }
    const bool   run = eventID == s_run;
    // Chooses the run or walk sound of a table entry; the result is copied into name.
    const auto   pick = [run](const tStepSounds& steps) -> const std::string& { return run ? steps.sRun : steps.sWalk; };
    std::string  name = pick(m_unknownSurfaceSteps);
    std::string  walkEvent, runEvent;
    const CLevel& level = CLevelManager::Instance().GetLevel();
    CollisionCell cell;
    // A point outside the collision grid counts as Blocked, which leads to the terrain branch
    // below.
    const uint8_t type = CLevel::WorldToCollisionCell(m_p2Origin, cell, true)
                             ? uint8_t(level.GetCollisionByte(cell) & kCollisionTypeMask)
                             : uint8_t(CollisionCellType::Blocked);
    // Order of choice: a footstep surface component wins, then shallow water, then swamp water,
    // then the terrain pattern; the unknown-surface sound stays if none applies.
    if (CAIFootStepsSurface::FindSurfaceAt(m_p2Origin, walkEvent, runEvent)) {
        name = run ? runEvent : walkEvent;
    } else if (type == uint8_t(CollisionCellType::ShallowWater)) {
        name = pick(m_shallowWaterSteps);
    } else if (type == uint8_t(CollisionCellType::SwampWater)) {
        name = pick(m_swampWaterSteps);
    } else {
        CollisionCell mapCell;
        uint32_t      surface = 0;
        if (CLevel::WorldToMapCell(m_p2Origin, mapCell)) {
            const tTerrainLayers& layers = level.GetTerrainCell(mapCell.x, mapCell.y);
            // An empty layer list gives pattern 0; otherwise the low byte of the first layer's
            // pattern, e.g. 0x103 gives 3 and picks the fourth OnSurfaces entry.
            surface = layers.empty() ? 0u : uint32_t(layers.front().iPattern) & 0xFFu;
        }
        // A pattern beyond the list keeps the unknown-surface sound.
        if (surface < m_surfaceSteps.size()) {
            name = pick(m_surfaceSteps[surface]);
        }
    }
    Play(name);
    return true;
}
