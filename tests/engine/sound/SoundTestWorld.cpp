/*
 * Implements the sound test fixture. SetUp saves the debug level, swaps the platform clock for
 * m_iNowMs, creates the Sound and Music folders, and wires each callback of the global sound
 * environment to a fixture member, then installs the null audio output. Tests steer options,
 * table, messages and the group file just by assigning those members. TearDown destroys the
 * manager before releasing the device, then resets the environment, clock and log level.
 * BuildArchive and findGroupedRegion both lay out members in std::map key order after a 64-byte
 * header, so m_grouped must not change between building the archive and reading from it.
 */
#include "tests/engine/sound/SoundTestWorld.h"

#include <fstream>
#include <iterator>

#include "engine/files/Paths.h"

std::string SoundTestWorld::ProgramFolder() const
{
    // The trailing backslash is part of the prefix that the member lookup strips by length.
    return DiskPathToEnginePath(m_folder.Path()) + "\\";
}

void SoundTestWorld::SetUp()
{
    // The current level is saved so that TearDown can restore it after the test.
    m_iDebugLevel = CDebugLog::Instance().GetDebugInfoLevel();
    CDebugLog::Instance().SetDebugInfoLevel(5);
    // The lambda reads m_iNowMs on each call, so Advance moves the engine's clock with no further
    // call.
    CPlatformClock::SetTestSource([this] { return m_iNowMs; }, 1000);
    // The empty .keep files make the Sound and Music folders exist.
    m_folder.WriteFile("Sound/.keep", "");
    m_folder.WriteFile("Music/.keep", "");

    tSoundEnvironment& environment = SoundEnvironment();
    // The environment is reset first so that no callback from an earlier test survives.
    environment = tSoundEnvironment();
    environment.sProgramFolder = ProgramFolder();
    // The options are returned by value on each call, so a test's change to m_options takes effect
    // at the next read.
    environment.options = [this] { return m_options; };
    // The requested path is ignored. The prepared table is copied in, and m_bTableReadable decides
    // whether the read reports success.
    environment.readSoundTable = [this](const std::string&, tSoundTableDoc& doc) {
        doc = m_table;
        return m_bTableReadable;
    };
    environment.currentMessages = [this](std::vector<tSoundMessage>& messages) {
        messages.insert(messages.end(), m_messages.begin(), m_messages.end());
    };
    // Drops the first ProgramFolder().size() characters; std::min keeps substr in range for a
    // shorter path, which yields an empty tail. The result is null unless the tail is a key and an
    // archive has been built.
    const auto member = [this](const std::string& dataPath) -> const std::string* {
        const std::string tail = dataPath.substr(std::min(dataPath.size(), ProgramFolder().size()));
        const auto found = m_grouped.find(tail);
        return found == m_grouped.end() || m_sArchive.empty() ? nullptr : &found->first;
    };
    environment.readGroupedFile = [this, member](const std::string& dataPath, std::vector<uint8_t>& bytes) {
        const std::string* key = member(dataPath);
        if (!key) {
            return false;
        }
        // The key was just confirmed, so operator[] finds the existing entry and inserts nothing.
        const std::string& data = m_grouped[*key];
        bytes.assign(data.begin(), data.end());
        return true;
    };
    environment.findGroupedRegion = [this, member](const std::string& dataPath, tAudioFileRegion& region) {
        const std::string* key = member(dataPath);
        if (!key) {
            return false;
        }
        // Members follow a 64-byte header in map order.
        uint64_t offset = 64;
        // Offsets are summed in the same map order that BuildArchive writes. For example, with a
        // 100-byte first member, the second member starts at 164.
        for (const auto& entry : m_grouped) {
            if (entry.first == *key) {
                region = {m_sArchive, offset, entry.second.size()};
                return true;
            }
            offset += entry.second.size();
        }
        return false;
    };
    // Every test starts with a fresh silent output.
    CSoundDevice::Install(CreateNullAudio());
}

void SoundTestWorld::TearDown()
{
    // The manager goes first because destroying it closes the output, which must still exist at
    // that point.
    CMusicManager::DestroyInstance();
    CSoundDevice::Release();
    SoundEnvironment() = tSoundEnvironment();
    CPlatformClock::Reset();
    CDebugLog::Instance().SetDebugInfoLevel(m_iDebugLevel);
}

std::string SoundTestWorld::WriteTone(const std::string& relative, double seconds, eToneFormat format)
{
    const std::string path = m_folder.Path() + "/" + relative;
    // Writes a mono tone at kRate samples per second with seconds × kRate frames, truncated. For
    // example, 0.5 s gives 4000 frames.
    EXPECT_TRUE(WriteToneFile(path, format, 1, kRate, static_cast<int>(seconds * kRate), 440.0, 0.5));
    return path;
}

std::string SoundTestWorld::ToneBytes(double seconds, eToneFormat format)
{
    // The same temporary file is overwritten on each call, and its bytes are read back whole.
    const std::string path = WriteTone("tone.tmp", seconds, format);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SoundTestWorld::BuildArchive()
{
    // The header is 64 'G' bytes, the members follow in map order, and a 100-byte trailer of 'T'
    // closes the file.
    std::string bytes(64, 'G');
    for (const auto& entry : m_grouped) {
        bytes += entry.second;
    }
    bytes += std::string(100, 'T');
    // A non-empty m_sArchive is what lets the member lookup return anything.
    m_sArchive = m_folder.WriteFile("Data.grp", bytes);
}

void SoundTestWorld::RestartManager()
{
    // A fresh output is installed after the old one is closed. The next Manager() call creates a
    // new manager that reads the table again.
    CMusicManager::DestroyInstance();
    CSoundDevice::Install(CreateNullAudio());
}

void SoundTestWorld::Tick(int count)
{
    for (int i = 0; i < count; ++i) {
        // Each tick moves the clock 16 ms and then updates the manager once.
        Advance(16);
        Manager().Update();
    }
}

float SoundTestWorld::Volume(tAudioHandle channel)
{
    // The value stays at -1 if the attribute cannot be read, for example from a freed handle.
    float volume = -1.0f;
    Audio().GetAttribute(channel, AUDIOATTR_VOLUME, volume);
    return volume;
}

tSoundEventRecord SoundTestWorld::Event(const std::string& name, const std::string& files)
{
    tSoundEventRecord record;
    record.sName = name;
    record.sFilesList = files;
    return record;
}

void SoundTestWorld::UseEvents(const std::vector<tSoundEventRecord>& events, int categoryVolume, float categoryPitch,
                               const std::string& category)
{
    // The whole table is replaced on each call, so only the last call's category remains.
    m_table = tSoundTableDoc();
    m_table.sRoot = "SoundEvents";
    tSoundTableCategory entry;
    entry.sTag = "Category";
    entry.sName = category;
    entry.iVolume = categoryVolume;
    entry.fPitch = categoryPitch;
    for (const tSoundEventRecord& record : events) {
        entry.events.push_back({"Event", record});
    }
    m_table.categories.push_back(entry);
}
