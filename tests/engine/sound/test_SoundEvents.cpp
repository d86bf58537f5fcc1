/*
 * Tests how the sound manager turns a sound table into events, and how those events choose, limit
 * and randomize their playbacks. The fixture writes three tones whose lengths identify them.
 * FileOf reads a playing channel's length to tell which file a playback picked, and PlayThrough
 * records every file one playback moves through while the world ticks. Each test fills m_table or
 * calls UseEvents and then uses the manager; RestartManager makes the next use read the table
 * again. The generator is seeded in SetUp so random choices repeat from run to run.
 */
#include "tests/engine/sound/SoundTestWorld.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <set>

#include "engine/base/CRandom.h"

namespace {

// Three files told apart by their lengths: file i lasts (i + 1) / 10 s.
class SoundEvents : public SoundTestWorld
{
protected:
    void SetUp() override
    {
        SoundTestWorld::SetUp();
        for (int i = 0; i < 3; ++i) {
            // f0 lasts 0.1 s, f1 0.2 s and f2 0.3 s, and FileOf depends on exactly these lengths.
            WriteTone("Sound/f" + std::to_string(i) + ".wav", (i + 1) * 0.1);
        }
        // Seeding after the base setup makes every random play mode and randomization draw the
        // same values in each test.
        CRandom::Seed(1);
    }

    // Maps a playback to the index of the file on its channel by length: a 0.2 s channel gives
    // lround(2.0) - 1 = 1. A channel with no length, meaning nothing is sounding, gives -1, which
    // is how silent playbacks show up in file lists.
    int FileOf(const tSoundPlaybackPtr& playback)
    {
        const tAudioHandle channel = playback->GetChannel().GetHandle();
        if (Audio().GetLength(channel) == kAudioBadBytes) {
            return -1;
        }
        return static_cast<int>(std::lround(LengthSeconds(channel) * 10.0)) - 1;
    }

    // The files one playback plays from start to end, ticking until it ends.
    std::vector<int> PlayThrough(const std::string& event, int maxTicks = 400)
    {
        std::vector<int> files;
        tSoundPlaybackPtr playback = Manager().PlaySoundByName(event);
        // Handle 0 stands for no channel yet, so the first channel with a nonzero handle is
        // recorded.
        tAudioHandle last = 0;
        // maxTicks bounds events that would otherwise keep looping.
        for (int i = 0; i < maxTicks && playback->IsActive(); ++i) {
            // A new handle means the playback moved on to its next file; checking before each tick
            // catches the first file as well as each later one.
            if (playback->GetChannel().GetHandle() != last) {
                last = playback->GetChannel().GetHandle();
                files.push_back(FileOf(playback));
            }
            Tick();
        }
        return files;
    }
};


TEST_F(SoundEvents, TableWithCategories)
{
    // The current root name, with events grouped under Category elements.
    m_table.sRoot = "SoundEvents";
    tSoundEventRecord quiet = Event("quiet", "f0.wav");
    quiet.iVolume = 80;
    quiet.iVolumeRandomization = 10;
    tSoundEventRecord negative = Event("negative", "f0.wav");
    negative.iVolume = -80;
    tSoundEventRecord high = Event("high", "f0.wav");
    high.fPitch = 50.0f;
    high.iPitchRandomization = -3;
    tSoundEventRecord both = Event("both", "f0.wav");
    both.iPitch = 2;
    both.fPitch = 1.5f;
    tSoundEventRecord first = Event("dup", "f0.wav");
    tSoundEventRecord second = Event("dup", "f1.wav;f2.wav");
    // Category entries are tag, name, volume, pitch and children. quiet's 80 at category 50 reads
    // back as 40 and its randomization 10 as 5; negative's -80 at category -50 also gives 40; both
    // takes its float pitch 1.5 over the integer one and adds the category's 20 for 21.5; high's
    // randomization -3 becomes 3.
    m_table.categories = {
        {"Category", "ui", 50, 20.0f, {{"Event", quiet}, {"Event", high}, {"Event", both}, {"Sound", first}}},
        {"Category", "steps", -50, 0.0f, {{"Event", negative}, {"Event", first}}},
        {"Group", "odd", 100, 0.0f, {{"Event", Event("lost", "f0.wav")}}},
        {"Category", "more", 100, 0.0f, {{"Event", second}}},
    };
    // Five events load: quiet, high, both, negative and one dup. The Sound-tagged dup in ui and
    // everything under Group are skipped with a warning.
    EXPECT_EQ(Manager().GetEventCount(), 5u);

    const CSoundEvent* event = Manager().FindEvent("quiet");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetCategory(), "ui");
    EXPECT_EQ(event->iVolume, 40);
    EXPECT_EQ(event->iVolumeRandomization, 5);
    EXPECT_FLOAT_EQ(event->fPitch, 20.0f);
    EXPECT_EQ(Manager().FindEvent("negative")->iVolume, 40);
    EXPECT_FLOAT_EQ(Manager().FindEvent("high")->fPitch, 60.0f);
    EXPECT_FLOAT_EQ(Manager().FindEvent("high")->fPitchRandomization, 3.0f);
    EXPECT_FLOAT_EQ(Manager().FindEvent("both")->fPitch, 21.5f);
    // The first of two duplicates wins, across categories too.
    EXPECT_EQ(Manager().FindEvent("dup")->GetCategory(), "steps");
    // The winning dup is the one-file record from steps, because the one in ui was skipped for its
    // tag; the two-file record in more is dropped.
    EXPECT_EQ(Manager().FindEvent("dup")->GetFiles().size(), 1u);
    EXPECT_EQ(Manager().FindEvent("lost"), nullptr);

