/*
 * Three components that drive a model's texture state. CAITextureMove adds a per-tick offset
 * vector to its position and writes that position into a channel's texture matrix; it can save and
 * load this progress. CAISetTextureMatrixTRS writes a fixed rotation, scale and offset into the
 * first two rows and the offset cells of a channel's matrix on each tick. CAITextureSwitchByBroker
 * reads a string from the broker and sets the model texture of the matching case, or of the
 * default. Both matrix components enable the channel's texture transform after writing to it.
 */
#include "engine/components/CAITextureComponents.h"

#include <cassert>
#include <cmath>

#include "engine/app/GameFrame.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "engine/texture/CTextureCache.h"
#include "engine/xml/enXml.h"

namespace
{
// These keys are shared by the constructors and by SaveState and LoadState, so saved state reads
// back under the same names.
const hashstring kVector("p3Vector");
const hashstring kSpeed("fSpeed");
const hashstring kTextureChannel("iTextureChannel");
const hashstring kCurrentPosition("p3CurrentPosition");
const hashstring kTransform("p3Transform");
const hashstring kRotation("p3Rotation");
const hashstring kScale("p3Scale");
const hashstring kBrokerValue("sBrokerValue");
const hashstring kChangeOnlyOnValueUpdate("bChangeOnlyOnValueUpdate");
const hashstring kSwitch("Switch");
const hashstring kCase("Case");
const hashstring kDefault("Default");
const hashstring kValue("Value");
const hashstring kTexture("sTexture");

float RowLength(const float* row)
{
    return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
}

// All four numbers of the row times length / |first three|; a row without
// length is left alone.
void ScaleRow(float* row, float length)
{
    const float current = RowLength(row);
    if (current == 0.0f) {
        return;
    }
    const float factor = length / current;
    for (int i = 0; i < 4; ++i) {
        row[i] *= factor;
    }
}

// The offset of a texture matrix: u in _31 and _41, v in _32 and _42.
void SetTextureOffset(CMatrix& m, float u, float v)
{
    m.m[2][0] = u;
    m.m[3][0] = u;
    m.m[2][1] = v;
    m.m[3][1] = v;
}
}

void RegisterTextureComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAITextureMove", CAIBoot::MakeCreators<CAITextureMove>());
    boot.RegisterAIClass("CAISetTextureMatrixTRS", CAIBoot::MakeCreators<CAISetTextureMatrixTRS>());
    boot.RegisterAIClass("CAITextureSwitchByBroker", CAIBoot::MakeCreators<CAITextureSwitchByBroker>());
}

// ---- CAITextureMove ----

CAITextureMove::CAITextureMove(const enXml& element)
{
    element.GetVector3SubParameter(kVector, m_p3Vector);
    // Speeds in the file are per second, but the stored speed is per tick; SaveState multiplies it
    // back.
    if (element.GetFloatSubParameter(kSpeed, m_fSpeed)) {
        m_fSpeed /= kTicksPerSecond;
    }
    if (element.GetIntSubParameter(kTextureChannel, m_iTextureChannel)) {
        m_iTextureChannel = CheckedTextureChannel(m_iTextureChannel, "CAITextureMove");
    }
    // This runs after the speed is known, because the vector becomes its direction times the
    // speed.
    if (!ScaleVector()) {
        CDebugLog::Instance().LogLevel(2, "Warning: %s->CAITextureMove->Wrong vector p3Vector: (%Lg, %Lg, %Lg)",
                                       element.GetTag().c_str(), static_cast<long double>(m_p3Vector.x),
                                       static_cast<long double>(m_p3Vector.y),
                                       static_cast<long double>(m_p3Vector.z));
    }
}

bool CAITextureMove::ScaleVector()
{
    const float lengthSq = m_p3Vector.x * m_p3Vector.x + m_p3Vector.y * m_p3Vector.y + m_p3Vector.z * m_p3Vector.z;
    // Written as !(>=) so that a NaN length is rejected too; a rejected vector is kept exactly as
    // read.
    if (!(lengthSq >= kFloatEpsilon)) {
        return false;
    }
    // The vector keeps its direction and takes the speed as its length: (3, 4, 0) with a per-tick
    // speed of 0.5 becomes (0.3, 0.4, 0).
    m_p3Vector = m_p3Vector * (m_fSpeed / std::sqrt(lengthSq));
    return true;
}

