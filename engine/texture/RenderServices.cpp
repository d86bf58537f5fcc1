#include "engine/texture/RenderServices.h"

namespace {

struct tServices
{
    CRenderDevice*  device = nullptr;
    const uint32_t* frameCounter = nullptr;
    bool            bLoadOnDemand = false;
};

tServices& Services()
{
    static tServices s_services;
    return s_services;
}

}  // namespace

CRenderDevice* CRenderServices::GetDevice()
{
    return Services().device;
}

void CRenderServices::SetDevice(CRenderDevice* device)
{
    Services().device = device;
}

uint32_t CRenderServices::GetFrameCounter()
{
    const uint32_t* counter = Services().frameCounter;
    return counter ? *counter : 0;
}

void CRenderServices::SetFrameCounter(const uint32_t* counter)
{
    Services().frameCounter = counter;
}

bool CRenderServices::TexturesLoadOnDemand()
{
    return Services().bLoadOnDemand;
}

void CRenderServices::SetTexturesLoadOnDemand(bool onDemand)
{
    Services().bLoadOnDemand = onDemand;
}
