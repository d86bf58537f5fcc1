#include "Source/Main/CommandLine.h"
#include "Source/Main/StartUp.h"

// The program entry: each argument is one token of the command line.
int main(int argc, char** argv)
{
    return RunProgram(TokensFromArguments(argc, argv));
}
