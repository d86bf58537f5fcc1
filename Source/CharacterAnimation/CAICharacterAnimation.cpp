/*
 * Drives a character's sprite-sheet animation in eight facing directions. One shared frame state
 * steps through a grid of cells or a listed frame order, and the current cell goes into the owner
 * model's texture matrix. Construction from XML reads the grid and timing first, then each
 * direction's textures, mirroring and anchors, then a per-frame event table. Every direction
 * record points at the same frame state, so they all step together. Tick waits out delays, steps
 * forward or back for loop and bounce, fires each newly reached frame's event and copies the cell
 * onto an optional shadow model; SaveState and LoadState round-trip data and counters.
 */
#include "Source/CharacterAnimation/CAICharacterAnimation.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <limits>
#include <sstream>

#include "engine/base/CRandom.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CModel.h"
#include "engine/sound/CMusicManager.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"
#include "engine/xml/enXml.h"

namespace
{
// Anchor lists and the event table are as long as the animation's steps; a
// damaged file claiming millions of steps must not make them that long.
constexpr int32_t kMaxTableSteps = 1 << 16;

// The hashed key and tag names used by every XML read and write, built together so no lookup
// hashes a literal again.
struct tKeys
{
    hashstring iNumStepsU{"iNumStepsU"}, iNumStepsV{"iNumStepsV"}, iNumSteps{"iNumSteps"}, iStart{"iStart"};
    hashstring bRandomStartFrame{"bRandomStartFrame"}, fStepU{"fStepU"}, fStepV{"fStepV"};
    hashstring fOriginU{"fOriginU"}, fOriginV{"fOriginV"}, iDelay{"iDelay"}, bLooped{"bLooped"};
    hashstring iLoopDelay{"iLoopDelay"}, bBounce{"bBounce"}, iBounceDelay{"iBounceDelay"};
    hashstring iStepU{"iStepU"}, iStepV{"iStepV"}, iStep{"iStep"}, iDelayedTicks{"iDelayedTicks"};
    hashstring bLoopFinished{"bLoopFinished"}, iLoopDelayCounter{"iLoopDelayCounter"}, bBounced{"bBounced"};
    hashstring iBounceDelayCounter{"iBounceDelayCounter"}, sFramesOrder{"sFramesOrder"};
    hashstring bInTheWater{"bInTheWater"}, sShadowEntity{"sShadowEntity"}, eDirection{"eDirection"};
    hashstring eShadowDirection{"eShadowDirection"}, iPrevFrameChecked{"iPrevFrameChecked"};
    hashstring Directions{"Directions"}, Direction{"Direction"}, Name{"Name"};
    hashstring bMirrorU{"bMirrorU"}, bMirrorV{"bMirrorV"}, bMirrorShadowU{"bMirrorShadowU"};
    hashstring bMirrorShadowV{"bMirrorShadowV"}, sTexture{"sTexture"}, sTextureWater{"sTextureWater"};
    hashstring bSetTexture{"bSetTexture"}, Anchors{"Anchors"}, Anchor{"Anchor"}, iFrame{"iFrame"};
    hashstring p3Anchor{"p3Anchor"}, Events{"Events"}, Event{"Event"}, sEventID{"sEventID"};
    hashstring sOnStartEvent{"sOnStartEvent"}, sOnStopEvent{"sOnStopEvent"};
};
// A function-local static, so the keys exist on first use whatever order other statics are built
// in.
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// Index order is Up, UpLeft, Left, DownLeft, Down, DownRight, Right, UpRight; the caller must pass
// 0..kCharacterDirectionCount-1, as nothing here checks.
const hashstring& DirectionName(int32_t direction)
{
    static const hashstring s_names[kCharacterDirectionCount] = {"Up",   "UpLeft",    "Left",  "DownLeft",
                                                                 "Down", "DownRight", "Right", "UpRight"};
    return s_names[direction];
}

bool IsDirection(int32_t direction)
{
    return direction >= 0 && direction < kCharacterDirectionCount;
}

// The shadow shows the next direction round: Down (4) gives DownRight (5) and UpRight (7) wraps to
// Up (0); widening to 64 bits keeps the +1 from overflowing at the int32 maximum.
int32_t ShadowOf(int32_t direction)
{
    const int64_t next = int64_t(direction) + 1;
    return next >= kCharacterDirectionCount ? 0 : int32_t(next);
}

int32_t ClampToInt(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One draw of the process-wide generator scaled to 0..count-1.
int32_t RandomStart(int32_t count)
{
    // The product is taken in 64 bits so it cannot overflow before the division; for example a
    // draw of 16384 with count 8 gives 4.
    return ClampToInt(int64_t(CRandom::Next()) * count / 32768);
}

// The frame numbers of "sFramesOrder": pieces between "," and ";", each read
// as a decimal number; empty pieces are skipped and the first piece without
// a number ends the list.
std::vector<int32_t> ParseFramesOrder(const std::string& text)
{
    std::vector<int32_t> frames;
    size_t start = 0;
    // Running to size() inclusive lets the piece after the last separator be read; "3,1;;x,2"
    // gives 3 and 1, skipping the empty piece and stopping at "x".
    while (start <= text.size()) {
        // With no separator left, find_first_of returns npos and the piece runs to the end of the
        // text.
        const size_t end = std::min(text.find_first_of(",;", start), text.size());
        if (end > start) {
            std::istringstream piece(text.substr(start, end - start));
            int32_t number = 0;
            if (!(piece >> number)) {
                break;
            }
            frames.push_back(number);
        }
        // When end is the text size this steps past it and ends the loop.
        start = end + 1;
    }
    return frames;
}

// Counts and counters of a damaged file or save stay where arithmetic on
// them cannot overflow; no real sheet comes near the bound.
void KeepCountsInRange(CAICharacterAnimation::tFrameSet& f)
{
    // Half the int32 range leaves room for the +1, -1 and products done on these fields elsewhere;
    // counts become non-negative, while indexes keep their sign within the bound.
    constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max() / 2;
    for (int32_t* count : {&f.iNumStepsU, &f.iNumStepsV, &f.iNumSteps, &f.iDelayedTicks, &f.iLoopDelayCounter,
                           &f.iBounceDelayCounter}) {
        *count = std::clamp(*count, 0, kMaxCount);
    }
    for (int32_t* index : {&f.iStepU, &f.iStepV, &f.iStep, &f.iStart}) {
        *index = std::clamp(*index, -kMaxCount, kMaxCount);
    }
}

// The cell size and origin, the delays and the loop and bounce flags: read
// alike from data and from saved games.
void ReadTimingKeys(const enXml& element, CAICharacterAnimation::tFrameSet& f)
{
    const tKeys& k = Keys();
    element.GetFloatSubParameter(k.fStepU, f.fStepU);
    element.GetFloatSubParameter(k.fStepV, f.fStepV);
    element.GetFloatSubParameter(k.fOriginU, f.fOriginU);
    element.GetFloatSubParameter(k.fOriginV, f.fOriginV);
    element.GetIntSubParameter(k.iDelay, f.iDelay);
    element.GetBoolSubParameter(k.bLooped, f.bLooped);
    element.GetIntSubParameter(k.iLoopDelay, f.iLoopDelay);
    element.GetBoolSubParameter(k.bBounce, f.bBounce);
    element.GetIntSubParameter(k.iBounceDelay, f.iBounceDelay);
}

std::string JoinFramesOrder(const std::vector<int32_t>& frames)
{
    std::string text;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += std::to_string(frames[i]);
    }
    return text;
}
}   // namespace

