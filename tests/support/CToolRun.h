#pragma once
#include <string>
#include <vector>

class CTempFolder;

// What a data tool printed and how it ended.
struct tToolRun
{
    int         iExit = -1;   // -1 when it could not run or did not exit
    std::string sOut;
    std::string sErr;
};

// Runs `program` with `args` (no shell), its output caught in files of
// `folder`, and waits for it.
tToolRun RunTool(const std::string& program, const std::vector<std::string>& args, const CTempFolder& folder);

// The whole file as text; empty when it cannot be read.
std::string ReadText(const std::string& path);
