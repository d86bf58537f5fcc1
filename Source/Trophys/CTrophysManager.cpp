#include "Source/Trophys/CTrophysManager.h"

CTrophysManager& CTrophysManager::Instance()
{
    static CTrophysManager s_instance;
    return s_instance;
}