// Binds to its owner without reading any animation data.
CAICharacterAnimation::CAICharacterAnimation(CEntity& owner) : C_AI(&owner) {}

CAICharacterAnimation::CAICharacterAnimation(const enXml& element)
{
    // The frame set is read first because LoadDirections and LoadEvents bound their anchor and
    // event frame numbers by iNumSteps.
    ReadFrameSet(element);
    LoadDirections(element, false);
    // Direction k+1 is the shadow of direction k, so its shadow mirroring is copied from k: facing
    // Left (2), the shadow draws the DownLeft record with Left's mirror flags.
    for (int32_t k = 0; k < kCharacterDirectionCount; ++k) {
        tDirection& shadow = m_directions[size_t((k + 1) % kCharacterDirectionCount)];
        shadow.bMirrorShadowU = m_directions[size_t(k)].bMirrorU;
        shadow.bMirrorShadowV = m_directions[size_t(k)].bMirrorV;
    }
    LoadEvents(element);
    element.GetStringSubParameter(Keys().sShadowEntity, m_sShadowEntity);
}

CAICharacterAnimation::~CAICharacterAnimation() = default;

void CAICharacterAnimation::ReadFrameSet(const enXml& element)
{
    const tKeys& k = Keys();
    tFrameSet& f = m_frameSet;
    element.GetIntSubParameter(k.iNumStepsU, f.iNumStepsU);
    element.GetIntSubParameter(k.iNumStepsV, f.iNumStepsV);
    // The grid size is the default step count, and the file's own iNumSteps may replace it; 4
    // columns by 2 rows give 8.
    f.iNumSteps = ClampToInt(int64_t(f.iNumStepsU) * f.iNumStepsV);
    element.GetIntSubParameter(k.iNumSteps, f.iNumSteps);
    // Clamped before RandomStart and the iStart split use these counts.
    KeepCountsInRange(f);
    element.GetBoolSubParameter(k.bRandomStartFrame, f.bRandomStartFrame);
    if (f.bRandomStartFrame) {
        f.iStart = RandomStart(f.iNumSteps);
    }
    // An explicit iStart overrides a random one and is split into a cell; with 4 columns and 2
    // rows, iStart 5 gives column 1, row 1.
    if (element.GetIntSubParameter(k.iStart, f.iStart)) {
        if (f.iNumStepsU != 0) {
            f.iStepU = int32_t(int64_t(f.iStart) % f.iNumStepsU);
            if (f.iNumStepsV != 0) {
                f.iStepV = int32_t(int64_t(f.iStart) / f.iNumStepsU % f.iNumStepsV);
            }
        }
        f.iStep = f.iStart;
    }
    // Clamped again because iStart and the steps derived from it were only read after the first
    // pass.
    KeepCountsInRange(f);
    ReadTimingKeys(element, f);
    std::string order;
    if (element.GetStringSubParameter(k.sFramesOrder, order)) {
        f.frames = ParseFramesOrder(order);
    }
    // A frame list replaces the grid's step count with its length ("0,1,2,1" gives 4 steps), and
    // start and current step are capped at its last entry.
    if (!f.frames.empty()) {
        f.iNumSteps = ClampToInt(int64_t(f.frames.size()));
        if (f.bRandomStartFrame) {
            f.iStart = f.iStep = RandomStart(f.iNumSteps);
        }
        f.iStep = std::min(f.iStep, f.iNumSteps - 1);
        f.iStart = std::min(f.iStart, f.iNumSteps - 1);
        SetCellFromList(f.iStep);
    }
    // A single cell or a single step leaves nothing to bounce through, the same rule LoadState
    // applies to saves.
    if ((f.iNumStepsU <= 1 && f.iNumStepsV <= 1) || f.iNumSteps <= 1) {
        f.bBounce = false;
    }
}

