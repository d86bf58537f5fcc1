/*
 * Tests the texture cache through the shared resource fixture. Each test writes image files or a
 * group archive into the temporary program folder, asks the CTextureCache singleton for textures
 * by engine path, and checks the returned CTexture's key, state and device texture. It also checks
 * the log lines and the create calls the null device records. Because the cache is a singleton,
 * its entries, its mip-chain setting and the fixture's frame counter carry from step to step
 * within a test, so the order of requests matters. The last test checks the DDS twin path function
 * on its own, without the fixture.
 */
#include <gtest/gtest.h>

#include "engine/files/Paths.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "tests/engine/texture/ResourceTestWorld.h"

namespace {

class TextureCache : public ResourceTestWorld
{
protected:
    // Every load option except the path and the mip count is pinned, so the tests differ only in
    // those two. A mipLevels of 0 takes the cache's default, which MipLevelsOfTheRunningProgram
    // shows is either the full chain or a single level.
    std::shared_ptr<CTexture> Request(const std::string& path, uint32_t mipLevels = 0)
    {
        return CTextureCache::Instance().GetTexture(path, TEXTURE_DEFAULT, TEXTURE_DEFAULT, mipLevels, 0, 0,
                                                    POOL_MANAGED, TEXLOAD_FILTER_LINEAR | TEXLOAD_FILTER_DITHER,
                                                    TEXTURE_DEFAULT, 0);
    }
    // Zero stands for both a null texture and a failed level query, so a failed load matches the
    // expected width 0 in the "neither" case.
    uint32_t Width(CRenderTexture* texture)
    {
        tSurfaceDesc desc;
        return texture && texture->GetLevelDesc(0, desc) == STATUS_OK ? desc.width : 0;
    }
};

TEST_F(TextureCache, LooseDdsTwinIsPreferredAndTheKeyStaysThePath)
{
    struct tCase
    {
        const char* name;
        bool        bTwin, bFile;
        const char* line;       // logged on success; null for a failure
        uint32_t    iWidth;
    };
    // The request spells the name Bark.TGA while the files are lower case. Whenever the 4-wide DDS
    // twin exists it wins over the 2-wide TGA, and the key is always the TGA path.
    const tCase cases[] = {
        {"twin and file", true, true, "-- loaded generic DDS.", 4},
        {"file only", false, true, "-- loaded generic texture.", 2},
        {"twin only", true, false, "-- loaded generic DDS.", 4},
        {"neither", false, false, nullptr, 0},
    };
    int i = 0;
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so files written for an earlier case cannot satisfy a
        // later one, and the cache cannot return an entry made in an earlier iteration.
        const std::string folder = "Textures\\case" + std::to_string(i++) + "\\";
        if (c.bTwin) {
            Write(folder + "bark.dds", MakeDds(4, 4, 0xFF00FF00));
        }
        if (c.bFile) {
            Write(folder + "bark.tga", MakeTga(2, 2, 0xFFFF0000));
        }
        // Clearing the log first makes Contains see only this case's lines.
        m_log.Clear();
        const std::shared_ptr<CTexture> texture = Request(folder + "Bark.TGA");
        // The expected key is the program directory plus the lower-case spelling, run through the
        // engine's NormalizePath so it can be compared with the texture's key whatever case the
        // request used.
        std::string key = GetModuleDirectory() + folder + "bark.tga";
        NormalizePath(key);
        // The cache returns an entry even when nothing loads, and the test relies on that by
        // dereferencing the result without a null check.
        EXPECT_EQ(texture->GetKey().str(), key);
        if (c.line) {
            EXPECT_EQ(texture->GetState(), CTexture::STATE_LOADED);
            EXPECT_TRUE(m_log.Contains(c.line));
            EXPECT_EQ(Width(texture->PeekD3DTexture()), c.iWidth);
        } else {
            EXPECT_EQ(texture->GetState(), CTexture::STATE_FAILED);
            // The failure line quotes the normalized TGA key, not the twin's path.
            EXPECT_TRUE(m_log.Contains("LoadTexture( \"" + key + "\", true ) -- failed."));
        }
    }
}

