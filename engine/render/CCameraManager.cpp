#include "engine/render/CCameraManager.h"

void CCameraManager::ApplyScreenCamera(CRenderDevice* /*device*/, bool /*force*/)
{
    ++m_iApplied;
}