// Loads every valid Direction child into the record of its name and keeps going past bad ones; the
// result is false if any child was unnamed, unknown, duplicated, failed to load, or if any of the
// eight directions is absent.
bool CAICharacterAnimation::LoadDirections(const enXml& element, bool fromSave)
{
    const tKeys& k = Keys();
    const char*  file = element.GetFileName().c_str();
    const enXml* directions = element.FindChild(k.Directions);
    if (!directions) {
        CDebugLog::Instance().LogLevel(1, "Cannot find directions in %s", file);
        return false;
    }
    bool clean = true;
    bool found[kCharacterDirectionCount] = {};
    for (const enXml* child = directions->GetFirstChild(); child; child = child->GetNext()) {
        if (child->GetTag() != k.Direction) {
            continue;
        }
        hashstring name;
        if (!child->GetHashStringAttribute(k.Name, name) || name.empty()) {
            CDebugLog::Instance().LogLevel(2, "Found unnamed direction in %s", file);
            clean = false;
            continue;
        }
        int32_t index = 0;
        while (index < kCharacterDirectionCount && DirectionName(index) != name) {
            ++index;
        }
        if (index == kCharacterDirectionCount) {
            CDebugLog::Instance().LogLevel(2, "Unknown direction %s found in %s", name.c_str(), file);
            clean = false;
            continue;
        }
        if (found[index]) {
            CDebugLog::Instance().LogLevel(2, "Duplicated direction %s found in %s", name.c_str(), file);
            clean = false;
            continue;
        }
        found[index] = true;
        // LoadDirection is written first so it still runs after an earlier failure has already
        // cleared clean.
        clean = LoadDirection(*child, m_directions[size_t(index)], fromSave) && clean;
    }
    for (int32_t index = 0; index < kCharacterDirectionCount; ++index) {
        if (!found[index]) {
            CDebugLog::Instance().LogLevel(1, "Cannot find direction %s in %s", DirectionName(index).c_str(), file);
            clean = false;
        }
    }
    return clean;
}

// Accepts a saved path only when it resolves inside the program folder; otherwise the result is
// cleared and false is returned, so no texture is loaded for it.
bool CAICharacterAnimation::ResolveSavedTexture(const std::string& saved, std::string& absolute) const
{
    if (MakeAbsolutePathInsideProgramFolder(saved, absolute)) {
        return true;
    }
    // A shared saved game may name any file, a device or a pipe among them.
    CDebugLog::Instance().LogLevel(1, "CAICharacterAnimation: saved texture \"%s\" lies outside the program folder -- "
                                      "ignored.", saved.c_str());
    absolute.clear();
    return false;
}

bool CAICharacterAnimation::LoadDirection(const enXml& element, tDirection& direction, bool fromSave)
{
    const tKeys& k = Keys();
    // Every direction points at the one shared frame set, which is why a step taken for one
    // direction holds for all.
    direction.frameSet = &m_frameSet;
    element.GetBoolSubParameter(k.bMirrorU, direction.bMirrorU);
    element.GetBoolSubParameter(k.bMirrorV, direction.bMirrorV);
    // From data the shadow flags come from the constructor's copy of the previous direction; a
    // save stores them as they were.
    if (fromSave) {
        element.GetBoolSubParameter(k.bMirrorShadowU, direction.bMirrorShadowU);
        element.GetBoolSubParameter(k.bMirrorShadowV, direction.bMirrorShadowV);
    }
    // The path is cleared first, so a missing or rejected key leaves an empty path while the
    // texture handle keeps whatever it held.
    const auto resolve = [&](const hashstring& key, std::string& path, std::weak_ptr<CTexture>& texture) {
        std::string given;
        element.GetStringSubParameter(key, given);
        path.clear();
        if (given.empty()) {
            return;
        }
        if (fromSave) {
            if (!ResolveSavedTexture(given, path)) {
                return;
            }
        } else {
            // Texture paths in data are taken relative to the XML file they appear in.
            path = ResolveRelativePath(given, element.GetFileName().str());
        }
        texture = CTextureCache::Instance().GetTexture(path, tTextureDesc{});
    };
    resolve(k.sTexture, direction.sTexture, direction.texture);
    resolve(k.sTextureWater, direction.sTextureWater, direction.textureWater);
    // Without its own water texture a direction uses the dry one in water too.
    if (direction.sTextureWater.empty()) {
        direction.sTextureWater = direction.sTexture;
        direction.textureWater = direction.texture;
    }

    const enXml* anchors = element.FindChild(k.Anchors);
    if (!anchors) {
        return true;
    }
    bool        clean = true;
    const char* file = element.GetFileName().c_str();
    // The same cap as the event table, so a damaged step count cannot grow the anchor list past
    // kMaxTableSteps.
    const int32_t limit = std::min(m_frameSet.iNumSteps, kMaxTableSteps);
    for (const enXml* anchor = anchors->GetFirstChild(); anchor; anchor = anchor->GetNext()) {
        if (anchor->GetTag() != k.Anchor) {
            continue;
        }
        int32_t frame = -1;
        if (!anchor->GetIntAttribute(k.iFrame, frame) || frame < 0 || frame >= limit) {
            CDebugLog::Instance().LogLevel(2, "Frame number not found or out of range in %s", file);
            clean = false;
            continue;
        }
        std::string text;
        float       x = 0.0f, y = 0.0f, z = 0.0f;
        // At least x and y must parse; z is optional and never used.
        if (!anchor->GetStringAttribute(k.p3Anchor, text) || std::sscanf(text.c_str(), "%f,%f,%f", &x, &y, &z) < 2) {
            CDebugLog::Instance().LogLevel(1, "Cannot load anchorage point in %s", file);
            clean = false;
            continue;
        }
        // The list grows on demand with zero points in the gaps: an anchor for frame 5 on an empty
        // list makes six entries, frames 0 to 4 at zero.
        if (direction.anchors.size() < size_t(frame) + 1) {
            direction.anchors.resize(size_t(frame) + 1, CVector2(0.0f, 0.0f));
        }
        direction.anchors[size_t(frame)] = CVector2(x, y);
    }
    return clean;
}