    EXPECT_TRUE(m_log.Contains("Warning: AllSounds.xml\\SoundEvents\\Category \"ui\" contains wrong tag: \"Sound\"."));
    EXPECT_TRUE(m_log.Contains("Warning: AllSounds.xml\\SoundEvents contains wrong tag: \"Group\"."));
    EXPECT_TRUE(m_log.Contains("Warning: AllSounds.xml contains more than one event named \"dup\". Using first one."));

    // Category volume applies to the drawn volume: 40 ± 5.
    std::set<int> volumes;
    // With the generator seeded, 200 draws reach both ends of the range.
    for (int i = 0; i < 200; ++i) {
        const tSoundPlaybackPtr playback = Manager().PlaySoundByName("quiet");
        volumes.insert(playback->GetVolume());
        playback->Stop();
    }
    EXPECT_EQ(*volumes.begin(), 35);
    EXPECT_EQ(*volumes.rbegin(), 45);
}

TEST_F(SoundEvents, OlderLayoutAndBadTables)
{
    m_table.sRoot = "AllSounds";
    // Entries are tag, Name and FileName, and nullopt leaves an attribute out. Only click and
    // silent load: Noise has the wrong tag, the next two each lack an attribute, and the second
    // click is a duplicate.
    m_table.sounds = {
        {"Sound", std::string("click"), std::string("f0.wav")},
        {"Sound", std::string("silent"), std::string("")},
        {"Noise", std::string("x"), std::string("f0.wav")},
        {"Sound", std::nullopt, std::string("f0.wav")},
        {"Sound", std::string("nofile"), std::nullopt},
        {"Sound", std::string("click"), std::string("f1.wav")},
    };
    EXPECT_EQ(Manager().GetEventCount(), 2u);
    EXPECT_EQ(Manager().FindEvent("click")->GetFiles(), std::vector<std::string>{"f0.wav"});
    // An empty FileName still makes an event, with no files, and its playbacks never become
    // active.
    EXPECT_TRUE(Manager().FindEvent("silent")->GetFiles().empty());
    EXPECT_TRUE(m_log.Contains("Warning: AllSounds.xml\\AllSounds contains wrong tag: \"Noise\"."));
    EXPECT_TRUE(m_log.Contains("Warning: AllSounds.xml\\AllSounds\\Sound has no \"Name\" attribute."));
    EXPECT_TRUE(m_log.Contains("Warning: AllSounds.xml\\AllSounds\\Sound has no \"FileName\" attribute."));
    EXPECT_TRUE(Manager().PlaySoundByName("click")->IsActive());
    EXPECT_FALSE(Manager().PlaySoundByName("silent")->IsActive());
    // Restarting makes the next Manager() call read the replaced table.
    RestartManager();

    m_table = tSoundTableDoc();
    // The root Sounds is refused as a whole, so no events load.
    m_table.sRoot = "Sounds";
    EXPECT_EQ(Manager().GetEventCount(), 0u);
    EXPECT_TRUE(m_log.Contains("Warning: AllSounds.xml was not loaded -- root must be named\"SoundEvents\"."));
    RestartManager();

    // An unreadable table leaves the table empty; requests then miss.
    m_bTableReadable = false;
    m_log.Clear();
    EXPECT_FALSE(Manager().PlaySoundByName("click")->IsActive());
    EXPECT_TRUE(m_log.Contains("CMusicManager::PlaySoundByName: Failed to find event by name \"click\""));
    m_log.Clear();
    // An empty name misses without any log line, unlike the named miss above.
    EXPECT_FALSE(Manager().PlaySoundByName("")->Start());
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(SoundEvents, BadValuesTakeTheirDefaults)
{
    // Each case breaks one field of an otherwise valid event, names the warning expected (nullptr
    // for none) and checks the value the event ends with. In the volume case the huge volume is
    // kept, while an INT32_MIN randomization, which has no positive counterpart, ends as INT32_MAX
    // without a warning.
    const struct {
        const char* name;
        void (*set)(tSoundEventRecord&);
        const char* line;
        bool (*check)(const CSoundEvent&);
    } cases[] = {
        {"mode", [](tSoundEventRecord& r) { r.iPlayMode = 4; }, "Got unknown play mode. Setting to default.",
         [](const CSoundEvent& e) { return e.iPlayMode == 0; }},
        {"single", [](tSoundEventRecord& r) { r.iSinglePlaybackIs = -1; }, "Got unknown \"iSinglePlaybackIs\" value.",
         [](const CSoundEvent& e) { return e.iSinglePlaybackIs == 0; }},
        {"random", [](tSoundEventRecord& r) { r.iApplyRandomizationMode = 3; },
         "Got unknown \"iApplyRandomizationMode\" value.",
         [](const CSoundEvent& e) { return e.iApplyRandomizationMode == 0; }},
        {"suppress", [](tSoundEventRecord& r) { r.iSuppressMethod = 2; }, "Got unknown suppress method.",
         [](const CSoundEvent& e) { return e.iSuppressMethod == 0; }},
        {"limit", [](tSoundEventRecord& r) { r.bLimitPlayback = true; r.iMaxPlaybacks = 0; },
         "Got invalid m_iMaxPlaybacks parameter value. Setting to default (1).",
         [](const CSoundEvent& e) { return e.iMaxPlaybacks == 1; }},
        {"files", [](tSoundEventRecord& r) { r.sFilesList.clear(); }, "Got event with empty files list.",
         [](const CSoundEvent& e) { return e.GetFiles().empty(); }},
        {"volume", [](tSoundEventRecord& r) { r.iVolume = 2000000000; r.iVolumeRandomization = INT32_MIN; },
         nullptr, [](const CSoundEvent& e) { return e.iVolume == 2000000000 && e.iVolumeRandomization == INT32_MAX; }},
    };
    // Every case gets a fresh table and manager. The log is cleared after the table is installed
    // but before FindEvent loads it, so the warnings checked come from this load only.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tSoundEventRecord record = Event(c.name, "f0.wav");
        c.set(record);
        UseEvents({record});
        m_log.Clear();
        const CSoundEvent* event = Manager().FindEvent(c.name);
        ASSERT_NE(event, nullptr);
        EXPECT_TRUE(c.check(*event));
        if (c.line) {
            EXPECT_TRUE(m_log.Contains(std::string(c.line)));
            // Each warning also carries the name of the event it concerns.
            EXPECT_TRUE(m_log.Contains(std::string("(Event name is \"") + c.name + "\")."));
        }
        // Each event is also played for 30 ticks with its corrected values before the manager
        // restarts for the next case.
        Manager().PlaySoundByName(c.name);
        Tick(30);
        RestartManager();
    }
}

