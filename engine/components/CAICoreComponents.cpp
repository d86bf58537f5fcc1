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
}

void RegisterCoreComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIDefaultPhysics", CAIBoot::MakeCreators<CAIDefaultPhysics>());
    boot.RegisterAIClass("CAINoPhysics", CAIBoot::MakeCreators<CAINoPhysics>());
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

bool CAIDefaultPhysics::LoadState(const enXml& /*element*/)
{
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