// A missing Events child is not an error and leaves the start and stop events as they were; bad
// entries are logged and skipped, and the result reports whether any were met.
bool CAICharacterAnimation::LoadEvents(const enXml& element)
{
    const tKeys& k = Keys();
    const enXml* events = element.FindChild(k.Events);
    if (!events) {
        return true;
    }
    events->GetHashStringSubParameter(k.sOnStartEvent, m_sOnStartEvent);
    events->GetHashStringSubParameter(k.sOnStopEvent, m_sOnStopEvent);
    bool        clean = true;
    const char* file = element.GetFileName().c_str();
    for (const enXml* event = events->GetFirstChild(); event; event = event->GetNext()) {
        if (event->GetTag() != k.Event) {
            continue;
        }
        int32_t    frame = 0;
        hashstring id;
        if (!event->GetIntAttribute(k.iFrame, frame) || !event->GetHashStringAttribute(k.sEventID, id)) {
            CDebugLog::Instance().LogLevel(1, "CAICharacterAnimation: Wrong event format met in file %s.", file);
            clean = false;
            continue;
        }
        if (frame < 0 || frame >= std::min(m_frameSet.iNumSteps, kMaxTableSteps)) {
            CDebugLog::Instance().LogLevel(
                1, "CAICharacterAnimation: Event iFrame(%i) must be lesser than total iNumFrames(%i) in file %s.",
                frame, m_frameSet.iNumSteps, file);
            clean = false;
            continue;
        }
        // The table is sized on the first valid event to the capped step count, for example 12
        // empty ids for 12 steps, so it can be indexed by step directly.
        if (m_events.empty()) {
            m_events.assign(size_t(std::min(m_frameSet.iNumSteps, kMaxTableSteps)), hashstring());
        }
        m_events[size_t(frame)] = id;
    }
    return clean;
}

CModel* CAICharacterAnimation::GetOwnerModel() const
{
    const CEntity* owner = GetOwner();
    return owner ? owner->GetModel() : nullptr;
}

void CAICharacterAnimation::FindShadow()
{
    // The search runs only until it succeeds or fails once.
    if (m_pShadowModel || m_sShadowEntity.empty()) {
        return;
    }
    const CEntity* owner = GetOwner();
    const CEntity* shadow = owner ? owner->GetChildByName(m_sShadowEntity) : nullptr;
    m_pShadowModel = shadow ? shadow->GetModel() : nullptr;
    if (!m_pShadowModel) {
        // Clearing the name when no model is found stops every later tick from searching again.
        m_sShadowEntity.clear();
    }
}

// Nothing runs while the owner is hidden, so delays, steps and events all wait until it is shown
// again.
void CAICharacterAnimation::Tick()
{
    const CEntity* owner = GetOwner();
    if (!owner || !owner->IsVisibleGlobal()) {
        return;
    }
    FindShadow();
    if (!IsDirection(m_eDirection)) {
        return;
    }
    // The first check catches a step set from outside since the last tick, such as SetFrame or
    // Play; the second, at the end, catches the step taken in this tick.
    CheckEvent();
    tDirection& current = m_directions[size_t(m_eDirection)];
    // Read before ApplyTexture clears the flag, so a newly applied texture also gets the current
    // cell written even when no step is taken.
    const bool  textureWasPending = current.bSetTexture;
    CModel* const model = owner->GetModel();
    ApplyTexture(current, model, false);
    if (current.frameSet) {
        tFrameSet& f = m_frameSet;
        bool       stepWrote = false;
        // With iDelay 2 the counter must pass 2, so a step comes every third tick; a sheet with no
        // columns or no rows never steps.
        if (!f.bLoopFinished && f.iNumStepsU != 0 && f.iNumStepsV != 0 && ++f.iDelayedTicks > f.iDelay) {
            f.iDelayedTicks = 0;
            stepWrote = f.bBounced ? StepBackward() : StepForward();
        }
        if (stepWrote || textureWasPending) {
            WriteCell(current, model);
        }
    }
    CheckEvent();
}

// Each step fires its event once: the event waits until the step changes, and Play resets the
// remembered step to -1 so the first frame fires again.
void CAICharacterAnimation::CheckEvent()
{
    if (m_events.empty() || m_frameSet.iStep == m_iPrevFrameChecked) {
        return;
    }
    m_iPrevFrameChecked = m_frameSet.iStep;
    if (m_frameSet.iStep >= 0 && size_t(m_frameSet.iStep) < m_events.size()) {
        FireEvent(m_events[size_t(m_frameSet.iStep)]);
    }
}

