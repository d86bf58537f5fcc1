/*
 * Plays a sprite-sheet animation by writing a frame's u/v offset into one of the owner model's
 * texture matrices. The constructor and LoadState read the same playback keys through
 * ReadPlayback. Tick checks, in order, for a finished pass, visibility, an empty grid, the loop
 * hold and the per-frame delay, and only then calls Advance. Advance moves the column, row and
 * step counters, in grid order or through the frame list, and calls Finish when a non-looped pass
 * ends. SaveState stores the configuration, the runtime counters and the texture matrix itself, so
 * LoadState restores the shown frame without stepping.
 */
#include "engine/components/CAIAnimateTextureCoordinates.h"

#include <algorithm>
#include <cassert>
#include <sstream>
#include <string>

#include "engine/base/CRandom.h"
#include "engine/base/StringUtil.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"

namespace
{
const hashstring kNumStepsU("iNumStepsU");
const hashstring kNumStepsV("iNumStepsV");
const hashstring kNumSteps("iNumSteps");
const hashstring kRandomStartFrame("bRandomStartFrame");
const hashstring kStart("iStart");
const hashstring kStepU("fStepU");
const hashstring kStepV("fStepV");
const hashstring kOriginU("fOriginU");
const hashstring kOriginV("fOriginV");
const hashstring kDelay("iDelay");
const hashstring kLooped("bLooped");
const hashstring kLoopDelay("iLoopDelay");
const hashstring kDieOnFinish("bDieOnFinish");
const hashstring kHideOnFinish("bHideOnFinish");
const hashstring kAnimateOnlyOnVisible("bAnimateOnlyOnVisible");
const hashstring kTextureChannel("iTextureChannel");
const hashstring kFramesOrder("sFramesOrder");
const hashstring kCurrentStepU("iStepU");
const hashstring kCurrentStepV("iStepV");
const hashstring kCurrentStep("iStep");
const hashstring kDelayedTicks("iDelayedTicks");
const hashstring kLoopDelayCounter("iLoopDelayCounter");
const hashstring kLoopFinished("bLoopFinished");
const hashstring kTextureMatrix("m4x4TextureMatrix");

const char kClassName[] = "CAIAnimateTextureCoordinates";

// A position in 0 .. count - 1 from one draw of the program's generator.
int32_t DrawPosition(int32_t count)
{
    // The product is taken in 64 bits so a large count times the draw cannot overflow int32 before
    // the division.
    return static_cast<int32_t>(int64_t(CRandom::Next()) * count / 32768);
}

// Numbers separated by "," or ";". Empty pieces are skipped; the first
// piece that does not start with a number ends the list ("3,x,5" is 3).
void ParseFramesOrder(const std::string& text, std::vector<int32_t>& frames)
{
    std::vector<std::string> pieces;
    SplitString(text, ",;", pieces, true);
    for (const std::string& piece : pieces) {
        std::istringstream in(piece);
        int32_t frame = 0;
        // A bad piece ends the list but keeps the frames read before it; istream extraction also
        // accepts a leading number, so "4a" yields 4.
        if (!(in >> frame)) {
            return;
        }
        frames.push_back(frame);
    }
}

// Writes the list back as comma-separated numbers, the form ParseFramesOrder reads; an empty list
// gives an empty string.
std::string JoinFramesOrder(const std::vector<int32_t>& frames)
{
    std::string text;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        text += std::to_string(frames[i]);
    }
    return text;
}
}

void RegisterTextureAnimationComponentClass(CAIBoot& boot)
{
    boot.RegisterAIClass(kClassName, CAIBoot::MakeCreators<CAIAnimateTextureCoordinates>());
}