TEST_F(SoundEvents, SequentialChoiceIsSharedOrOwn)
{
    tSoundEventRecord shared = Event("shared", "f0.wav;f1.wav;f2.wav");
    // With iSinglePlaybackIs 1, each request plays one file from the list. Shared state moves one
    // sequence across requests: 0, 1, 2, then back to 0.
    shared.iSinglePlaybackIs = 1;
    tSoundEventRecord own = shared;
    own.sName = "own";
    // iPlaybackParametersAre 1 gives each playback its own sequence, so every request starts again
    // at file 0.
    own.iPlaybackParametersAre = 1;
    UseEvents({shared, own});
    std::vector<int> sharedFiles, ownFiles;
    for (int i = 0; i < 4; ++i) {
        sharedFiles.push_back(FileOf(Manager().PlaySoundByName("shared")));
        ownFiles.push_back(FileOf(Manager().PlaySoundByName("own")));
    }
    EXPECT_EQ(sharedFiles, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(ownFiles, (std::vector<int>{0, 0, 0, 0}));

    // A whole pass without looping plays each file once, then ends.
    tSoundEventRecord list = Event("list", "f0.wav;f1.wav;f2.wav");
    // The manager is restarted after UseEvents so the new table is read; with the default
    // single-playback value, one playback runs through the whole list.
    UseEvents({list});
    RestartManager();
    EXPECT_EQ(PlayThrough("list"), (std::vector<int>{0, 1, 2}));
}

TEST_F(SoundEvents, RandomModesAndShuffle)
{
    tSoundEventRecord random = Event("random", "f0.wav;f1.wav;f2.wav");
    random.iPlayMode = 1;
    random.iSinglePlaybackIs = 1;
    tSoundEventRecord norepeat = random;
    norepeat.sName = "norepeat";
    norepeat.iPlayMode = 2;
    tSoundEventRecord shuffle = random;
    shuffle.sName = "shuffle";
    shuffle.iPlayMode = 3;
    // A one-file list can only shuffle to that file, f1, which is index 1.
    tSoundEventRecord single = Event("single", "f1.wav");
    single.iPlayMode = 3;
    single.iSinglePlaybackIs = 1;
    UseEvents({random, norepeat, shuffle, single});

    // Starts count playbacks back to back without ticking and records the file each one got.
    const auto draw = [&](const char* name, int count) {
        std::vector<int> files;
        for (int i = 0; i < count; ++i) {
            files.push_back(FileOf(Manager().PlaySoundByName(name)));
        }
        return files;
    };
    // Mode 1 uses the program's generator: index = rand() * 3 / 32768.
    CRandom::Seed(7);
    std::vector<int> expected;
    for (int i = 0; i < 30; ++i) {
        expected.push_back(CRandom::Next() * 3 / 32768);
    }
    // Reseeding with 7 lets the event's draws replay exactly the values computed above.
    CRandom::Seed(7);
    EXPECT_EQ(draw("random", 30), expected);

    // Mode 2 never repeats the file just played.
    const std::vector<int> noRepeat = draw("norepeat", 60);
    for (size_t i = 1; i < noRepeat.size(); ++i) {
        EXPECT_NE(noRepeat[i], noRepeat[i - 1]) << i;
    }

    const std::vector<int> shuffled = draw("shuffle", 60);
    // Mode 3 deals the list in passes of three. Each pass holds every file once, and a new pass
    // does not start with the file that ended the last one.
    for (size_t cycle = 0; cycle < shuffled.size(); cycle += 3) {
        std::vector<int> files(shuffled.begin() + cycle, shuffled.begin() + cycle + 3);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<int>{0, 1, 2})) << cycle;
        if (cycle > 0) {
            EXPECT_NE(shuffled[cycle], shuffled[cycle - 1]) << cycle;
        }
    }
    EXPECT_EQ(draw("single", 3), (std::vector<int>{1, 1, 1}));
}