void CAICharacterAnimation::FireEvent(const hashstring& eventID)
{
    if (eventID.empty()) {
        return;
    }
    // With no listeners the event id is played as a sound name.
    if (m_listeners.empty()) {
        // The handle goes at once; the sound plays on.
        CMusicManager::Instance().PlaySoundByName(eventID.str());
        return;
    }
    const CEntity*   owner = GetOwner();
    const hashstring ownerName(owner ? owner->GetName() : std::string());
    // Listeners are asked in order, and the first to return true stops the rest.
    for (CEventListener* listener : m_listeners) {
        if (listener->OnAnimationEvent(eventID, m_frameSet.iStep, ownerName)) {
            return;
        }
    }
}

// The step is clamped into the list, the listed frame into the sheet's cells, then split into
// column and row: with 4 columns, 2 rows and list 0,6,9, step 2 picks frame 9, clamped to 7,
// giving column 3, row 1.
void CAICharacterAnimation::SetCellFromList(int32_t step)
{
    tFrameSet& f = m_frameSet;
    if (f.frames.empty() || f.iNumStepsU == 0) {
        return;
    }
    const size_t  index = size_t(std::clamp<int64_t>(step, 0, int64_t(f.frames.size()) - 1));
    const int64_t last = std::max<int64_t>(int64_t(f.iNumStepsU) * f.iNumStepsV - 1, 0);
    const int64_t frame = std::clamp<int64_t>(f.frames[index], 0, last);
    f.iStepU = int32_t(frame % f.iNumStepsU);
    f.iStepV = ClampToInt(frame / f.iNumStepsU);
}

// Returns whether Tick should rewrite the cell. A loop delay returns true while holding the cell;
// a grid runs left to right, then down a row: with 3 columns, column 2 of row 0 moves to column 0
// of row 1.
bool CAICharacterAnimation::StepForward()
{
    tFrameSet& f = m_frameSet;
    if (f.iLoopDelayCounter > 0) {
        --f.iLoopDelayCounter;
        return true;
    }
    const bool listed = !f.frames.empty();
    if (listed) {
        if (f.iStep < f.iNumSteps - 1) {
            ++f.iStep;
            SetCellFromList(f.iStep);
            return true;
        }
    } else if (f.iStep < f.iNumSteps - 1) {
        if (f.iStepU < f.iNumStepsU - 1) {
            ++f.iStepU;
            ++f.iStep;
            return true;
        }
        if (f.iStepV < f.iNumStepsV - 1) {
            f.iStepU = 0;
            ++f.iStepV;
            ++f.iStep;
            return true;
        }
    }
    // The pass ends.
    if (f.bBounce) {
        // The bounce delay is set before turning, so StepBackward counts it down before moving
        // back.
        f.bBounced = true;
        f.iBounceDelayCounter = f.iBounceDelay;
        return StepBackward();
    }
    if (f.bLooped) {
        // The loop delay holds the first cell for iLoopDelay steps before the next pass starts.
        f.iStep = f.iStepU = f.iStepV = 0;
        f.iLoopDelayCounter = f.iLoopDelay;
        SetCellFromList(0);
        return true;
    }
    // A finished pass stays on its last cell and writes it again only when the animation has a
    // single cell or step.
    f.bLoopFinished = true;
    if (listed) {
        SetCellFromList(f.iStep);
        return f.iNumSteps == 1;
    }
    return f.iNumStepsU == 1 && f.iNumStepsV == 1;
}

// Mirrors StepForward: counts down the bounce delay, then walks back through the list or the grid,
// from the first column back to the last column of the row above.
bool CAICharacterAnimation::StepBackward()
{
    tFrameSet& f = m_frameSet;
    if (f.iBounceDelayCounter > 0) {
        --f.iBounceDelayCounter;
        return true;
    }
    const bool listed = !f.frames.empty();
    if (f.iStep > 0) {
        if (listed) {
            --f.iStep;
            SetCellFromList(f.iStep);
            return true;
        }
        if (f.iStepU > 0) {
            --f.iStepU;
            --f.iStep;
            return true;
        }
        if (f.iStepV > 0) {
            f.iStepU = f.iNumStepsU - 1;
            --f.iStepV;
            --f.iStep;
            return true;
        }
    }
    // The start is reached.
    f.iBounceDelayCounter = f.iBounceDelay;
    f.iStep = 0;
    if (!listed) {
        f.iStepU = f.iStepV = 0;
    }
    f.bBounced = false;
    if (f.bLooped) {
        return StepForward();
    }
    f.bLoopFinished = true;
    if (listed) {
        SetCellFromList(0);
        return f.iNumSteps == 1;
    }
    return f.iNumStepsU == 1 && f.iNumStepsV == 1;
}

// Sets the start cell and clears the bounce, finish and delay state so the next pass runs from the
// beginning; a random start is drawn again on each restart.
void CAICharacterAnimation::Restart()
{
    tFrameSet& f = m_frameSet;
    if (f.bRandomStartFrame) {
        f.iStart = RandomStart(f.iNumSteps);
    }
    if (f.iStart == 0) {
        f.iStepU = f.iStepV = f.iStep = 0;
    } else {
        if (f.iNumStepsU != 0) {
            f.iStepU = int32_t(int64_t(f.iStart) % f.iNumStepsU);
            if (f.iNumStepsV != 0) {
                f.iStepV = int32_t(int64_t(f.iStart) / f.iNumStepsU % f.iNumStepsV);
            }
        }
        f.iStep = f.iStart;
    }
    // With a frame list the listed frame replaces the grid split just made.
    SetCellFromList(f.iStep);
    f.bBounced = f.bLoopFinished = false;
    f.iLoopDelayCounter = f.iBounceDelayCounter = f.iDelayedTicks = 0;
}

