#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptLoader.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

// A program folder of its own (scripts are written under it), captured log
// lines and boxes. Everything global it changes is put back afterwards.
class ScriptFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScriptLoader(MakeLooseScriptLoader(m_folder.Path()));
        SetScriptBoxHandler([this](const std::string& caption, const std::string& text) {
            m_boxes.emplace_back(caption, text);
        });
    }
    void TearDown() override
    {
        SetScriptLoader(nullptr);
        SetScriptBoxHandler(nullptr);
    }

    // Writes a script under the program folder ("Scripts/Test.lub").
    void WriteScript(const std::string& relative, const std::string& text)
    {
        m_folder.WriteFile(relative, text);
    }

    bool HasBox(const std::string& text) const
    {
        for (const auto& box : m_boxes) {
            if (box.first == "ERROR" && box.second.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    CTempFolder m_folder;
    CLogCapture m_log;
    std::vector<std::pair<std::string, std::string>> m_boxes;  // caption, text
};
