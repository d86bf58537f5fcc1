#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/model/CXModelManager.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/texture/CTexture.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/hashstring.h"
#include "tests/engine/model/XText.h"
#include "tests/engine/texture/ResourceTestWorld.h"

namespace {

class XModelCache : public ResourceTestWorld
{
protected:
    void TearDown() override
    {
        CXModelManager::DestroyInstance();
        ResourceTestWorld::TearDown();
    }
    std::string Quad(float x = 0.0f) { return XFile(XFrame("F", XMesh("Quad", 1, x, 0, {""}))); }
    std::string Disk(const std::string& relative) const { return m_folder.Path() + "/" + relative; }
    void SetTime(const std::string& relative, time_t seconds)
    {
        const struct utimbuf times = {seconds, seconds};
        ASSERT_EQ(utime(Disk(relative).c_str(), &times), 0);
        CPlatformDisk::ForgetListings();
    }
    // The saved generic document, read back. The document cache keeps
    // what it read for the run: it is told to forget it, since the tests
    // change the file behind its back.
    std::unique_ptr<enXml> Saved()
    {
        auto document = std::make_unique<enXml>();
        EXPECT_TRUE(document->Load(EnginePath("Models\\XFilesMetrics.xml")));
        CXmlCache::Instance().Remove(EnginePath("Models\\XFilesMetrics.xml"));
        return document;
    }
};

TEST_F(XModelCache, SharedByKeyPath)
{
    Write("Models\\Tree.x", Quad());
    CXModelManager& cache = CXModelManager::Instance();
    CD3DFile* const first = cache.GetModelByFileName("Models\\Tree.x", true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(m_log.Contains("GetModelByFileName( \"Models\\Tree.x\" ) -- first time."));
    EXPECT_TRUE(m_log.Contains("Created X-Model from generic file: "));
    EXPECT_EQ(cache.GetModelByFileName("models/TREE.X", true), first);
    EXPECT_TRUE(m_log.Contains("GetModuleByFileName( \"models/TREE.X\" ) -- cached."));
    EXPECT_EQ(cache.GetCount(), 1u);

    // Without caching: a new object the caller owns.
    CD3DFile* const own = cache.GetModelByFileName("Models\\Tree.x", false);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, first);
    EXPECT_EQ(cache.GetCount(), 1u);
    own->Destroy();
    delete own;
}

TEST_F(XModelCache, CollidingHashesAreToldApartByText)
{
    // Characters four places apart share a rotation of the hash.
    ASSERT_EQ(HashString(CXModelManager::MakeKeyPath("Models\\abcde.x")),
              HashString(CXModelManager::MakeKeyPath("Models\\ebcda.x")));
    Write("Models\\abcde.x", Quad(0));
    Write("Models\\ebcda.x", Quad(5));
    CXModelManager& cache = CXModelManager::Instance();
    CD3DFile* const a = cache.GetModelByFileName("Models\\abcde.x", true);
    CD3DFile* const e = cache.GetModelByFileName("Models\\ebcda.x", true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(a, e);
    EXPECT_EQ(cache.GetModelByFileName("Models\\ebcda.x", true), e);
    EXPECT_EQ(cache.GetModelByFileName("Models\\abcde.x", true), a);
}

// Each failure is said once while the cache lives: the metrics scan and the
// models after it do not read a damaged file again, and the models sharing a
// file that cannot be made share its one line.
TEST_F(XModelCache, MissingAndDamagedFiles)
{
    Write("Models\\broken.x", "xof 0303txt 0032\nFrame F {");
    CXModelManager& cache = CXModelManager::Instance();
    for (const char* name : {"Models\\none.x", "Models\\broken.x"}) {
        SCOPED_TRACE(name);
        m_log.Clear();
        EXPECT_EQ(cache.GetModelByFileName(name, true), nullptr);
        EXPECT_EQ(m_log.Count("Failed to create X-Model: "), 1);
        EXPECT_EQ(cache.GetModelByFileName(name, false), nullptr);
        EXPECT_EQ(cache.GetModelByFileName(name, true), nullptr);
        EXPECT_EQ(m_log.Count("Failed to create X-Model: "), 1);
    }
    EXPECT_EQ(cache.GetCount(), 0u);

    // A new cache tries again, and a file put right is read.
    CXModelManager::DestroyInstance();
    m_log.Clear();
    Write("Models\\none.x", Quad());
    EXPECT_NE(CXModelManager::Instance().GetModelByFileName("Models\\none.x", true), nullptr);
    EXPECT_EQ(CXModelManager::Instance().GetModelByFileName("Models\\broken.x", true), nullptr);
    EXPECT_EQ(m_log.Count("Failed to create X-Model: "), 1);
    EXPECT_EQ(m_log.Count("broken.x' is damaged"), 1);
}

// A loose file found damaged by the metrics scan is not read again for its
// model, but the group file's copy of the same path still is.
TEST_F(XModelCache, ADamagedLooseFileIsReadOnceAndTheMemberServes)
{
    OpenArchive({{"Models\\tree.x", Quad()}});
    Write("Models\\tree.x", "xof 0303txt 0032\nFrame F {");
    CXModelManager& cache = CXModelManager::Instance();
    EXPECT_NE(cache.GetModelByFileName("Models\\tree.x", true), nullptr);
    EXPECT_TRUE(m_log.Contains("Created X-Model from grouped file: "));
    EXPECT_EQ(m_log.Count("tree.x' is damaged"), 1);
    EXPECT_EQ(m_log.Count("Failed to create X-Model: "), 0);
}

TEST_F(XModelCache, ANewCacheReadsAgainAndOldFilesAreEmptied)
{
    Write("Models\\rock.x", Quad());
    CD3DFile* const old = CXModelManager::Instance().GetModelByFileName("Models\\rock.x", true);
    ASSERT_NE(old, nullptr);
    tMaterial               material;
    std::weak_ptr<CTexture> texture;
    ASSERT_TRUE(old->GetDeferralInfo(material, texture));
    CXModelManager::DestroyInstance();

    // A model that kept the old object still holds a valid, empty file.
    EXPECT_EQ(old->GetFirstChild(), nullptr);
    EXPECT_FALSE(IsBoxValid(old->GetBoundingBox(IdentityMatrix)));
    const std::vector<tDeferralVertex>* vertices = nullptr;
    const std::vector<uint16_t>*        indices = nullptr;
    old->GetMeshArrays(vertices, indices);
    EXPECT_EQ(vertices->size(), 4u);   // the built deferral form stays
    CD3DFile* const fresh = CXModelManager::Instance().GetModelByFileName("Models\\rock.x", true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
}

CXModelManager* g_exitCache = nullptr;

void DestroyCacheWhileExiting()
{
    delete g_exitCache;
    std::_Exit(0);
}

// A cache made early and dying while the program exits (after the static
// objects made later are gone) still retires its files: models may point at
// them to the end.
TEST_F(XModelCache, ACacheDyingWhileTheProgramExitsRetiresItsFiles)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";   // a fresh process: no cache died in it yet
    Write("Models\\rock.x", Quad());
    EXPECT_EXIT(
        {
            g_exitCache = new CXModelManager();
            if (!g_exitCache->GetModelByFileName("Models\\rock.x", true)) {
                std::_Exit(2);
            }
            std::atexit(DestroyCacheWhileExiting);
            CXModelManager::Instance().GetModelByFileName("Models\\rock.x", true);
            CXModelManager::DestroyInstance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(XModelCache, DeviceHooksReachEveryCachedFile)
{
    Write("Models\\a.x", Quad());
    Write("Models\\b.x", Quad());
    CXModelManager& cache = CXModelManager::Instance();
    CD3DFile* const files[] = {cache.GetModelByFileName("Models\\a.x", true),
                               cache.GetModelByFileName("Models\\b.x", true)};
    cache.RestoreDeviceObjects();
    for (CD3DFile* file : files) {
        EXPECT_TRUE(file->GetFirstChild()->GetMesh()->HasDeviceObjects());
    }
    cache.InvalidateDeviceObjects();
    for (CD3DFile* file : files) {
        EXPECT_FALSE(file->GetFirstChild()->GetMesh()->HasDeviceObjects());
    }
    EXPECT_EQ(m_device->Reset(m_device->GetPresentParams()), STATUS_OK);
}

TEST_F(XModelCache, GroupedModelsAndTheirTextures)
{
    OpenArchive({{"Models\\Hut\\hut.x", XFile(XFrame("Roof", XMesh("Roof", 1, 0, 0, {"straw.tga"})))},
                 {"Models\\Hut\\straw.tga", MakeTga(2, 2, 0xFFFFFF00)}});
    CD3DFile* const hut = CXModelManager::Instance().GetModelByFileName("Models\\Hut\\hut.x", true);
    ASSERT_NE(hut, nullptr);
    EXPECT_TRUE(m_log.Contains("Created X-Model from grouped file: "));
    EXPECT_TRUE(m_log.Contains("-- loaded grouped TGA."));
    EXPECT_NE(LockD3DTexture(hut->GetFirstChild()->GetMesh()->Textures()[0]), nullptr);
}

TEST_F(XModelCache, AFailedLooseReadLeavesNothingInTheGroupedResult)
{
    // The loose file fails after its first frame (B holds two meshes); the
    // member then loads into a fresh object, without A or B.
    Write("Models\\barn.x", XFile(XFrame("A", XMesh("M", 1, 0, 0, {""})) +
                                   XFrame("B", XMesh("M1", 1, 0, 0, {""}) + XMesh("M2", 1, 0, 0, {""}))));
    OpenArchive({{"Models\\barn.x", XFile(XFrame("G", XMesh("M", 1, 0, 0, {""})))}});
    CD3DFile* const barn = CXModelManager::Instance().GetModelByFileName("Models\\barn.x", true);
    ASSERT_NE(barn, nullptr);
    EXPECT_TRUE(m_log.Contains("Created X-Model from grouped file: "));
    ASSERT_NE(barn->GetFirstChild(), nullptr);
    EXPECT_EQ(barn->GetFirstChild()->GetName(), "G");
    EXPECT_EQ(barn->GetFirstChild()->GetNext(), nullptr);
}

TEST_F(XModelCache, GroupedMetricsAreReadButNeverWritten)
{
    enXml shipped(hashstring("XFilesMetrics"));
    enXml* entry = shipped.AddChild(hashstring("Metrics"));
    entry->SetStringAttribute(hashstring("FileName"), "models\\known.x");
    entry->SetBoxSubParameter(hashstring("b3BBox"), CBox{{1, 2, 3}, {4, 5, 6}});
    ASSERT_TRUE(shipped.Save(EnginePath("shipped.xml")));
    std::vector<uint8_t> bytes;
    std::string          disk;
    ASSERT_TRUE(GetDiskPath(EnginePath("shipped.lbm"), disk));
    ASSERT_TRUE(ReadWholeFile(disk, bytes));
    OpenArchive({{"Models\\known.x", Quad()},
                 {"Models\\Sub\\new.x", Quad(4)},
                 {"Models\\GrpXFilesMetrics.lbm", std::string(bytes.begin(), bytes.end())}});

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        m_log.Clear();
        CXModelManager& cache = CXModelManager::Instance();
        // The shipped entry is taken as it is; the new member is measured
        // at every start.
        EXPECT_FALSE(m_log.Contains("known.x"));
        EXPECT_EQ(m_log.Count("Missing X-Files Mertics Cache with grouped file"), 1);
        EXPECT_EQ(cache.GetGroupedMetrics().GetChildCount(), 2);
        CBox box = cache.GetGroupedFileMetrics(CXModelManager::MakeKeyPath("Models\\known.x"));
        EXPECT_EQ(box.vMax.z, 6.0f);
        box = cache.GetGroupedFileMetrics(CXModelManager::MakeKeyPath("Models\\Sub\\new.x"));
        EXPECT_EQ(box.vMin.x, -5.0f);
        CXModelManager::DestroyInstance();
        EXPECT_FALSE(std::filesystem::exists(Disk("Models/GrpXFilesMetrics.lbm")));
    }
}

TEST_F(XModelCache, MetricsAreWrittenAndReused)
{
    Write("Models\\tree.x", Quad());
    Write("Models\\Sub\\bush.x", Quad(3));
    Write("Models\\shadow.x", XFile(XFrame("$ShadowModel", XMesh("S", 1, 0, 0, {""}))));
    Write("Models\\broken.x", "xof 0303txt 0032\nFrame F {");
    Write("Models\\notes.txt", "not a model");
    SetTime("Models/tree.x", 1700000000);

    CXModelManager::Instance();
    EXPECT_EQ(m_log.Count("Missing X-Files Mertics Cache with generic file"), 4);
    CXModelManager::DestroyInstance();

    const std::unique_ptr<enXml> saved = Saved();
    EXPECT_EQ(saved->GetTag().str(), "XFilesMetrics");
    ASSERT_EQ(saved->GetChildCount(), 3);   // the broken file has no entry
    std::map<std::string, std::pair<std::string, std::string>> entries;
    for (const enXml* entry = saved->GetFirstChild(); entry; entry = entry->GetNext()) {
        std::string name, time, box;
        EXPECT_TRUE(entry->GetStringAttribute(hashstring("FileName"), name));
        entry->GetStringSubParameter(hashstring("Time"), time);
        entry->GetStringSubParameter(hashstring("b3BBox"), box);
        entries[name] = {time, box};
    }
    // No program folder in front: the entries survive a move of the folder.
    ASSERT_EQ(entries.count("models\\tree.x"), 1u);
    EXPECT_EQ(entries["models\\tree.x"].first, "Tue Nov 14 22:13:20 2023");
    EXPECT_EQ(entries["models\\tree.x"].second, "-1,0,0,0,1,0");
    EXPECT_EQ(entries["models\\sub\\bush.x"].second, "-4,0,0,-3,1,0");
    EXPECT_EQ(entries["models\\shadow.x"].second, "0,0,0,-1.19209e-07,-1.19209e-07,-1.19209e-07");

    // A second start reads nothing but the damaged file.
    m_log.Clear();
    CXModelManager::Instance();
    EXPECT_EQ(m_log.Count("Missing X-Files Mertics Cache with generic file"), 1);
    EXPECT_TRUE(m_log.Contains("broken.x"));
}

TEST_F(XModelCache, AChangedFileGetsASecondEntry)
{
    Write("Models\\tree.x", Quad());
    SetTime("Models/tree.x", 1700000000);
    CXModelManager::Instance();
    CXModelManager::DestroyInstance();

    Write("Models\\tree.x", Quad(10));
    SetTime("Models/tree.x", 1700000100);
    m_log.Clear();
    EXPECT_EQ(CXModelManager::Instance().GetGenericMetrics().GetChildCount(), 2);
    EXPECT_EQ(m_log.Count("Missing X-Files Mertics Cache with generic file"), 1);
    CXModelManager::DestroyInstance();

    const std::unique_ptr<enXml> saved = Saved();
    std::string                  first, second;
    saved->GetFirstChild()->GetStringSubParameter(hashstring("b3BBox"), first);
    saved->GetLastChild()->GetStringSubParameter(hashstring("b3BBox"), second);
    EXPECT_EQ(first, "-1,0,0,0,1,0");
    EXPECT_EQ(second, "-11,0,0,-10,1,0");
}

TEST_F(XModelCache, TimesCompareAsNumbersInEveryTimeZone)
{
    Write("Models\\tree.x", Quad());
    SetTime("Models/tree.x", 1700000000);
    const char* const old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    CXModelManager::Instance();
    CXModelManager::DestroyInstance();
    setenv("TZ", "NZT-12", 1);   // a rule, so no zone files are needed
    tzset();
    m_log.Clear();
    CXModelManager::Instance();
    EXPECT_EQ(m_log.Count("Missing X-Files Mertics Cache"), 0);
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();

    uint32_t seconds = 0;
    EXPECT_TRUE(CXModelManager::ParseModificationTime("Thu Jan  1 00:00:00 1970", seconds));
    EXPECT_EQ(seconds, 0u);
    EXPECT_EQ(CXModelManager::FormatModificationTime(1700000000), "Tue Nov 14 22:13:20 2023");
    for (const char* text : {"", "yesterday", "Tue Nov 14 22:13:20 2023 extra", "Tue Nov 14 22:13 2023",
                             "Mon Nov 14 22:13:20 2023", "Tue Nov 31 22:13:20 2023"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CXModelManager::ParseModificationTime(text, seconds));
    }
}

TEST_F(XModelCache, DamagedMetricsCountAsEmpty)
{
    Write("Models\\tree.x", Quad());
    SetTime("Models/tree.x", 1700000000);
    const struct { const char* name; std::string bytes; } cases[] = {
        {"garbage document", "this is not a binary document"},
        {"empty document", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Models\\XFilesMetrics.lbm", c.bytes);
        m_log.Clear();
        EXPECT_EQ(CXModelManager::Instance().GetGenericMetrics().GetTag().str(), "XFilesMetrics");
        EXPECT_EQ(m_log.Count("Missing X-Files Mertics Cache with generic file"), 1);
        CXModelManager::DestroyInstance();
        EXPECT_EQ(Saved()->GetChildCount(), 1);
    }

    // An entry whose box cannot be read is passed over and a new one added.
    // (A plain typed box always reads back as six numbers; a box element
    // with a second attribute is kept as text.)
    enXml document(hashstring("XFilesMetrics"));
    enXml* entry = document.AddChild(hashstring("Metrics"));
    entry->SetStringAttribute(hashstring("FileName"), "models\\tree.x");
    entry->SetStringSubParameter(hashstring("Time"), CXModelManager::FormatModificationTime(1700000000));
    enXml* box = entry->AddChild(hashstring("b3BBox"));
    box->SetStringAttribute(hashstring("Value"), "none");
    box->SetStringAttribute(hashstring("Note"), "damaged");
    ASSERT_TRUE(document.Save(EnginePath("Models\\XFilesMetrics.xml")));
    m_log.Clear();
    EXPECT_EQ(CXModelManager::Instance().GetGenericMetrics().GetChildCount(), 2);
    EXPECT_EQ(m_log.Count("Missing X-Files Mertics Cache with generic file"), 1);
}

TEST_F(XModelCache, AnUnwritableDocumentFailsWithoutHarm)
{
    Write("Models\\tree.x", Quad());
    CXModelManager::Instance();
    CXModelManager::DestroyInstance();
    const std::string document = Disk("Models/XFilesMetrics.lbm");
    ASSERT_TRUE(std::filesystem::exists(document));
    const auto size = std::filesystem::file_size(document);

    // A read-only folder (which the super-user writes anyway, so that case
    // is checked only for others)...
    Write("Models\\rock.x", Quad(2));
    if (::geteuid() != 0) {
        ::chmod(Disk("Models").c_str(), 0555);
        CXModelManager::Instance();
        m_log.Clear();
        CXModelManager::DestroyInstance();
        ::chmod(Disk("Models").c_str(), 0755);
        EXPECT_FALSE(m_log.Lines().empty());
        EXPECT_EQ(std::filesystem::file_size(document), size);
    }

    // ... and a folder standing where the document goes.
    std::filesystem::remove(document);
    std::filesystem::create_directories(document + "/inside");
    CPlatformDisk::ForgetListings();
    CXModelManager::Instance();
    m_log.Clear();
    CXModelManager::DestroyInstance();
    EXPECT_FALSE(m_log.Lines().empty());
    EXPECT_TRUE(std::filesystem::is_directory(document + "/inside"));
}

}  // namespace