// Stores the direction even when it is not one, after which Tick does nothing past FindShadow; for
// a real direction it restarts the shared frame set and flags the textures of the direction and
// its shadow.
void CAICharacterAnimation::Play(int32_t direction)
{
    if (CEntity* owner = GetOwner()) {
        owner->ResetAIs(true);
    }
    m_eDirection = direction;
    m_eShadowDirection = ShadowOf(direction);
    if (IsDirection(direction)) {
        for (const int32_t d : {direction, m_eShadowDirection}) {
            tDirection& record = m_directions[size_t(d)];
            if (record.frameSet) {
                // Both records point at the same shared frame set, so each call resets the same
                // state.
                Restart();
            }
            record.bSetTexture = true;
        }
    }
    const CEntity* const owner = GetOwner();
    if (IsDirection(direction) && owner && owner->IsVisibleGlobal()) {
        // A character switched from outside his own tick (a boar bites from
        // the boar's tick) is drawn before this animation ticks again: the
        // sheet and the first cell go on the models now, or that frame shows
        // the bare quad, all white, or the cell the last pass ended on. Not
        // for a hidden one (an animal waiting in its pool, an animation not
        // shown): it is not drawn, and its sheet would be loaded for nothing
        // in the tick that plays it.
        FindShadow();
        tDirection&   current = m_directions[size_t(direction)];
        CModel* const model = GetOwnerModel();
        ApplyTexture(current, model, false);
        if (current.frameSet) {
            WriteCell(current, model);
        }
    }
    // Forgetting the last checked step makes the next CheckEvent fire the start frame's event even
    // if the step number did not change.
    m_iPrevFrameChecked = -1;
    FireEvent(m_sOnStartEvent);
}

// Changes only which records are drawn and flags their textures; the step, delays and pass state
// go on unchanged.
void CAICharacterAnimation::SetDirection(int32_t direction)
{
    m_eDirection = direction;
    m_eShadowDirection = ShadowOf(direction);
    if (IsDirection(direction)) {
        m_directions[size_t(direction)].bSetTexture = true;
        m_directions[size_t(m_eShadowDirection)].bSetTexture = true;
    }
}

void CAICharacterAnimation::ApplyFrame()
{
    // Only SetFrame calls it, after checking the direction; the shadow's
    // follows from it, and LoadState mends a saved one that does not.
    assert(IsDirection(m_eDirection) && IsDirection(m_eShadowDirection));
    if (!IsDirection(m_eDirection) || !IsDirection(m_eShadowDirection)) {
        return;
    }
    // Both textures are forced rather than waiting for the pending flags, because a frame set from
    // outside must show on the models at once.
    CModel* const model = GetOwnerModel();
    tDirection&   current = m_directions[size_t(m_eDirection)];
    ApplyTexture(current, model, true);
    WriteTextureMatrix(current, model, false);
    if (m_pShadowModel) {
        tDirection& shadow = m_directions[size_t(m_eShadowDirection)];
        ApplyTexture(shadow, m_pShadowModel, true);
        WriteTextureMatrix(shadow, m_pShadowModel, false);
    }
}

// The step's fraction of the pass: step 3 of 7 steps gives 0.5; an animation with fewer than two
// steps is always at its end.
float CAICharacterAnimation::GetPosition() const
{
    if (!IsDirection(m_eDirection)) {
        return 0.0f;
    }
    if (m_frameSet.iNumSteps < 2) {
        return 1.0f;
    }
    return float(m_frameSet.iStep) / float(m_frameSet.iNumSteps - 1);
}

// Rounds half away from zero: with 7 steps, 0.5 gives 3.5, cut to step 3, and 0.6 gives 4.1, step
// 4. With no steps, last is -1 and the final clamp makes it step 0.
bool CAICharacterAnimation::SetPosition(float position)
{
    if (!IsDirection(m_eDirection)) {
        return false;
    }
    const int64_t last = int64_t(m_frameSet.iNumSteps) - 1;
    const double  product = double(last) * double(position);
    const double  rounded = product >= 0.0 ? product + 0.5 : product - 0.5;
    // NaN and far values end at the clamp's bounds.
    const int64_t step = rounded >= double(last) ? last : (rounded > 0.0 ? int64_t(rounded) : 0);
    return SetFrame(ClampToInt(std::max<int64_t>(std::min(step, last), 0)));
}

// The step is split by the column count alone, with no list lookup and no cap at iNumSteps: step 5
// with 4 columns gives column 1, row 1.
bool CAICharacterAnimation::SetFrame(int32_t step)
{
    // A sheet without columns has no cell for any step.
    if (!IsDirection(m_eDirection) || m_frameSet.iNumStepsU == 0) {
        return false;
    }
    m_frameSet.iStep = step;
    m_frameSet.iStepU = int32_t(int64_t(step) % m_frameSet.iNumStepsU);
    m_frameSet.iStepV = ClampToInt(int64_t(step) / m_frameSet.iNumStepsU);
    ApplyFrame();
    return true;
}

// Steps without an anchor share one static zero point, so the returned reference stays valid after
// the call.
const CVector2& CAICharacterAnimation::GetCurrentAnchor() const
{
    static const CVector2 s_none(0.0f, 0.0f);
    if (!IsDirection(m_eDirection) || m_frameSet.iStep < 0) {
        return s_none;
    }
    const std::vector<CVector2>& anchors = m_directions[size_t(m_eDirection)].anchors;
    return size_t(m_frameSet.iStep) < anchors.size() ? anchors[size_t(m_frameSet.iStep)] : s_none;
}