TEST_F(TextureCache, LoadOrderAcrossLooseFilesAndTheGroupFile)
{
    // Each row: where the twin and the file lie (null: nowhere), and which
    // place must win.
    const std::string dds = MakeDds(4, 4, 0xFF00FF00), tga = MakeTga(2, 2, 0xFFFF0000), broken = "DDS broken";
    struct tCase
    {
        const char*        name;
        const std::string* looseTwin;
        const std::string* looseFile;
        const std::string* groupedTwin;
        const std::string* groupedFile;
        const char*        line;
    };
    const tCase cases[] = {
        {"grouped twin only", nullptr, nullptr, &dds, nullptr, "-- loaded grouped DDS."},
        {"grouped file only", nullptr, nullptr, nullptr, &tga, "-- loaded grouped TGA."},
        {"both grouped", nullptr, nullptr, &dds, &tga, "-- loaded grouped DDS."},
        {"loose file before grouped twin", nullptr, &tga, &dds, nullptr, "-- loaded generic texture."},
        {"damaged loose twin, grouped file", &broken, nullptr, nullptr, &tga, "-- loaded grouped TGA."},
    };
    // All archive members are gathered in one pass, while the loose files are written, because a
    // single archive is packed and opened once for every case.
    std::vector<std::pair<std::string, std::string>> members;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const tCase&      c = cases[i];
        const std::string folder = "Grouped\\case" + std::to_string(i) + "\\";
        if (c.looseTwin) {
            Write(folder + "moss.dds", *c.looseTwin);
        }
        if (c.looseFile) {
            Write(folder + "moss.tga", *c.looseFile);
        }
        if (c.groupedTwin) {
            members.emplace_back(folder + "moss.dds", *c.groupedTwin);
        }
        if (c.groupedFile) {
            members.emplace_back(folder + "moss.tga", *c.groupedFile);
        }
    }
    OpenArchive(members);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        m_log.Clear();
        // Each case requests the TGA path. The rows show the search order: a grouped twin beats a
        // grouped TGA, a loose TGA beats a grouped twin, and a loose twin that fails to load falls
        // through to the grouped TGA.
        const std::shared_ptr<CTexture> moss = Request("Grouped\\case" + std::to_string(i) + "\\moss.tga");
        EXPECT_EQ(moss->GetState(), CTexture::STATE_LOADED);
        EXPECT_TRUE(m_log.Contains(cases[i].line));
        // Exactly one "loaded" line per request shows that no second place was loaded after the
        // first success.
        EXPECT_EQ(m_log.Count("-- loaded"), 1);
    }
}