TEST_F(SoundEvents, EmptyNamesInTheListEndThePlayback)
{
    tSoundEventRecord random = Event("gaps", "f0.wav;f1.wav;");
    random.iPlayMode = 1;
    random.iSinglePlaybackIs = 1;
    UseEvents({random});
    // The trailing semicolon leaves an empty third name, which makes three entries.
    EXPECT_EQ(Manager().FindEvent("gaps")->GetFiles().size(), 3u);
    int silent = 0;
    // Mode 1 picks the empty name about a third of the time, so about 100 of 300 requests stay
    // silent.
    for (int i = 0; i < 300; ++i) {
        silent += Manager().PlaySoundByName("gaps")->IsActive() ? 0 : 1;
    }
    EXPECT_NEAR(silent, 100, 30);
    // Only active playbacks stay counted: 300 - silent, written as 200 - (silent - 100).
    EXPECT_EQ(Manager().FindEvent("gaps")->GetPlaybackCount(), 200u - (silent - 100));
    // Picking the empty name is reported together with the event's name.
    EXPECT_TRUE(m_log.Contains("\t(used in Sound Event \"gaps\")"));
}

TEST_F(SoundEvents, LimitsStopTheOldestOrRefuse)
{
    tSoundEventRecord oldest = Event("oldest", "f2.wav");
    oldest.bLimitPlayback = true;
    oldest.iMaxPlaybacks = 2;
    // refuse matches oldest except for iSuppressMethod 1.
    tSoundEventRecord refuse = oldest;
    refuse.sName = "refuse";
    refuse.iSuppressMethod = 1;
    UseEvents({oldest, refuse});

    for (const char* name : {"oldest", "refuse"}) {
        SCOPED_TRACE(name);
        const tSoundPlaybackPtr a = Manager().PlaySoundByName(name);
        const tSoundPlaybackPtr b = Manager().PlaySoundByName(name);
        const tSoundPlaybackPtr c = Manager().PlaySoundByName(name);
        // At the limit of two, oldest stops a to make room for c, while refuse turns c away and
        // leaves a playing; either way the count stays at 2.
        const bool refused = std::string(name) == "refuse";
        EXPECT_EQ(a->IsActive(), refused);
        EXPECT_TRUE(b->IsActive());
        EXPECT_EQ(c->IsActive(), !refused);
        EXPECT_EQ(Manager().FindEvent(name)->GetPlaybackCount(), 2u);
        EXPECT_EQ(a->GetChannel().IsPlaying(), refused);
        EXPECT_TRUE(b->Stop());
        EXPECT_FALSE(b->Stop());   // a second stop does nothing
    }
}

