#include "Source/Player/CancelPlayerWalkToObject.h"

void CancelPlayerWalkToObject(const void* /*object*/) {}