TEST_F(TextureCache, OneTexturePerPathWhateverTheSpelling)
{
    Write("Textures\\leaf.tga", MakeTga(2, 2, 0xFF00FF00));
    // The first request asks for 1 level. The later requests ask for 5 under other spellings, yet
    // each returns the same shared pointer, so the first description is kept.
    const std::shared_ptr<CTexture> first = Request("Textures\\leaf.tga", 1);
    // The spellings differ in case, in separator, by doubled separators and by a leading slash,
    // and all must map to one key.
    for (const char* spelling : {"textures/LEAF.tga", "Textures\\\\leaf.tga", "/Textures//leaf.TGA"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(Request(spelling, 5), first);
    }
    EXPECT_EQ(CTextureCache::Instance().GetCount(), 1u);
    EXPECT_EQ(first->GetDesc().iMipLevels, 1u);   // the first request decided
    EXPECT_EQ(CountCalls(tRenderCall::CREATE_TEXTURE), 1);
}

TEST_F(TextureCache, EmptyPathGivesTheNullTexture)
{
    // An empty path yields a shared null texture. It is not counted in the cache, has no path and
    // no device texture, and asking again returns the same object.
    const std::shared_ptr<CTexture> none = Request("");
    EXPECT_EQ(none, Request(""));
    EXPECT_FALSE(none->HasPath());
    EXPECT_EQ(none->GetD3DTexture(), nullptr);
    EXPECT_EQ(CTextureCache::Instance().GetCount(), 0u);
}

TEST_F(TextureCache, MipLevelsOfTheRunningProgram)
{
    // Three separate files are needed, because a repeated request for one path would return the
    // cached texture with the levels chosen the first time.
    Write("a.tga", MakeTga(8, 8, 0xFFFFFFFF));
    Write("b.tga", MakeTga(8, 8, 0xFFFFFFFF));
    Write("c.tga", MakeTga(8, 8, 0xFFFFFFFF));
    EXPECT_EQ(Request("a.tga", 0)->PeekD3DTexture()->GetLevelCount(), 4u);   // full chains: 8, 4, 2, 1
    // With full chains off, a count of 0 gives one level, while an explicit 2 is honoured even
    // though 8x8 allows 4.
    CTextureCache::Instance().SetFullMipChains(false);
    EXPECT_EQ(Request("b.tga", 0)->PeekD3DTexture()->GetLevelCount(), 1u);
    EXPECT_EQ(Request("c.tga", 2)->PeekD3DTexture()->GetLevelCount(), 2u);
}

TEST_F(TextureCache, OnDemandLoadsAtFirstUseThroughAWeakReference)
{
    Write("Textures\\sand.tga", MakeTga(2, 2, 0xFFFFFF00));
    SetLoadOnDemand(true);
    // Only a weak reference is kept, so the cache's own shared pointer keeps the texture alive.
    // With load on demand, no device texture is created at request time.
    const std::weak_ptr<CTexture> weak = Request("Textures\\sand.tga");
    EXPECT_EQ(CountCalls(tRenderCall::CREATE_TEXTURE), 0);
    EXPECT_EQ(weak.lock()->GetState(), CTexture::STATE_NOT_LOADED);

    // LockD3DTexture loads the texture at first use and records the current frame as its last use,
    // which is why frame 42 is set just before.
    SetFrame(42);
    CRenderTexture* const loaded = LockD3DTexture(weak);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(weak.lock()->GetLastUse(), 42u);
    // A second lock returns the same device texture without another create call.
    EXPECT_EQ(LockD3DTexture(weak), loaded);
    EXPECT_EQ(CountCalls(tRenderCall::CREATE_TEXTURE), 1);

    // The cache holds the only lasting reference.
    CTextureCache::Instance().ReleaseAll();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(LockD3DTexture(weak), nullptr);
    // An empty weak reference also gives null rather than failing.
    EXPECT_EQ(LockD3DTexture(std::weak_ptr<CTexture>()), nullptr);
}

TEST_F(TextureCache, AFailureIsFinalUntilUnloadAll)
{
    // A missing file fails once, at request time. The two locks that follow do not try again,
    // since the failure count stays at 1.
    const std::weak_ptr<CTexture> missing = Request("Textures\\nothere.tga");
    EXPECT_EQ(m_log.Count("-- failed."), 1);
    EXPECT_EQ(LockD3DTexture(missing), nullptr);
    EXPECT_EQ(LockD3DTexture(missing), nullptr);
    EXPECT_EQ(m_log.Count("-- failed."), 1);

    Write("Textures\\nothere.tga", MakeTga(2, 2, 0xFF000000));
    // Writing the file alone does not help. UnloadAll returns false here because nothing was
    // loaded, yet it resets the failed texture, so the next lock loads the file that now exists.
    EXPECT_FALSE(CTextureCache::Instance().UnloadAll());   // nothing was loaded
    EXPECT_TRUE(m_log.Contains("CTextureCache: Unloading all textures."));
    EXPECT_NE(LockD3DTexture(missing), nullptr);
    // Now the texture is loaded, so UnloadAll reports true and leaves it not loaded, and the next
    // lock loads it once more.
    EXPECT_TRUE(CTextureCache::Instance().UnloadAll());
    EXPECT_EQ(missing.lock()->GetState(), CTexture::STATE_NOT_LOADED);
    EXPECT_NE(LockD3DTexture(missing), nullptr);   // reloaded after eviction
}

TEST_F(TextureCache, EvictionSparesTexturesUsedWithinFiveMinutes)
{
    Write("old.tga", MakeTga(2, 2, 0xFFFFFFFF));
    Write("recent.tga", MakeTga(2, 2, 0xFFFFFFFF));
    // old and recent are last used one frame apart. At the frame set below, old has exactly
    // kTextureUnusedFrames behind it and is evicted, while recent, one frame short, is kept.
    SetFrame(1000);
    const std::shared_ptr<CTexture> old    = Request("old.tga");
    SetFrame(1001);
    const std::shared_ptr<CTexture> recent = Request("recent.tga");
    SetFrame(1000 + kTextureUnusedFrames);   // old: 18000 frames ago, recent: 17999

    EXPECT_TRUE(CTextureCache::Instance().UnloadUnused());
    EXPECT_TRUE(m_log.Contains("CTextureCache: Trying to unload some unused textures."));
    EXPECT_EQ(old->GetState(), CTexture::STATE_NOT_LOADED);
    EXPECT_EQ(recent->GetState(), CTexture::STATE_LOADED);
    // A second pass finds nothing old enough and reports false.
    EXPECT_FALSE(CTextureCache::Instance().UnloadUnused());
    // GetD3DTexture brings the evicted texture back.
    EXPECT_NE(old->GetD3DTexture(), nullptr);   // loaded again at its next use
}

TEST_F(TextureCache, OutOfVideoMemoryEvictsAndRetriesOnce)
{
    Write("old.tga", MakeTga(2, 2, 0xFFFFFFFF));
    Write("new.tga", MakeTga(2, 2, 0xFFFFFFFF));
    const std::shared_ptr<CTexture> old = Request("old.tga");
    // old was used at frame 0, so at frame kTextureUnusedFrames it is old enough to evict.
    SetFrame(kTextureUnusedFrames);
    // The device fails the next texture creation for lack of video memory. The cache evicts old
    // and tries again, so the new texture loads. Only the first attempt's failure line appears,
    // the one ending in true.
    m_device->ScriptOutOfVideoMemory(1);
    const std::shared_ptr<CTexture> made = Request("new.tga");
    EXPECT_EQ(made->GetState(), CTexture::STATE_LOADED);
    EXPECT_EQ(old->GetState(), CTexture::STATE_NOT_LOADED);
    EXPECT_TRUE(m_log.Contains("\", true ) -- failed."));
    EXPECT_FALSE(m_log.Contains("\", false ) -- failed."));

    // Nothing old enough: one failure, no retry.
    Write("third.tga", MakeTga(2, 2, 0xFFFFFFFF));
    // After this, new.tga is in use at the current frame and old is already unloaded, so nothing
    // can be evicted for the third file.
    m_log.Clear();
    m_device->ScriptOutOfVideoMemory(1);
    EXPECT_EQ(Request("third.tga")->GetState(), CTexture::STATE_FAILED);
    EXPECT_EQ(m_log.Count("-- failed."), 1);
}

TEST_F(TextureCache, DynamicTextures)
{
    // Dynamic textures are created directly, not through the cache. They come back loaded and are
    // not counted among its entries.
    std::shared_ptr<CTexture> page = CTexture::CreateTexture(16, 16, 1, 0, PIXELFORMAT_A8R8G8B8, POOL_MANAGED, true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetState(), CTexture::STATE_LOADED);
    EXPECT_NE(page->GetD3DTexture(), nullptr);
    EXPECT_EQ(CTextureCache::Instance().GetCount(), 0u);

    // Unload refuses a dynamic texture and logs the misuse. Release frees its device texture, and
    // a second Release reports false.
    EXPECT_FALSE(page->Unload(false));
    EXPECT_TRUE(m_log.Contains("Trying to Unload() dynamic texture!."));
    EXPECT_TRUE(page->Release());
    EXPECT_EQ(page->GetD3DTexture(), nullptr);
    EXPECT_FALSE(page->Release());

    // Out of memory with nothing to evict: the failure line, the eviction
    // line, no retry.
    m_log.Clear();
    m_device->ScriptOutOfVideoMemory(1);
    EXPECT_EQ(CTexture::CreateTexture(16, 16, 1, 0, PIXELFORMAT_A8R8G8B8, POOL_MANAGED, true), nullptr);
    EXPECT_TRUE(m_log.Contains("CreateTexture( 16x16, 0x15, true ) -- failed. (HRESULT = 0x8876017C)"));
    EXPECT_TRUE(m_log.Contains("CTextureCache: Trying to unload some unused textures."));
    // Counting the "CreateTexture(" prefix would also catch the line of a second attempt, so a
    // count of 1 proves there was no retry.
    EXPECT_EQ(m_log.Count("CreateTexture("), 1);
}

TEST_F(TextureCache, MisuseOfFileTexturesIsLogged)
{
    Write("wood.tga", MakeTga(2, 2, 0xFFFFFFFF));
    const std::shared_ptr<CTexture> wood = Request("wood.tga");
    // Release is meant only for dynamic textures. On a file texture it returns false and logs the
    // path.
    EXPECT_FALSE(wood->Release());
    EXPECT_TRUE(m_log.Contains("Trying to Release() non-dynamic texture! ("));
    {
        // A CTexture built directly on the cached key with an empty description starts loaded.
        // Destroying it at the closing brace without Unload logs the warning checked below.
        CTexture loose(wood->GetKey(), tTextureDesc{});
        ASSERT_EQ(loose.GetState(), CTexture::STATE_LOADED);
    }
    EXPECT_TRUE(m_log.Contains("Trying to destroy file-based texture without Unloading! ("));
}

TEST(TextureTwin, Paths)
{
    // Only the last extension of the file name becomes .dds. A dot in a folder name is not taken
    // as an extension, so a name without its own extension gets .dds appended.
    const struct { const char* path; const char* twin; } cases[] = {
        {"z:\\a\\b.png", "z:\\a\\b.dds"},
        {"z:\\a\\b.dds", "z:\\a\\b.dds"},
        {"z:\\a.v2\\b", "z:\\a.v2\\b.dds"},
        {"z:\\a\\b.tar.gz", "z:\\a\\b.tar.dds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetDdsTwinPath(c.path), c.twin);
    }
}

}  // namespace
