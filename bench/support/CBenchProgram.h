#pragma once
#include <cstdint>
#include <string>

#include "tests/support/CTempFolder.h"

// The real program's surroundings for a benchmark that runs it (RunProgram
// with the game's application): a copy of the demo data built into the
// build's program folder, a fresh per-user folder, boxes only logged, and a
// virtual platform clock that every sleep advances, so the frame driver
// runs ticks back to back and the benchmark's own wall-clock readings are
// the frames' real cost. Sound goes to the platform's device as in the
// game (the caller picks OpenAL's output through its environment).
//
// One at a time per process: the program's start-up state is global.
class CBenchProgram
{
public:
    // `builtProgramFolder`: the build's bin folder with the demo data.
    explicit CBenchProgram(const std::string& builtProgramFolder);
    ~CBenchProgram();
    CBenchProgram(const CBenchProgram&) = delete;
    CBenchProgram& operator=(const CBenchProgram&) = delete;

    const std::string& ProgramFolder() const { return m_program.Path(); }
    void WriteProgramFile(const std::string& relative, const std::string& bytes) const
    {
        m_program.WriteFile(relative, bytes);
    }
    void WriteUserFile(const std::string& relative, const std::string& bytes) const
    {
        m_user.WriteFile(relative, bytes);
    }

private:
    CTempFolder m_program;
    CTempFolder m_user;
    int64_t     m_iNanoseconds = 1000000000;
};

// The process's peak resident memory in bytes (VmHWM); 0 when unknown.
uint64_t PeakResidentBytes();
