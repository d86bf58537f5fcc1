/*
 * Gives renderer resources their device, frame counter and load-on-demand option, each read afresh
 * on every call. A device set here takes precedence over the live application's.
 */
#include "engine/texture/RenderServices.h"

#include "engine/app/CD3DApplication.h"
#include "engine/options/enGlobalOptions.h"

namespace {

CRenderDevice*& SetDeviceSlot()
{
    // A function-local static, so the slot exists before any caller reaches it, whatever the order
    // of static initialisation.
    static CRenderDevice* s_device = nullptr;
    return s_device;
}

}  // namespace

CRenderDevice* CRenderServices::GetDevice()
{
    if (CRenderDevice* const device = SetDeviceSlot()) {
        return device;
    }
    const CD3DApplication* const application = CD3DApplication::GetLive();
    return application ? application->GetDevice() : nullptr;
}

void CRenderServices::SetDevice(CRenderDevice* device)
{
    SetDeviceSlot() = device;
}

uint32_t CRenderServices::GetFrameCounter()
{
    return CD3DApplication::FrameCounter;
}

bool CRenderServices::TexturesLoadOnDemand()
{
    return enGlobalOptions::Instance().bTexturesLoadOnDemand;
}