// Only flags the current direction's texture; the shadow's texture is forced on each cell write
// anyway.
void CAICharacterAnimation::SetInWater(bool inWater)
{
    if (inWater == m_frameSet.bInTheWater) {
        return;
    }
    m_frameSet.bInTheWater = inWater;
    if (IsDirection(m_eDirection)) {
        m_directions[size_t(m_eDirection)].bSetTexture = true;
    }
}

// The flag is cleared before the model check, so a pending request is used up even when there is
// no model to apply it to.
void CAICharacterAnimation::ApplyTexture(tDirection& direction, CModel* model, bool force)
{
    if (!direction.bSetTexture && !force) {
        return;
    }
    direction.bSetTexture = false;
    if (!model) {
        return;
    }
    // The water flag chooses between the two handles at apply time, so SetInWater needs only to
    // flag a reapply.
    const std::weak_ptr<CTexture>& texture = m_frameSet.bInTheWater ? direction.textureWater : direction.texture;
    // A texture that cannot load leaves the model as it was.
    if (LockD3DTexture(texture) && model->GetXFile()) {
        model->GetXFile()->SetTexture(texture);
    }
}

// The shadow's texture is forced on every written cell and its matrix uses the shadow mirror
// flags.
void CAICharacterAnimation::WriteCell(const tDirection& current, CModel* model)
{
    WriteTextureMatrix(current, model, false);
    if (m_pShadowModel && IsDirection(m_eShadowDirection)) {
        tDirection& shadow = m_directions[size_t(m_eShadowDirection)];
        ApplyTexture(shadow, m_pShadowModel, true);
        WriteTextureMatrix(shadow, m_pShadowModel, true);
    }
}

void CAICharacterAnimation::WriteTextureMatrix(const tDirection& direction, CModel* model, bool shadowFlags) const
{
    if (!model || !direction.frameSet) {
        return;
    }
    const tFrameSet& f = *direction.frameSet;
    const bool mirrorU = shadowFlags ? direction.bMirrorShadowU : direction.bMirrorU;
    const bool mirrorV = shadowFlags ? direction.bMirrorShadowV : direction.bMirrorV;
    // A mirrored cell is drawn from its far edge back, so it stays the same cell.
    const float u = (float(f.iStepU) + (mirrorU ? 1.0f : 0.0f)) * f.fStepU + f.fOriginU;
    const float v = (float(f.iStepV) + (mirrorV ? 1.0f : 0.0f)) * f.fStepV + f.fOriginV;
    // Only the scale and offset entries are written; the other entries keep what the matrix
    // already holds.
    CMatrix& m = model->m4x4Texture[0];
    m.m[0][0] = mirrorU ? -1.0f : 1.0f;
    m.m[1][1] = mirrorV ? -1.0f : 1.0f;
    m.m[2][0] = m.m[3][0] = u;
    m.m[2][1] = m.m[3][1] = v;
    model->bTextureTransform[0] = true;
}

// Writes data and runtime counters alike, so a loaded game resumes mid-pass. Texture paths are
// stored relative and must come back inside the program folder on load; empty events and zero
// anchors are left out. Always returns true.
bool CAICharacterAnimation::SaveState(enXml& element) const
{
    const tKeys&     k = Keys();
    const tFrameSet& f = m_frameSet;
    element.SetIntSubParameter(k.iNumStepsU, f.iNumStepsU);
    element.SetIntSubParameter(k.iNumStepsV, f.iNumStepsV);
    element.SetIntSubParameter(k.iNumSteps, f.iNumSteps);
    element.SetIntSubParameter(k.iStart, f.iStart);
    element.SetBoolSubParameter(k.bRandomStartFrame, f.bRandomStartFrame);
    element.SetFloatSubParameter(k.fStepU, f.fStepU);
    element.SetFloatSubParameter(k.fStepV, f.fStepV);
    element.SetFloatSubParameter(k.fOriginU, f.fOriginU);
    element.SetFloatSubParameter(k.fOriginV, f.fOriginV);
    element.SetIntSubParameter(k.iDelay, f.iDelay);
    element.SetBoolSubParameter(k.bLooped, f.bLooped);
    element.SetIntSubParameter(k.iLoopDelay, f.iLoopDelay);
    element.SetBoolSubParameter(k.bBounce, f.bBounce);
    element.SetIntSubParameter(k.iBounceDelay, f.iBounceDelay);
    element.SetIntSubParameter(k.iStepU, f.iStepU);
    element.SetIntSubParameter(k.iStepV, f.iStepV);
    element.SetIntSubParameter(k.iStep, f.iStep);
    element.SetIntSubParameter(k.iDelayedTicks, f.iDelayedTicks);
    element.SetBoolSubParameter(k.bLoopFinished, f.bLoopFinished);
    element.SetIntSubParameter(k.iLoopDelayCounter, f.iLoopDelayCounter);
    element.SetBoolSubParameter(k.bBounced, f.bBounced);
    element.SetIntSubParameter(k.iBounceDelayCounter, f.iBounceDelayCounter);
    element.SetStringSubParameter(k.sFramesOrder, JoinFramesOrder(f.frames));
    element.SetBoolSubParameter(k.bInTheWater, f.bInTheWater);

    element.SetStringSubParameter(k.sShadowEntity, m_sShadowEntity);
    element.SetIntSubParameter(k.eDirection, m_eDirection);
    element.SetIntSubParameter(k.eShadowDirection, m_eShadowDirection);
    element.SetIntSubParameter(k.iPrevFrameChecked, m_iPrevFrameChecked);

    enXml* events = element.AddChild(k.Events);
    events->SetStringSubParameter(k.sOnStartEvent, m_sOnStartEvent.str());
    events->SetStringSubParameter(k.sOnStopEvent, m_sOnStopEvent.str());
    for (size_t step = 0; step < m_events.size(); ++step) {
        if (!m_events[step].empty()) {
            enXml* event = events->AddChild(k.Event);
            event->SetIntAttribute(k.iFrame, int32_t(step));
            event->SetStringAttribute(k.sEventID, m_events[step].str());
        }
    }

    enXml* directions = element.AddChild(k.Directions);
    for (int32_t d = 0; d < kCharacterDirectionCount; ++d) {
        const tDirection& record = m_directions[size_t(d)];
        enXml* direction = directions->AddChild(k.Direction);
        direction->SetStringAttribute(k.Name, DirectionName(d).str());
        direction->SetBoolSubParameter(k.bMirrorU, record.bMirrorU);
        direction->SetBoolSubParameter(k.bMirrorV, record.bMirrorV);
        direction->SetBoolSubParameter(k.bMirrorShadowU, record.bMirrorShadowU);
        direction->SetBoolSubParameter(k.bMirrorShadowV, record.bMirrorShadowV);
        direction->SetStringSubParameter(k.sTexture, MakeRelativePath(record.sTexture));
        direction->SetStringSubParameter(k.sTextureWater, MakeRelativePath(record.sTextureWater));
        direction->SetBoolSubParameter(k.bSetTexture, record.bSetTexture);
        if (record.anchors.empty()) {
            continue;
        }
        enXml* anchors = direction->AddChild(k.Anchors);
        for (size_t step = 0; step < record.anchors.size(); ++step) {
            const CVector2& point = record.anchors[step];
            if (point.x == 0.0f && point.y == 0.0f) {
                continue;
            }
            char text[96];
            // The z value is always written as 0, since only x and y are kept.
            std::snprintf(text, sizeof(text), "%g,%g,%g", double(point.x), double(point.y), 0.0);
            enXml* anchor = anchors->AddChild(k.Anchor);
            anchor->SetIntAttribute(k.iFrame, int32_t(step));
            anchor->SetStringAttribute(k.p3Anchor, text);
        }
    }
    return true;
}

