#include "tests/e2e/CGameHarness.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Source/Main/CMyD3DApplication.h"
#include "Source/Main/StartUp.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/base/AppTimer.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/frontend/CAIMouseAbs.h"
#include "engine/files/FileIO.h"
#include "engine/game/enGameManager.h"
#include "engine/files/Paths.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/platform/core/CPlatformClock.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/input/CReplayInput.h"
#include "engine/platform/render/CPlatformWindow.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/platform/shell/CPlatformMessageBox.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/BinaryXml.h"
#include "tests/e2e/showcase/CDemoWorld.h"
#include "tests/e2e/showcase/gaCreditsView.h"
#include "tests/e2e/showcase/gaMusicTracksView.h"
#include "tests/e2e/showcase/gaOptionsView.h"
#include "tests/support/CToolRun.h"
#include "tools/common/DemoProgramFolder.h"

namespace fs = std::filesystem;

namespace {

CGameHarness* s_pHarness = nullptr;

// The game's application with the harness's window choice, input and end.
class CHeadlessGame : public CMyD3DApplication
{
public:
    void GameTick() override
    {
        // The music view compares the streams with those before the music
        // manager read this tick's requests, as it did inside the tick.
        uint32_t streams[2] = {0, 0};
        if (CMusicManager::HasInstance()) {
            streams[0] = CMusicManager::Instance().GetSlot(0).stream;
            streams[1] = CMusicManager::Instance().GetSlot(1).stream;
        }
        CMyD3DApplication::GameTick();
        CGameHarness& h = *s_pHarness;
        ++h.m_iTicksRun;
        h.m_inputStates.push_back(GetInputState());
        if (h.m_iLeftUpTick == h.m_iTicksRun && h.m_pReplay) {
            h.m_pReplay->MouseButton(0, false);
        }
        if (h.m_bShowcaseGlue) {
            CDemoWorld::Instance().Tick(GetInputState());
            gaOptionsView::Tick();
            gaMusicTracksView::Tick(streams);
            gaCreditsView::Tick();
        }
        if (h.m_onTick) {
            h.m_onTick(*this, h.m_iTicksRun);
        }
    }

protected:
    std::unique_ptr<CPlatformWindow> CreateWindow() override
    {
        return s_pHarness->m_bWindow ? CMyD3DApplication::CreateWindow() : nullptr;
    }

    std::unique_ptr<CPlatformInput> CreateInputSource() override
    {
        auto        replay = std::make_unique<CReplayInput>();
        std::string error;
        if (!replay->LoadScript(s_pHarness->m_sReplayScript, error)) {
            ADD_FAILURE() << "replay script: " << error;
        }
        s_pHarness->m_pReplay = replay.get();
        return replay;
    }

    tStatus RenderFrame() override
    {
        CGameHarness& h = *s_pHarness;
        if (!FrameWanted(h)) {
            SkipPresent();
            return STATUS_OK;
        }
        const tStatus hr = CMyD3DApplication::RenderFrame();
        if (h.m_bReadEveryFrame) {
            GetDevice()->ReadRenderTarget(h.m_lastFrame, h.m_iFrameWidth, h.m_iFrameHeight);
        }
        if (m_iNextShot < h.m_screenshotsAt.size() && h.m_screenshotsAt[m_iNextShot].first <= h.m_iTicksRun) {
            GetDevice()->ReadRenderTarget(h.m_lastFrame, h.m_iFrameWidth, h.m_iFrameHeight);
            h.m_screenshotsWritten.push_back(h.WriteScreenshot(h.m_screenshotsAt[m_iNextShot].second));
            ++m_iNextShot;
        }
        if (h.m_iTicksRun >= h.m_iTicks) {
            GetDevice()->ReadRenderTarget(h.m_lastFrame, h.m_iFrameWidth, h.m_iFrameHeight);
            Close();
        }
        return hr;
    }

private:
    // Drawing is most of a headless run's time; the ticks between drawn
    // frames keep the back buffer (an offscreen target) as it was.
    bool FrameWanted(const CGameHarness& h) const
    {
        const COverlayRenderer& overlay = COverlayRenderer::Instance();
        const auto queued = [](const COverlayRenderer::tGroup& group) {
            return !group.points.empty() || !group.lines.empty() || !group.triangles.empty();
        };
        return h.m_iTicksPerFrame <= 1 || h.m_iTicksRun % h.m_iTicksPerFrame == 0 || h.m_iTicksRun >= h.m_iTicks ||
               (m_iNextShot < h.m_screenshotsAt.size() && h.m_screenshotsAt[m_iNextShot].first <= h.m_iTicksRun) ||
               queued(overlay.Get2D()) || queued(overlay.Get3D()) || !overlay.GetTexts().empty();
    }

