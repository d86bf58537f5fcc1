/*
 * Tests that the sound manager reads its table from the document on disk instead of the fixture's
 * in-memory table. Each test builds an enXml tree, saves it under the program folder, and lets the
 * manager read it on first use. The checked values show how attributes, sub-parameters and
 * Category values combine. The last test replaces the document's binary file with junk or deletes
 * it, then expects an empty table and a logged load failure.
 */
#include "tests/engine/sound/SoundTestWorld.h"

#include <cstdio>

#include "engine/sound/SoundTableXml.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace {

// The sound table read from its binary document under the program folder.
class SoundTableDocument : public SoundTestWorld
{
protected:
    void SetUp() override
    {
        SoundTestWorld::SetUp();
        SoundEnvironment().readSoundTable = nullptr;   // the document on disk
        WriteTone("Sound/a.wav", 0.2);
        WriteTone("Sound/b.wav", 0.2);
    }

    void Save(const enXml& root)
    {
        // The path uses the engine's backslash form under ProgramFolder, the same form given to
        // the cache below.
        ASSERT_TRUE(root.Save(ProgramFolder() + "Sound\\AllSounds.xml"));
    }
};


TEST_F(SoundTableDocument, EventsWithCategories)
{
    enXml root("SoundEvents");
    enXml* ui = root.AddChild("Category");
    ui->SetStringAttribute("Name", "ui");
    ui->SetIntAttribute("iVolume", 50);
    ui->SetFloatAttribute("fPitch", 2.0f);
    enXml* click = ui->AddChild("Event");
    click->SetStringAttribute("Name", "click");
    click->SetStringSubParameter("sFilesList", "a.wav;b.wav");
    click->SetIntSubParameter("iPlayMode", 3);
    click->SetBoolSubParameter("bLoop", true);
    click->SetIntSubParameter("iSinglePlaybackIs", 1);
    // iPlaybackParametersAre 1 appears on the loaded event as bIndividualState.
    click->SetIntSubParameter("iPlaybackParametersAre", 1);
    click->SetIntSubParameter("iApplyRandomizationMode", 2);
    // 80 at the category's 50 reads back as 40, and a randomization of 10 as 5.
    click->SetIntSubParameter("iVolume", 80);
    click->SetIntSubParameter("iVolumeRandomization", 10);
    click->SetIntSubParameter("iPan", -20);
    click->SetIntSubParameter("iPitch", 4);
    click->SetFloatSubParameter("fPitch", 1.5f);
    click->SetIntSubParameter("iPitchRandomization", 3);
    click->SetBoolSubParameter("bLimitPlayback", true);
    // 0 is set on purpose to check that the loader refuses it.
    click->SetIntSubParameter("iMaxPlaybacks", 0);
    click->SetIntSubParameter("iSuppressMethod", 1);
    click->SetIntSubParameter("iFadeIn", 7);
    // A Sound child inside a Category is skipped with a warning, so only two events load.
    ui->AddChild("Sound")->SetStringAttribute("Name", "odd");
    enXml* steps = root.AddChild("Category");
    steps->SetStringAttribute("Name", "steps");
    enXml* step = steps->AddChild("Event");
    step->SetStringAttribute("Name", "step");
    step->SetStringSubParameter("sFilesList", "b.wav");
    Save(root);

    ASSERT_EQ(Manager().GetEventCount(), 2u);
    const CSoundEvent& event = *Manager().FindEvent("click");
    EXPECT_EQ(event.GetCategory(), "ui");
    EXPECT_EQ(event.GetFiles(), (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(event.iPlayMode, 3);
    EXPECT_TRUE(event.bLoop);
    EXPECT_EQ(event.iSinglePlaybackIs, 1);
    EXPECT_TRUE(event.bIndividualState);
    EXPECT_EQ(event.iApplyRandomizationMode, 2);
    EXPECT_EQ(event.iVolume, 40);
    EXPECT_EQ(event.iVolumeRandomization, 5);
    EXPECT_EQ(event.iPan, -20);
    EXPECT_FLOAT_EQ(event.fPitch, 3.5f);               // the float key wins, plus the category
    EXPECT_FLOAT_EQ(event.fPitchRandomization, 3.0f);  // only the integer key given
    EXPECT_TRUE(event.bLimitPlayback);
    EXPECT_EQ(event.iMaxPlaybacks, 1);                 // 0 is refused
    EXPECT_EQ(event.iSuppressMethod, 1);
    EXPECT_EQ(event.iFadeIn, 7);
    EXPECT_EQ(Manager().FindEvent("step")->GetCategory(), "steps");
    EXPECT_TRUE(m_log.Contains("Warning: AllSounds.xml\\SoundEvents\\Category \"ui\" contains wrong tag: \"Sound\"."));
    EXPECT_TRUE(Manager().PlaySoundByName("step")->IsActive());
}

TEST_F(SoundTableDocument, OlderLayoutMissingAndDamagedDocuments)
{
    enXml root("AllSounds");
    enXml* sound = root.AddChild("Sound");
    sound->SetStringAttribute("Name", "click");
    sound->SetStringAttribute("FileName", "a.wav");
    // An AllSounds entry without FileName is skipped, so only click loads.
    root.AddChild("Sound")->SetStringAttribute("Name", "nofile");
    Save(root);
    EXPECT_EQ(Manager().GetEventCount(), 1u);
    EXPECT_TRUE(Manager().PlaySoundByName("click")->IsActive());
    EXPECT_TRUE(m_log.Contains("Warning: AllSounds.xml\\AllSounds\\Sound has no \"FileName\" attribute."));

    const struct { const char* name; const char* bytes; } cases[] = {
        {"damaged", "not a document"},
        {"missing", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts the manager so the next Manager() call reads the table again.
        RestartManager();
        // The .lbm file is the binary form of the document; damaging it and removing it should
        // both make the load fail.
        const std::string lbm = m_folder.Path() + "/Sound/AllSounds.lbm";
        if (c.bytes) {
            m_folder.WriteFile("Sound/AllSounds.lbm", c.bytes);
        } else {
            std::remove(lbm.c_str());
        }
        // Documents are read once a run: a file changed behind the cache's
        // back is read again only once the cache forgets it.
        CXmlCache::Instance().Remove(ProgramFolder() + "Sound\\AllSounds.xml");
        m_log.Clear();
        EXPECT_EQ(Manager().GetEventCount(), 0u);
        EXPECT_TRUE(m_log.Contains("Failed to load XML"));
        EXPECT_FALSE(Manager().PlaySoundByName("click")->IsActive());
    }
}

}  // namespace