void CAITextureMove::Tick()
{
    assert(GetOwner() && "a component ticks only on its owner");
    CModel* model = GetOwner() ? GetOwner()->GetModel() : nullptr;
    if (!model) {
        return;
    }
    // The offset accumulates without wrapping; z is accumulated but never written to the matrix.
    m_p3CurrentPosition = m_p3CurrentPosition + m_p3Vector;
    SetTextureOffset(model->m4x4Texture[m_iTextureChannel], m_p3CurrentPosition.x, m_p3CurrentPosition.y);
    model->bTextureTransform[m_iTextureChannel] = true;
}

bool CAITextureMove::SaveState(enXml& element) const
{
    element.SetVector3SubParameter(kCurrentPosition, m_p3CurrentPosition);
    element.SetVector3SubParameter(kVector, m_p3Vector);
    // The vector is saved already scaled, and the speed is saved in per-second units so that
    // LoadState can divide it again.
    element.SetFloatSubParameter(kSpeed, m_fSpeed * kTicksPerSecond);
    element.SetIntSubParameter(kTextureChannel, m_iTextureChannel);
    return true;
}

bool CAITextureMove::LoadState(const enXml& element)
{
    element.GetVector3SubParameter(kCurrentPosition, m_p3CurrentPosition);
    element.GetVector3SubParameter(kVector, m_p3Vector);
    if (element.GetFloatSubParameter(kSpeed, m_fSpeed)) {
        m_fSpeed /= kTicksPerSecond;
    }
    if (element.GetIntSubParameter(kTextureChannel, m_iTextureChannel)) {
        m_iTextureChannel = CheckedTextureChannel(m_iTextureChannel, "CAITextureMove");
    }
    // Normalising a saved vector that already has the speed as its length changes nothing; a
    // failure here is not logged.
    ScaleVector();
    return true;
}

// ---- CAISetTextureMatrixTRS ----

CAISetTextureMatrixTRS::CAISetTextureMatrixTRS(const enXml& element)
{
    // Each part keeps a flag, so Tick changes only what the file supplied.
    m_bTransformGiven = element.GetVector3SubParameter(kTransform, m_p3Transform);
    CVector3 angles(0.0f, 0.0f, 0.0f);
    m_bRotationGiven = element.GetVector3SubParameter(kRotation, angles);
    m_bScaleGiven = element.GetVector3SubParameter(kScale, m_p3Scale);
    if (element.GetIntSubParameter(kTextureChannel, m_iTextureChannel)) {
        m_iTextureChannel = CheckedTextureChannel(m_iTextureChannel, "CAISetTextureMatrixTRS");
    }
    if (!m_bRotationGiven) {
        return;
    }
    // R = Rx(x) Ry(y) Rz(z) for row vectors: about x first, then y, then z.
    const float toRadians = (1.0f / 180.0f) * kPi;
    const float x = angles.x * toRadians, y = angles.y * toRadians, z = angles.z * toRadians;
    const float sx = std::sin(x), cx = std::cos(x);
    const float sy = std::sin(y), cy = std::cos(y);
    const float sz = std::sin(z), cz = std::cos(z);
    // These are the first two rows of the rotation, each of unit length; angles (0, 0, 90) give
    // about (0, 1, 0) and (-1, 0, 0).
    const float row1[4] = {cy * cz, cy * sz, -sy, 0.0f};
    const float row2[4] = {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f};
    for (int i = 0; i < 4; ++i) {
        m_rotationRows[0][i] = row1[i];
        m_rotationRows[1][i] = row2[i];
    }
    // The rows take their lengths from the x and y of p3Scale; with scale (2, 3) the example rows
    // become (0, 2, 0) and (-3, 0, 0). When no scale was given, Tick rescales these rows to the
    // model's current lengths.
    ScaleRow(m_rotationRows[0], m_p3Scale.x);
    ScaleRow(m_rotationRows[1], m_p3Scale.y);
}

void CAISetTextureMatrixTRS::Tick()
{
    assert(GetOwner() && "a component ticks only on its owner");
    CModel* model = GetOwner() ? GetOwner()->GetModel() : nullptr;
    if (!model) {
        return;
    }
    CMatrix& m = model->m4x4Texture[m_iTextureChannel];
    if (m_bRotationGiven) {
        // The lengths are measured before the rows are overwritten, so a rotation without a scale
        // keeps the matrix's existing scale.
        const float lengths[2] = {RowLength(m.m[0]), RowLength(m.m[1])};
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < 4; ++i) {
                m.m[row][i] = m_rotationRows[row][i];
            }
            if (!m_bScaleGiven) {
                ScaleRow(m.m[row], lengths[row]);
            }
        }
    } else if (m_bScaleGiven) {
        // A scale alone keeps the current directions and changes only the lengths.
        ScaleRow(m.m[0], m_p3Scale.x);
        ScaleRow(m.m[1], m_p3Scale.y);
    }
    if (m_bTransformGiven) {
        SetTextureOffset(m, m_p3Transform.x, m_p3Transform.y);
    }
    // Every part given is overwritten on each tick, so repeated ticks leave the same matrix.
    model->bTextureTransform[m_iTextureChannel] = true;
}

