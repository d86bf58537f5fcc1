#include "engine/frontend/FrontendClasses.h"

#include "engine/entity/CAIBoot.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIFrontendStarter.h"
#include "engine/frontend/CAIMouseAbs.h"
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/frontend/CAICheckBox.h"
#include "engine/frontend/CAIEditBox.h"
#include "engine/frontend/CAITabControl.h"

void RegisterFrontendAIClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIDialog", CAIBoot::MakeCreators<CAIDialog>());
    boot.RegisterAIClass("CAIProfilerDialog", CAIBoot::MakeCreators<CAIProfilerDialog>());
    boot.RegisterAIClass("CAIStatisticsDialog", CAIBoot::MakeCreators<CAIStatisticsDialog>());
    boot.RegisterAIClass("CAIGameStatisticsDialog", CAIBoot::MakeCreators<CAIGameStatisticsDialog>());
    boot.RegisterAIClass("CAIFrontendStarter", CAIBoot::MakeCreators<CAIFrontendStarter>());
    boot.RegisterAIClass("CAIMouseAbs", CAIBoot::MakeCreators<CAIMouseAbs>());
    boot.RegisterAIClass("CAIButton", CAIBoot::MakeCreators<CAIButton>());
    boot.RegisterAIClass("CAIStatic", CAIBoot::MakeCreators<CAIStatic>());
    boot.RegisterAIClass("CAICheckBox", CAIBoot::MakeCreators<CAICheckBox>());
    boot.RegisterAIClass("CAIEditBox", CAIBoot::MakeCreators<CAIEditBox>());
    boot.RegisterAIClass("CAITabControl", CAIBoot::MakeCreators<CAITabControl>());
}