    size_t m_iNextShot = 0;   // into m_screenshotsAt
};

std::unique_ptr<CMyD3DApplication> MakeHeadlessGame()
{
    return std::make_unique<CHeadlessGame>();
}

}  // namespace

// Virtual time: the platform clock reads it, every sleep advances it, and
// each reading lets a microsecond pass, as running code does.
struct CGameHarness::tClock
{
    int64_t iNanoseconds = 1000000000;

    tClock()
    {
        CPlatformClock::SetTestSource([this] { return iNanoseconds += 1000; }, 1000000000);
        CPlatformClock::SetTestSleep([this](uint32_t ms) { iNanoseconds += std::max<int64_t>(ms, 1) * 1000000; });
        AppTimer(TIMER_RESET);
    }
    ~tClock() { CPlatformClock::Reset(); }
};

void CopyLevelCachesOfTheRun(const std::string& programFolder)
{
    const char* const caches = std::getenv("OSTREL_E2E_LEVEL_CACHES");
    std::error_code   error;
    if (!caches || !fs::is_directory(caches, error)) {
        return;
    }
    const fs::path levels = fs::path(programFolder) / "Levels";
    for (const fs::directory_entry& entry : fs::directory_iterator(caches, error)) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), levels / entry.path().filename(), fs::copy_options::overwrite_existing);
        }
    }
}

CGameHarness::CGameHarness() : m_clock(std::make_unique<tClock>())
{
    s_pHarness = this;
    CopyDemoProgramFolder(fs::path(OSTREL_BINARY_DIR) / "bin", m_program.Path());
    CopyLevelCachesOfTheRun(m_program.Path());
    CPlatformFolders::SetTestProgramFolder(m_program.Path());
    CPlatformFolders::SetTestUserDataFolder(m_user.Path());
    CPlatformMessageBox::SetNonInteractive(true);
    CMyD3DApplication::SetFactory(&MakeHeadlessGame);
    // The silent output on the virtual clock, unless a test picks another:
    // a real device (even OpenAL's null one) plays by the wall clock, and
    // the intro video's picture follows its sound track's position.
    SetTestAudioDevice([] { return CreateNullAudio(); });

    // The start-up state of a fresh process.
    FirstSceneName    = "Intro.xml";
    AutoRebuildCache  = false;
    CurrentLanguageID = hashstring();
    SetUserDataFolder("");
    // The options of an earlier run (a volume dragged, the sound turned
    // off) are not a fresh start's: the user folder has no options file.
    enGlobalOptions::DestroyInstance();
    gaGlobalOptions::Instance().iCmdLineDebugInfoLevel = -1;
    CDebugLog::Instance().SetDebugInfoLevel(1);
    // The entity index is read when the manager is made; a run over a
    // damaged index must not leave the next run without one.
    enEntityManager::DestroyInstance();
    // A fresh process knows no profiles but the file's, and no broker values
    // (the dialog the menus came back to, the page help was on).
    enGameManager::DestroyInstance();
    CBroker::Instance().DeleteChildren();

    // A window of the settings' size rather than a full screen, unless a
    // test writes other settings.
    m_user.WriteFile("WindowSettings.ini", "FullScreen=0\n");
}

CGameHarness::~CGameHarness()
{
    CMyD3DApplication::SetFactory(nullptr);
    SetTestAudioDevice({});
    CPlatformFolders::ResetTestFolders();
    CPlatformMessageBox::SetNonInteractive(false);
    SetUserDataFolder("");
    s_pHarness = nullptr;
}

int CGameHarness::Run(const std::vector<std::string>& tokens)
{
    // As a new process would: the game manager reads the profiles afresh
    // rather than adding them to a list an earlier run left.
    enGameManager::DestroyInstance();
    // A further run on the same folders reports its own ticks and frames.
    m_iTicksRun = 0;
    m_lastFrame.clear();
    m_screenshotsWritten.clear();
    m_inputStates.clear();
    m_iLeftUpTick = -1;
    if (!m_bOpeningCutScene) {
        LeaveOutOpeningCutScene();
    } else {
        RemoveProgramFile("Scenario/Topic1.lbm");
    }
    const int code = RunProgram(tokens);
    m_pReplay = nullptr;   // gone with the program's input
    return code;
}

