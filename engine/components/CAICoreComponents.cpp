#include "engine/components/CAICoreComponents.h"

#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/xml/enXml.h"

namespace
{
const hashstring& MatrixKey()
{
    static const hashstring s_key("m4x4Matrix");
    return s_key;
}

const hashstring& TimeToLiveKey()
{
    static const hashstring s_key("fTimeToLive");
    return s_key;
}

const hashstring& NumTicksKey()
{
    static const hashstring s_key("iNumTicks");
    return s_key;
}

constexpr float kTicksPerSecond = 60.0f;
}

void RegisterCoreComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIDefaultPhysics", CAIBoot::MakeCreators<CAIDefaultPhysics>());
    boot.RegisterAIClass("CAINoPhysics", CAIBoot::MakeCreators<CAINoPhysics>());
    boot.RegisterAIClass("CAIDefaultLifeTime", CAIBoot::MakeCreators<CAIDefaultLifeTime>());
    boot.RegisterAIClass("CAIMatrix", CAIBoot::MakeCreators<CAIMatrix>());
    boot.RegisterAIClass("CAIBillBoard", CAIBoot::MakeCreators<CAIBillBoard>());
}

CAIDefaultPhysics::CAIDefaultPhysics(const enXml& /*element*/) {}

void CAIDefaultPhysics::Tick()
{
    if (CEntity* owner = GetOwner()) {
        owner->SetMatrix(owner->GetTrajectoryMatrix());
    }
}

bool CAIDefaultPhysics::SaveState(enXml& /*element*/) const
{
    return true;
}

bool CAIDefaultPhysics::LoadState(const enXml& /*element*/)
{
    return true;
}

CAIDefaultLifeTime::CAIDefaultLifeTime(const enXml& element)
{
    float seconds = -1.0f;
    if (element.GetFloatSubParameter(TimeToLiveKey(), seconds) && seconds >= 0.0f) {
        m_iTimeToLive = int32_t(kTicksPerSecond * seconds);
    }
}

void CAIDefaultLifeTime::Tick()
{
    if (m_iTimeToLive < 0) {
        return;
    }
    ++m_iNumTicks;
    if (m_iNumTicks >= m_iTimeToLive) {
        if (CEntity* owner = GetOwner()) {
            owner->Kill();
        }
    }
}

bool CAIDefaultLifeTime::SaveState(enXml& element) const
{
    element.SetFloatSubParameter(TimeToLiveKey(), float(m_iTimeToLive) * (1.0f / kTicksPerSecond));
    element.SetIntSubParameter(NumTicksKey(), m_iNumTicks);
    return true;
}

bool CAIDefaultLifeTime::LoadState(const enXml& element)
{
    // No test of the sign: a saved "never" (-1 tick) comes back as -1.
    float seconds = 0.0f;
    if (element.GetFloatSubParameter(TimeToLiveKey(), seconds)) {
        m_iTimeToLive = int32_t(kTicksPerSecond * seconds);
    }
    element.GetIntSubParameter(NumTicksKey(), m_iNumTicks);
    return true;
}

CAINoPhysics::CAINoPhysics(const enXml& /*element*/) {}

CAIMatrix::CAIMatrix(const enXml& element)
{
    element.GetMatrixSubParameter(MatrixKey(), m_m4x4Matrix);
}

void CAIMatrix::Tick()
{
    if (CEntity* owner = GetOwner()) {
        owner->TrajectoryMatrix() = AffineMultiply(owner->GetTrajectoryMatrix(), m_m4x4Matrix);
    }
}

bool CAIMatrix::SaveState(enXml& element) const
{
    element.SetMatrixSubParameter(MatrixKey(), m_m4x4Matrix);
    return true;
}

bool CAIMatrix::LoadState(const enXml& element)
{
    element.GetMatrixSubParameter(MatrixKey(), m_m4x4Matrix);
    return true;
}

CAIBillBoard::CAIBillBoard(const enXml& /*element*/) {}
