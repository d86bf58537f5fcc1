#include <cstdio>

#include "engine/log/CDebugLog.h"

// The program entry. Until the application shell exists the program only
// says so; the start-up order arrives with the game application.
int main()
{
    std::fprintf(stderr, "ostrel2: the game application is not built yet.\n");
    return 1;
}