CAIAnimateTextureCoordinates::CAIAnimateTextureCoordinates(const enXml& element)
{
    element.GetIntSubParameter(kNumStepsU, m_iNumStepsU);
    element.GetIntSubParameter(kNumStepsV, m_iNumStepsV);
    // The step count defaults to the whole grid, for example 4 columns by 2 rows gives 8, and an
    // explicit iNumSteps read on the next line overrides it.
    m_iNumSteps = TruncateToInt(double(m_iNumStepsU) * double(m_iNumStepsV));
    element.GetIntSubParameter(kNumSteps, m_iNumSteps);

    element.GetBoolSubParameter(kRandomStartFrame, m_bRandomStartFrame);
    // With a random start the iStart key is never read; with neither a random start nor an iStart
    // key, the step counters keep their zero defaults.
    bool startGiven = m_bRandomStartFrame;
    if (m_bRandomStartFrame) {
        m_iStart = DrawPosition(m_iNumSteps);
    } else {
        startGiven = element.GetIntSubParameter(kStart, m_iStart);
    }
    if (startGiven) {
        SetStepsFromStart();
    }

    ReadPlayback(element);

    std::string order;
    if (element.GetStringSubParameter(kFramesOrder, order)) {
        ParseFramesOrder(order, m_framesOrder);
    }
    if (!m_framesOrder.empty()) {
        // A frame list replaces the step count with its own length, capped so the cast stays in
        // int32 range.
        m_iNumSteps = static_cast<int32_t>(std::min<size_t>(m_framesOrder.size(), INT32_MAX));
        if (m_bRandomStartFrame) {
            // The start is drawn again because the earlier draw was over the grid's step count,
            // not over the list's length.
            m_iStart = DrawPosition(m_iNumSteps);
            m_iStep = m_iStart;
        }
        // Step and start are clamped to the last list index; the column and row set by
        // SetStepsFromStart above are left as they are.
        m_iStep = std::min(m_iStep, m_iNumSteps - 1);
        m_iStart = std::min(m_iStart, m_iNumSteps - 1);
    }
}

void CAIAnimateTextureCoordinates::ReadPlayback(const enXml& element)
{
    element.GetFloatSubParameter(kStepU, m_fStepU);
    element.GetFloatSubParameter(kStepV, m_fStepV);
    element.GetFloatSubParameter(kOriginU, m_fOriginU);
    element.GetFloatSubParameter(kOriginV, m_fOriginV);
    element.GetIntSubParameter(kDelay, m_iDelay);
    element.GetBoolSubParameter(kLooped, m_bLooped);
    element.GetIntSubParameter(kLoopDelay, m_iLoopDelay);
    element.GetBoolSubParameter(kDieOnFinish, m_bDieOnFinish);
    element.GetBoolSubParameter(kHideOnFinish, m_bHideOnFinish);
    element.GetBoolSubParameter(kAnimateOnlyOnVisible, m_bAnimateOnlyOnVisible);
    // A channel is passed through CheckedTextureChannel only when the key was read; the result
    // indexes the model's texture arrays in WriteOffset, SaveState and LoadState.
    if (element.GetIntSubParameter(kTextureChannel, m_iTextureChannel)) {
        m_iTextureChannel = CheckedTextureChannel(m_iTextureChannel, kClassName);
    }
}

// 64-bit arithmetic: a damaged grid (say -1 columns) must not reach the
// int overflow of INT_MIN % -1.
void CAIAnimateTextureCoordinates::SetStepsFromStart()
{
    // Zero columns leave both column and row unchanged, and zero rows leave the row unchanged.
    // Example: 4 columns, 2 rows, start 5 gives column 5 % 4 = 1 and row (5 / 4) % 2 = 1.
    if (m_iNumStepsU != 0) {
        m_iStepU = static_cast<int32_t>(int64_t(m_iStart) % m_iNumStepsU);
        if (m_iNumStepsV != 0) {
            m_iStepV = static_cast<int32_t>((int64_t(m_iStart) / m_iNumStepsU) % m_iNumStepsV);
        }
    }
    m_iStep = m_iStart;
}

int32_t CAIAnimateTextureCoordinates::ListFrame(int64_t index) const
{
    // A saved game may carry a position past its own list.
    const int64_t last = int64_t(m_framesOrder.size()) - 1;
    // The index is clamped to the list's ends, and the entry is then clamped to 0 .. last cell.
    // Example: list "0,9" on a 2 by 2 grid maps entry 9 to cell 3.
    const int64_t at = std::max<int64_t>(0, std::min(index, last));
    int64_t frame = m_framesOrder[static_cast<size_t>(at)];
    const int64_t lastCell = int64_t(m_iNumStepsU) * m_iNumStepsV - 1;
    if (frame < 0) {
        frame = 0;
    } else if (frame > lastCell) {
        frame = lastCell;
    }
    // The last cell can be far below INT32_MIN on a grid with a negative side, so this lower bound
    // keeps the cast in range. The result cannot exceed INT32_MAX because the entry started as an
    // int32.
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, frame));
}

void CAIAnimateTextureCoordinates::SetStepsFromFrame(int32_t frame)
{
    // Every caller ensures the column count is not zero before dividing. The row is not reduced by
    // the row count: frame 6 with 4 columns gives column 2, row 1.
    m_iStepU = static_cast<int32_t>(int64_t(frame) % m_iNumStepsU);
    m_iStepV = static_cast<int32_t>(int64_t(frame) / m_iNumStepsU);
}