// ---- CAITextureSwitchByBroker ----

CAITextureSwitchByBroker::CAITextureSwitchByBroker(const enXml& element)
{
    if (element.GetStringSubParameter(kBrokerValue, m_sBrokerValue)) {
        // The path is parsed only when a broker name was read; an empty name makes Tick do nothing
        // at all.
        CBrokerPath::Parse(m_sBrokerValue, m_brokerPath);
    }
    element.GetBoolSubParameter(kChangeOnlyOnValueUpdate, m_bChangeOnlyOnValueUpdate);
    const enXml* cases = element.FindChild(kSwitch);
    if (!cases) {
        return;
    }
    for (const enXml* child = cases->GetFirstChild(); child; child = child->GetNext()) {
        // Only Case children are collected, in file order; any other child of Switch is ignored.
        if (child->GetTag() == kCase) {
            tCase record;
            child->GetStringAttribute(kValue, record.sValue);
            ReadTexture(*child, record);
            m_cases.push_back(std::move(record));
        }
    }
    if (const enXml* fallback = cases->FindChild(kDefault)) {
        // The flag is set even if the default has no texture, and in that case applying it changes
        // nothing.
        m_bDefaultGiven = true;
        ReadTexture(*fallback, m_default);
    }
}

void CAITextureSwitchByBroker::ReadTexture(const enXml& element, tCase& record)
{
    std::string texture;
    // A missing or empty sTexture leaves the record's path empty, which Apply treats as keeping
    // the current texture.
    if (!element.GetStringAttribute(kTexture, texture) || texture.empty()) {
        return;
    }
    // A relative path resolves against the XML file that held the element, and the texture is
    // fetched once here rather than on every tick.
    record.sTexturePath = ResolveRelativePath(texture, element.GetFileName().c_str());
    record.texture = CTextureCache::Instance().GetTexture(record.sTexturePath, tTextureDesc{});
}

void CAITextureSwitchByBroker::Apply(const tCase& record) const
{
    // A case without a texture keeps what the model shows.
    if (record.sTexturePath.empty()) {
        return;
    }
    const CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    if (CModel* model = owner->GetModel()) {
        model->SetTexture(record.texture);
        return;
    }
    CDebugLog::Instance().LogLevel(
        1, "CAITextureSwitchByBroker: Trying to apply texture to the entity without model. Entity name: \"%s\"",
        owner->GetName().c_str());
}

void CAITextureSwitchByBroker::Tick()
{
    if (m_sBrokerValue.empty()) {
        return;
    }
    std::string value;
    if (!CBroker::Instance().GetStringSubParameter(m_brokerPath, value)) {
        // The default is applied once when the value goes missing, or when it is missing on the
        // first tick, not on every tick that it stays missing.
        if ((m_bFirstTick || !m_bValueWasMissing) && m_bDefaultGiven) {
            Apply(m_default);
        }
        m_bFirstTick = false;
        m_bValueWasMissing = true;
        // Clearing the last value and setting the missing flag force a reapply when the value
        // returns, even if it equals the value from before the gap.
        m_sLastValue.clear();
        return;
    }
    // With bChangeOnlyOnValueUpdate, an unchanged value skips the case search; without it, the
    // matching texture is set again on every tick.
    if (m_bChangeOnlyOnValueUpdate && !m_bFirstTick && !m_bValueWasMissing && value == m_sLastValue) {
        return;
    }
    m_bFirstTick = false;
    m_sLastValue = value;
    m_bValueWasMissing = false;
    // The first case in file order wins: the value "b" with cases "a", "b", "b" applies the second
    // entry.
    for (const tCase& record : m_cases) {
        if (record.sValue == value) {
            Apply(record);
            return;
        }
    }
    // When no case matches, the default is used if one was given.
    if (m_bDefaultGiven) {
        Apply(m_default);
    }
}
