/*
 * Fills the component factory with the frontend's classes, each under a name string, so that
 * objects described by name can be built by the factory. The function only adds rows to the
 * CAIBoot it is given and keeps nothing itself. The dialog kinds come first, then the starter and
 * mouse, the value displays, the lists and intros, the tooltips and the plain controls.
 */
#include "engine/frontend/FrontendClasses.h"

#include "engine/entity/CAIBoot.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIFrontendStarter.h"
#include "engine/frontend/CAIMouseAbs.h"
#include "engine/frontend/CAISlider.h"
#include "engine/frontend/CAIProgress.h"
#include "engine/frontend/CAISectorProgress.h"
#include "engine/frontend/CAIAlphaProgress.h"
#include "engine/frontend/CAIListBox.h"
#include "engine/frontend/CAIIntroDialog.h"
#include "engine/frontend/CAIExternalIntroDialog.h"
#include "engine/frontend/CAIToolTip.h"
#include "engine/frontend/CAIToolTipManager.h"
#include "engine/frontend/CAIScrollingTextStatic.h"
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CAIStatic.h"
#include "engine/frontend/CAICheckBox.h"
#include "engine/frontend/CAIEditBox.h"
#include "engine/frontend/CAITabControl.h"

// The registered name is the string literal, not taken from the type, so renaming a class here
// leaves its old name in the table until the string is changed too.
void RegisterFrontendAIClasses(CAIBoot& boot)
{
    // There are four dialog kinds, and each gets its own creators from MakeCreators for that exact
    // type.
    boot.RegisterAIClass("CAIDialog", CAIBoot::MakeCreators<CAIDialog>());
    boot.RegisterAIClass("CAIProfilerDialog", CAIBoot::MakeCreators<CAIProfilerDialog>());
    boot.RegisterAIClass("CAIStatisticsDialog", CAIBoot::MakeCreators<CAIStatisticsDialog>());
    boot.RegisterAIClass("CAIGameStatisticsDialog", CAIBoot::MakeCreators<CAIGameStatisticsDialog>());
    boot.RegisterAIClass("CAIFrontendStarter", CAIBoot::MakeCreators<CAIFrontendStarter>());
    boot.RegisterAIClass("CAIMouseAbs", CAIBoot::MakeCreators<CAIMouseAbs>());
    // The slider and the three progress kinds share nothing here but the shape of the call; each
    // gets creators for its own type.
    boot.RegisterAIClass("CAISlider", CAIBoot::MakeCreators<CAISlider>());
    boot.RegisterAIClass("CAIProgress", CAIBoot::MakeCreators<CAIProgress>());
    boot.RegisterAIClass("CAISectorProgress", CAIBoot::MakeCreators<CAISectorProgress>());
    boot.RegisterAIClass("CAIAlphaProgress", CAIBoot::MakeCreators<CAIAlphaProgress>());
    boot.RegisterAIClass("CAIListBox", CAIBoot::MakeCreators<CAIListBox>());
    boot.RegisterAIClass("CAIIntroDialog", CAIBoot::MakeCreators<CAIIntroDialog>());
    boot.RegisterAIClass("CAIExternalIntroDialog", CAIBoot::MakeCreators<CAIExternalIntroDialog>());
    boot.RegisterAIClass("CAIToolTip", CAIBoot::MakeCreators<CAIToolTip>());
    boot.RegisterAIClass("CAIToolTipManager", CAIBoot::MakeCreators<CAIToolTipManager>());
    boot.RegisterAIClass("CAIScrollingTextStatic", CAIBoot::MakeCreators<CAIScrollingTextStatic>());
    boot.RegisterAIClass("CAIButton", CAIBoot::MakeCreators<CAIButton>());
    boot.RegisterAIClass("CAIStatic", CAIBoot::MakeCreators<CAIStatic>());
    boot.RegisterAIClass("CAICheckBox", CAIBoot::MakeCreators<CAICheckBox>());
    boot.RegisterAIClass("CAIEditBox", CAIBoot::MakeCreators<CAIEditBox>());
    boot.RegisterAIClass("CAITabControl", CAIBoot::MakeCreators<CAITabControl>());
}