namespace {

bool Within(const CEntity* inner, const CEntity* outer)
{
    for (const CEntity* at = inner; at; at = at->GetParent()) {
        if (at == outer) {
            return true;
        }
    }
    return false;
}

bool HasPicture(const CEntity* entity)
{
    if (entity->GetModel()) {
        return true;
    }
    for (const CEntity* part = entity->GetFirstChild(); part; part = part->GetNext()) {
        if (HasPicture(part)) {
            return true;
        }
    }
    return false;
}

// The entity or one of its shown parts draws a picture over the point.
bool DrawnAt(CEntity* entity, float x, float y)
{
    if (!entity->IsVisibleGlobal()) {
        return false;
    }
    if (gaHitManager::IsPictureOpaqueAt(*entity, x, y)) {
        return true;
    }
    for (CEntity* part = entity->GetFirstChild(); part; part = part->GetNext()) {
        if (DrawnAt(part, x, y)) {
            return true;
        }
    }
    return false;
}

// What a player's eye finds at a screen point over the entity: null when
// the entity is what he sees and clicks there, else what is in the way
// (`why` says how).
const CEntity* InTheWay(CEntity* entity, float x, float y, std::string& why)
{
    // Text and frames without a picture of their own show where their box is.
    if (HasPicture(entity) && !DrawnAt(entity, x, y)) {
        why = "not drawn there";
        return entity;
    }
    // Drawn after it (the active list is in the last frame's draw order)
    // with a picture over the point: a canopy, a panel, a pop-up. What the
    // picking answers is asked below; the cursor is drawn over everything.
    const CAIMouseAbs* mouse  = CAIMouseAbs::GetLiveInstance();
    const CEntity*     cursor = mouse ? mouse->GetOwner() : nullptr;
    const std::vector<CEntity*>& drawn = gaEntityManager::Instance().GetActiveEntities();
    const auto at = std::find(drawn.begin(), drawn.end(), entity);
    for (auto it = at == drawn.end() ? drawn.end() : at + 1; it != drawn.end(); ++it) {
        CEntity* other = *it;
        if ((other->GetHitGroupMask() & enHitManager::kMouseGroup) || Within(other, entity) ||
            Within(entity, other) || (cursor && Within(other, cursor)) ||
            !gaHitManager::IsPictureOpaqueAt(*other, x, y)) {
            continue;
        }
        why = "drawn over it";
        return other;
    }
    // A part answers for its owner and the owner for its picture.
    const CEntity* top = gaHitManager::Instance().GetTopmostMouseHitAt(x, y);
    const bool ownPart = top && Within(top, entity);
    const bool owner   = top && !(entity->GetHitGroupMask() & enHitManager::kMouseGroup) && Within(entity, top);
    if (!ownPart && !owner) {
        why = top ? "answered by the picking there" : "not answered by the picking";
        return top ? top : entity;
    }
    return nullptr;
}

}  // namespace

bool CGameHarness::PointAt(const CEntity* target)
{
    m_sLastRefusal.clear();
    if (!m_pReplay || !target) {
        m_sLastRefusal = target ? "no replayed input" : "no such entity";
        return false;
    }
    // The picking's queries take entities as the game holds them.
    CEntity* const entity = const_cast<CEntity*>(target);
    // The logical screen the replay's pointer moves on.
    constexpr float kWidth = 1024.0f, kHeight = 768.0f;
    const CBox& box = target->GetWorldBB();
    if (!entity->IsVisibleGlobal() || box.vMin.x == box.vMax.x || box.vMin.y == box.vMax.y) {
        m_sLastRefusal = "'" + target->GetName() + "' is not shown";
        return false;
    }
    const auto onScreen = [&](float x, float y) { return x >= 0.0f && y >= 0.0f && x < kWidth && y < kHeight; };
    std::string    firstWhy;
    const CEntity* firstInTheWay = nullptr;
    const auto clickable = [&](float x, float y) {
        if (!onScreen(x, y)) {
            return false;
        }
        std::string    why;
        const CEntity* way = InTheWay(entity, x, y, why);
        if (way && !firstInTheWay) {
            firstInTheWay = way;
            firstWhy      = why;
        }
        return way == nullptr;
    };
    float x = (box.vMin.x + box.vMax.x) * 0.5f, y = (box.vMin.y + box.vMax.y) * 0.5f;
    bool  found = clickable(x, y);
    constexpr int kGrid = 7;
    for (int row = 0; row < kGrid && !found; ++row) {
        for (int column = 0; column < kGrid && !found; ++column) {
            const float px = box.vMin.x + (box.vMax.x - box.vMin.x) * (float(column) + 0.5f) / float(kGrid);
            const float py = box.vMin.y + (box.vMax.y - box.vMin.y) * (float(row) + 0.5f) / float(kGrid);
            if (clickable(px, py)) {
                x     = px;
                y     = py;
                found = true;
            }
        }
    }
    if (!found) {
        if (!firstInTheWay) {
            m_sLastRefusal = "'" + target->GetName() + "' is off the screen";
        } else if (firstInTheWay == entity) {
            m_sLastRefusal = "'" + target->GetName() + "' cannot be clicked: " + firstWhy;
        } else {
            m_sLastRefusal = "'" + target->GetName() + "' cannot be clicked: '" + firstInTheWay->GetName() + "' is " +
                             firstWhy;
        }
        return false;
    }
    m_pReplay->MoveMouseTo(int(x), int(y));
    return true;
}

