#include "tests/engine/sound/SoundTestWorld.h"