void CAIAnimateTextureCoordinates::WriteOffset() const
{
    assert(GetOwner() && "a frame is shown only on the owner's model");
    CModel* model = GetOwner() ? GetOwner()->GetModel() : nullptr;
    if (!model) {
        return;
    }
    // Example: column 2 with fStepU 0.25 and fOriginU 0.1 gives u = 0.6.
    const float u = static_cast<float>(m_iStepU) * m_fStepU + m_fOriginU;
    const float v = static_cast<float>(m_iStepV) * m_fStepV + m_fOriginV;
    CMatrix& m = model->m4x4Texture[m_iTextureChannel];
    m.m[2][0] = u;
    m.m[3][0] = u;
    m.m[2][1] = v;
    m.m[3][1] = v;
    model->bTextureTransform[m_iTextureChannel] = true;
}

void CAIAnimateTextureCoordinates::Finish()
{
    // The flag is set before the owner check so Tick stops on later calls even without an owner.
    m_bLoopFinished = true;
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    if (m_bHideOnFinish) {
        // Visibility is updated before a kill, so the owner is already hidden when it is killed.
        owner->SetVisible(false);
        owner->UpdateGlobalVisibility();
    }
    if (m_bDieOnFinish) {
        owner->Kill();
    }
}

bool CAIAnimateTextureCoordinates::Advance()
{
    const int64_t lastStep = int64_t(m_iNumSteps) - 1;
    if (!m_framesOrder.empty()) {
        // At the last list position the pass wraps to position 0. A looped pass starts the loop
        // hold; a non-looped one finishes and shows nothing, except a one-entry list, which still
        // writes its only frame.
        if (m_iStep >= lastStep) {
            m_iStep = 0;
            if (m_bLooped) {
                m_iLoopDelayCounter = m_iLoopDelay;
            } else {
                Finish();
                if (m_iNumSteps != 1) {
                    return false;
                }
            }
        } else {
            ++m_iStep;
        }
        SetStepsFromFrame(ListFrame(m_iStep));
        return true;
    }

    // Grid order walks the columns of a row, then moves to the next row; the step check stops the
    // pass early when iNumSteps is smaller than the grid. Example: 3 by 2 with 4 steps visits
    // (0,0), (1,0), (2,0), (0,1), then wraps.
    if (m_iStepU < int64_t(m_iNumStepsU) - 1 && m_iStep < lastStep) {
        ++m_iStepU;
        ++m_iStep;
        return true;
    }
    m_iStepU = 0;
    if (m_iStepV < int64_t(m_iNumStepsV) - 1 && m_iStep < lastStep) {
        ++m_iStepV;
        ++m_iStep;
        return true;
    }
    m_iStep = 0;
    m_iStepV = 0;
    // A looped pass returns true, so frame 0 is written at once, and then holds there for
    // iLoopDelay ticks.
    if (m_bLooped) {
        m_iLoopDelayCounter = m_iLoopDelay;
        return true;
    }
    Finish();
    // A finished non-looped pass writes frame 0 only on a 1 by 1 grid.
    return m_iNumStepsU == 1 && m_iNumStepsV == 1;
}

void CAIAnimateTextureCoordinates::Tick()
{
    const CEntity* owner = GetOwner();
    if (m_bLoopFinished || !owner) {
        return;
    }
    if (m_bAnimateOnlyOnVisible && !owner->IsVisibleGlobal()) {
        return;
    }
    if (m_iNumStepsU == 0 || m_iNumStepsV == 0) {
        return;
    }
    // The loop hold is counted before the per-frame delay, so the two waits add up after a wrap.
    if (m_iLoopDelayCounter > 0) {
        --m_iLoopDelayCounter;
        return;
    }
    // One frame advances every iDelay + 1 ticks: with iDelay 2, two ticks only count and the third
    // advances.
    if (m_iDelayedTicks < m_iDelay) {
        ++m_iDelayedTicks;
        return;
    }
    m_iDelayedTicks = 0;
    if (Advance()) {
        WriteOffset();
    }
}

void CAIAnimateTextureCoordinates::Reset()
{
    // A random start is drawn again on each Reset over m_iNumSteps, which is the list length when
    // a frame list is set.
    if (m_bRandomStartFrame) {
        m_iStart = DrawPosition(m_iNumSteps);
    }
    if (m_iStart != 0) {
        SetStepsFromStart();
    } else {
        m_iStepU = 0;
        m_iStepV = 0;
        m_iStep = 0;
    }
    // With a frame list, the step is a list position, so the column and row come from the list
    // entry at that position.
    if (!m_framesOrder.empty() && m_iNumStepsU != 0) {
        SetStepsFromFrame(ListFrame(m_iStep));
    }
    // All counters and the finished flag are cleared, so a finished non-looped animation plays
    // again.
    m_iDelayedTicks = 0;
    m_iLoopDelayCounter = 0;
    m_bLoopFinished = false;
}