void CGameHarness::ClickLeft()
{
    if (m_pReplay) {
        m_pReplay->MouseButton(0, true);
        m_iLeftUpTick = m_iTicksRun + 1;
    }
}

bool CGameHarness::ReadSavedInt(const std::string& userFile, const char* key, int32_t& value) const
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(UserFile(userFile), bytes)) {
        return false;
    }
    const std::unique_ptr<enXml> saved = BinaryXmlReadDocument(bytes.data(), bytes.size());
    return saved && saved->GetIntSubParameter(hashstring(key), value);
}

void CGameHarness::WriteProgramFile(const std::string& relative, const std::string& bytes) const
{
    m_program.WriteFile(relative, bytes);
}

bool CGameHarness::WriteProgramDocument(const std::string& relative, const std::string& xmlText) const
{
    const CTempFolder folder;
    folder.WriteFile("Doc.xml", xmlText);
    const tToolRun run = RunTool(OSTREL_LBM, {"compile", folder.Path() + "/Doc.xml", folder.Path() + "/Doc.lbm"}, folder);
    std::vector<uint8_t> bytes;
    if (run.iExit != 0 || !ReadWholeFile(folder.Path() + "/Doc.lbm", bytes)) {
        ADD_FAILURE() << "lbm cannot compile " << relative << ": " << run.sErr;
        return false;
    }
    WriteProgramFile(relative, std::string(bytes.begin(), bytes.end()));
    return true;
}

void CGameHarness::RemoveProgramFile(const std::string& relative) const
{
    std::error_code ignored;
    fs::remove(fs::path(m_program.Path()) / relative, ignored);
}

void CGameHarness::LeaveOutOpeningCutScene() const
{
    const std::string    relative = "Scenario/Topic1.lbm";
    std::vector<uint8_t> bytes, changed;
    ASSERT_TRUE(ReadWholeFile(std::string(OSTREL_BINARY_DIR) + "/data-group/" + relative, bytes));
    ASSERT_TRUE(Topic1WithoutOpeningCutScene(bytes, changed)) << "Topic 1 has no link to its opening cut-scene";
    WriteProgramFile(relative, std::string(changed.begin(), changed.end()));
}

void CGameHarness::PointIntroAt(const std::string& scene) const
{
    const std::string    relative = "Entities/Intro/Intro.lbm";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(std::string(OSTREL_BINARY_DIR) + "/data-group/" + relative, bytes));
    const std::unique_ptr<enXml> intro = BinaryXmlReadDocument(bytes.data(), bytes.size());
    ASSERT_TRUE(intro);
    enXml* const next = FindElementByTag(*intro, hashstring("sSceneToStart"));
    ASSERT_TRUE(next);
    next->SetStringAttribute(hashstring("Value"), scene);
    std::vector<uint8_t> changed;
    ASSERT_TRUE(BinaryXmlWriteDocument(*intro, changed));
    WriteProgramFile(relative, std::string(changed.begin(), changed.end()));
}

void CGameHarness::CopyUserFolderTo(const std::string& folder) const
{
    fs::copy(m_user.Path(), folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void CGameHarness::CopyUserFolderFrom(const std::string& folder) const
{
    fs::copy(folder, m_user.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string CGameHarness::WriteScreenshot(const std::string& name) const
{
    if (m_lastFrame.empty() || m_lastFrame.size() != static_cast<size_t>(m_iFrameWidth) * m_iFrameHeight) {
        return "";
    }
    // Red, green and blue only: the back buffer's alpha means nothing on screen.
    std::vector<uint8_t> rgb(m_lastFrame.size() * 3);
    for (size_t i = 0; i < m_lastFrame.size(); ++i) {
        rgb[i * 3 + 0] = static_cast<uint8_t>(m_lastFrame[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(m_lastFrame[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(m_lastFrame[i]);
    }
    const fs::path folder = fs::path(OSTREL_BINARY_DIR) / "e2e-artifacts";
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string path = (folder / name).string();
    // The runs write hundreds of frames: the quickest compression keeps
    // that a small part of a run.
    stbi_write_png_compression_level = 1;
    if (stbi_write_png(path.c_str(), static_cast<int>(m_iFrameWidth), static_cast<int>(m_iFrameHeight), 3,
                       rgb.data(), static_cast<int>(m_iFrameWidth * 3)) == 0) {
        return "";
    }
    return path;
}
