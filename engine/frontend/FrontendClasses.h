#pragma once

class CAIBoot;

// Puts the frontend's component classes into the factory's table: "CAIDialog",
// "CAIProfilerDialog", "CAIStatisticsDialog", "CAIGameStatisticsDialog",
// "CAIFrontendStarter", "CAIMouseAbs". The application adds it with
// CAIBoot::AddRegistrar at start-up.
void RegisterFrontendAIClasses(CAIBoot& boot);