TEST_F(SoundEvents, LoopingSingleFileKeepsItsFile)
{
    tSoundEventRecord loop = Event("loop", "f0.wav;f1.wav;f2.wav");
    loop.bLoop = true;
    loop.iSinglePlaybackIs = 1;
    UseEvents({loop});
    // This looping single-file playback must keep its first file while other requests move the
    // shared sequence.
    const tSoundPlaybackPtr looping = Manager().PlaySoundByName("loop");
    const int file = FileOf(looping);
    for (int i = 0; i < 60; ++i) {
        Manager().PlaySoundByName("loop")->Stop();   // others advance the shared sequence
        Tick();
        EXPECT_TRUE(looping->IsActive());
        EXPECT_EQ(FileOf(looping), file);
    }
    EXPECT_TRUE(looping->Stop());
    // The count drops to zero here because each of the 60 other playbacks was stopped at once.
    EXPECT_EQ(Manager().FindEvent("loop")->GetPlaybackCount(), 0u);
}

TEST_F(SoundEvents, StartsThatDoNotSoundAreStops)
{
    UseEvents({Event("many", "f2.wav"), Event("missing", "nothere.wav")});
    // A sample has 100 voices; the 101st request gets none and must not
    // stay in the event's list, silent, for the rest of the run.
    std::vector<tSoundPlaybackPtr> held;
    for (int i = 0; i < 101; ++i) {
        held.push_back(Manager().PlaySoundByName("many"));
    }
    EXPECT_FALSE(held.back()->IsActive());
    EXPECT_EQ(Manager().FindEvent("many")->GetPlaybackCount(), 100u);
    // A tick is 1/60 s, so 30 ticks outlast f2's 0.3 s; every voice has then ended and the event's
    // list is empty again.
    Tick(30);
    EXPECT_EQ(Manager().FindEvent("many")->GetPlaybackCount(), 0u);

    // A missing file: two lines, and nothing cached, so the next try loads again.
    EXPECT_FALSE(Manager().PlaySoundByName("missing")->IsActive());
    EXPECT_EQ(m_log.Count("Failed to load Sound Sample from file: "), 1);
    EXPECT_TRUE(m_log.Contains("\t(used in Sound Event \"missing\")"));
    EXPECT_EQ(Manager().FindEvent("missing")->GetPlaybackCount(), 0u);
    WriteTone("Sound/nothere.wav", 0.1);
    EXPECT_TRUE(Manager().PlaySoundByName("missing")->IsActive());
}