// Reads the save into the existing state and then loads directions and events; the result is false
// if either found a bad entry, but everything readable is kept.
bool CAICharacterAnimation::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    tFrameSet&   f = m_frameSet;
    element.GetIntSubParameter(k.iNumStepsU, f.iNumStepsU);
    element.GetIntSubParameter(k.iNumStepsV, f.iNumStepsV);
    element.GetIntSubParameter(k.iNumSteps, f.iNumSteps);
    element.GetIntSubParameter(k.iStart, f.iStart);
    element.GetBoolSubParameter(k.bRandomStartFrame, f.bRandomStartFrame);
    ReadTimingKeys(element, f);
    element.GetIntSubParameter(k.iStepU, f.iStepU);
    element.GetIntSubParameter(k.iStepV, f.iStepV);
    element.GetIntSubParameter(k.iStep, f.iStep);
    element.GetIntSubParameter(k.iDelayedTicks, f.iDelayedTicks);
    element.GetBoolSubParameter(k.bLoopFinished, f.bLoopFinished);
    element.GetIntSubParameter(k.iLoopDelayCounter, f.iLoopDelayCounter);
    element.GetBoolSubParameter(k.bBounced, f.bBounced);
    element.GetIntSubParameter(k.iBounceDelayCounter, f.iBounceDelayCounter);
    // Cleared first so a save without a list does not keep the list that data gave.
    f.frames.clear();
    std::string order;
    if (element.GetStringSubParameter(k.sFramesOrder, order)) {
        f.frames = ParseFramesOrder(order);
    }
    element.GetBoolSubParameter(k.bInTheWater, f.bInTheWater);
    // Clamped only after every count and index is read, since each may come from a damaged save.
    KeepCountsInRange(f);
    // A pass that cannot advance would turn at both ends within one step for
    // ever: a damaged save gets the construction's rule.
    if ((f.iNumStepsU <= 1 && f.iNumStepsV <= 1) || f.iNumSteps <= 1) {
        f.bBounce = false;
    }

    element.GetStringSubParameter(k.sShadowEntity, m_sShadowEntity);
    element.GetIntSubParameter(k.eDirection, m_eDirection);
    element.GetIntSubParameter(k.eShadowDirection, m_eShadowDirection);
    // Every frame indexes the shadow's direction beside the character's: a
    // damaged save that keeps a good direction and spoils the shadow's gets
    // the one the shadow always shows, the next direction round.
    if (IsDirection(m_eDirection) && !IsDirection(m_eShadowDirection)) {
        CDebugLog::Instance().LogLevel(1, "CAICharacterAnimation: saved shadow direction %i is not a direction -- "
                                          "the shadow shows direction %i.", int(m_eShadowDirection),
                                       int(ShadowOf(m_eDirection)));
        m_eShadowDirection = ShadowOf(m_eDirection);
    }
    element.GetIntSubParameter(k.iPrevFrameChecked, m_iPrevFrameChecked);

    const bool directions = LoadDirections(element, true);
    const bool events = LoadEvents(element);
    return directions && events;
}

// Registers the class under its name with the creators made by CAIBoot::MakeCreators.
void RegisterCharacterAnimationClass(CAIBoot& boot)
{
    boot.RegisterAIClass("CAICharacterAnimation", CAIBoot::MakeCreators<CAICharacterAnimation>());
}