void CAIAnimateTextureCoordinates::SetFrame(int32_t frame, bool apply)
{
    if (m_iNumStepsU == 0) {
        return;
    }
    SetStepsFromFrame(frame);
    if (apply) {
        WriteOffset();
    }
}

bool CAIAnimateTextureCoordinates::SaveState(enXml& element) const
{
    element.SetIntSubParameter(kNumStepsU, m_iNumStepsU);
    element.SetIntSubParameter(kNumStepsV, m_iNumStepsV);
    element.SetIntSubParameter(kNumSteps, m_iNumSteps);
    element.SetIntSubParameter(kStart, m_iStart);
    element.SetBoolSubParameter(kRandomStartFrame, m_bRandomStartFrame);
    element.SetFloatSubParameter(kStepU, m_fStepU);
    element.SetFloatSubParameter(kStepV, m_fStepV);
    element.SetFloatSubParameter(kOriginU, m_fOriginU);
    element.SetFloatSubParameter(kOriginV, m_fOriginV);
    element.SetIntSubParameter(kDelay, m_iDelay);
    element.SetBoolSubParameter(kLooped, m_bLooped);
    element.SetIntSubParameter(kLoopDelay, m_iLoopDelay);
    element.SetBoolSubParameter(kDieOnFinish, m_bDieOnFinish);
    element.SetBoolSubParameter(kHideOnFinish, m_bHideOnFinish);
    element.SetBoolSubParameter(kAnimateOnlyOnVisible, m_bAnimateOnlyOnVisible);
    element.SetIntSubParameter(kTextureChannel, m_iTextureChannel);
    element.SetIntSubParameter(kCurrentStepU, m_iStepU);
    element.SetIntSubParameter(kCurrentStepV, m_iStepV);
    element.SetIntSubParameter(kCurrentStep, m_iStep);
    element.SetStringSubParameter(kFramesOrder, JoinFramesOrder(m_framesOrder));
    element.SetIntSubParameter(kDelayedTicks, m_iDelayedTicks);
    element.SetIntSubParameter(kLoopDelayCounter, m_iLoopDelayCounter);
    element.SetBoolSubParameter(kLoopFinished, m_bLoopFinished);
    // The matrix is saved only when the owner has a model, and LoadState likewise restores it only
    // into an existing model.
    if (const CModel* model = GetOwner() ? GetOwner()->GetModel() : nullptr) {
        element.SetMatrixSubParameter(kTextureMatrix, model->m4x4Texture[m_iTextureChannel]);
    }
    return true;
}

bool CAIAnimateTextureCoordinates::LoadState(const enXml& element)
{
    element.GetIntSubParameter(kNumStepsU, m_iNumStepsU);
    element.GetIntSubParameter(kNumStepsV, m_iNumStepsV);
    // The step count is taken as saved and is not recomputed from the frame list read below.
    element.GetIntSubParameter(kNumSteps, m_iNumSteps);
    element.GetIntSubParameter(kStart, m_iStart);
    element.GetBoolSubParameter(kRandomStartFrame, m_bRandomStartFrame);
    // ReadPlayback runs before the matrix is restored, so the channel used as the index comes from
    // the saved state.
    ReadPlayback(element);
    element.GetIntSubParameter(kCurrentStepU, m_iStepU);
    element.GetIntSubParameter(kCurrentStepV, m_iStepV);
    element.GetIntSubParameter(kCurrentStep, m_iStep);
    // The list is cleared first so a saved empty list replaces the constructed list instead of
    // adding to it.
    m_framesOrder.clear();
    std::string order;
    if (element.GetStringSubParameter(kFramesOrder, order)) {
        ParseFramesOrder(order, m_framesOrder);
    }
    element.GetIntSubParameter(kDelayedTicks, m_iDelayedTicks);
    element.GetIntSubParameter(kLoopDelayCounter, m_iLoopDelayCounter);
    element.GetBoolSubParameter(kLoopFinished, m_bLoopFinished);
    if (CModel* model = GetOwner() ? GetOwner()->GetModel() : nullptr) {
        element.GetMatrixSubParameter(kTextureMatrix, model->m4x4Texture[m_iTextureChannel]);
        // The flag is set so the restored matrix takes effect before the next Advance writes an
        // offset.
        model->bTextureTransform[m_iTextureChannel] = true;
    }
    return true;
}