TEST_F(SoundEvents, PrecacheByCategory)
{
    tSoundEventRecord pitched = Event("pitched", "f2.wav");
    pitched.fPitch = 3.0f;
    // Both events are placed in a category named steps, and click is added in a separate ui
    // category.
    UseEvents({Event("step", "f0.wav"), pitched}, 100, 0.0f, "steps");
    m_table.categories.push_back({"Category", "ui", 100, 0.0f, {{"Event", Event("click", "f1.wav")}}});

    Manager().PrecacheAllSoundEvents("steps");
    EXPECT_TRUE(m_log.Contains("CMusicManager::PrecacheAllSoundEvents(steps) started."));
    EXPECT_TRUE(m_log.Contains("CMusicManager::PrecacheAllSoundEvents(steps) finished."));
    // steps needs f0 and f2, which makes two samples. Precaching every category then creates only
    // f1 for click, because the samples already loaded are reused.
    EXPECT_EQ(m_log.Count("Created Sound Sample from generic file: "), 2);
    Manager().PrecacheAllSoundEvents("");
    EXPECT_EQ(m_log.Count("Created Sound Sample from generic file: "), 3);
    RestartManager();

    // Pitched events play as streams when pitching is on: nothing to load.
    m_options.bEnableSoundPitching = true;
    m_log.Clear();
    Manager().PrecacheAllSoundEvents("steps");
    EXPECT_EQ(m_log.Count("Created Sound Sample from generic file: "), 1);
}

TEST_F(SoundEvents, HandlesOutliveTheManager)
{
    tSoundEventRecord loop = Event("loop", "f0.wav");
    loop.bLoop = true;
    UseEvents({loop});
    const tSoundPlaybackPtr playback = Manager().PlaySoundByName("loop");
    EXPECT_TRUE(playback->IsActive());
    // The test still holds the playback handle after its manager is gone, and each query must
    // report it as ended.
    RestartManager();
    EXPECT_FALSE(playback->IsActive());
    EXPECT_FALSE(playback->Stop());
    EXPECT_FALSE(playback->GetChannel().IsValid());
}

TEST_F(SoundEvents, RandomizationIsDrawnPerFilePassOrOnce)
{
    std::vector<tSoundEventRecord> events;
    for (int mode = 0; mode < 3; ++mode) {
        // Three copies of one file make a pass of three, so any change in volume comes from
        // randomization and not from the file.
        tSoundEventRecord record = Event("mode" + std::to_string(mode), "f0.wav;f0.wav;f0.wav");
        record.bLoop = true;
        record.iVolume = 50;
        record.iVolumeRandomization = 50;
        record.fPitchRandomization = 2.0f;
        // Modes 0, 1 and 2 draw new values per file, per pass, and once per playback.
        record.iApplyRandomizationMode = mode;
        events.push_back(record);
    }
    UseEvents(events);
    // Nine files in a row (three passes), the volume each was played with.
    const auto volumes = [&](const std::string& name) {
        std::vector<int> result;
        const tSoundPlaybackPtr playback = Manager().PlaySoundByName(name);
        tAudioHandle last = 0;
        // 200 ticks bound the wait, and the loop ends as soon as nine volumes are in.
        for (int i = 0; i < 200 && result.size() < 9; ++i) {
            if (playback->GetChannel().GetHandle() != last) {
                last = playback->GetChannel().GetHandle();
                result.push_back(playback->GetVolume());
                EXPECT_LE(std::fabs(playback->GetPitch()), 2.0f);
            }
            Tick();
        }
        // The looping playback is stopped so it does not sound during the next event's run.
        playback->Stop();
        return result;
    };
    const std::vector<int> perFile = volumes("mode0");
    const std::vector<int> perPass = volumes("mode1");
    const std::vector<int> once = volumes("mode2");
    ASSERT_EQ(perFile.size(), 9u);
    ASSERT_EQ(perPass.size(), 9u);
    ASSERT_EQ(once.size(), 9u);
    // Per-file draws should give more than three distinct values across nine files.
    EXPECT_GT(std::set<int>(perFile.begin(), perFile.end()).size(), 3u);
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(std::set<int>(perPass.begin() + pass * 3, perPass.begin() + pass * 3 + 3).size(), 1u) << pass;
    }
    EXPECT_EQ(std::set<int>(once.begin(), once.end()).size(), 1u);
}

}  // namespace
