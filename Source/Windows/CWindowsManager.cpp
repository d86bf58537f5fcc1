#include "Source/Windows/CWindowsManager.h"

CWindowsManager& CWindowsManager::Instance()
{
    static CWindowsManager s_manager;
    return s_manager;
}
