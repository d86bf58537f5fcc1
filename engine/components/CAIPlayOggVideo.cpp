/*
 * Drives a Theora player from an entity component. The constructor reads the file names, each
 * resolved against the entity file. The first Tick opens the player through InitPlayer, binds a
 * target texture and starts playback; each later tick passes the player the application-clock time
 * since the previous tick. When Update reports the end, a looped video is stopped and reopened
 * with a fresh texture, unless it never decoded a frame; otherwise the component marks itself
 * finished and may kill its owner. m_bStarted and m_bFinished gate these phases, and the
 * destructor stops playback still running and releases a texture made here.
 */
#include "engine/components/CAIPlayOggVideo.h"

#include "engine/base/AppTimer.h"
#include "engine/base/PixelFormat.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/RenderTypes.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"
#include "engine/xml/enXml.h"

namespace
{
constexpr uint32_t kVideoTextureFilter = 0x80003;

// A missing key leaves `path` untouched, so the member keeps its default; a found name is resolved
// against the file name of the element it came from.
void ReadPath(const enXml& element, const char* key, std::string& path)
{
    if (element.GetStringSubParameter(key, path)) {
        path = ResolveRelativePath(path, element.GetFileName().str());
    }
}
}

// The clock reading taken here is replaced once Play succeeds, so time spent before playback is
// never fed to the player.
CAIPlayOggVideo::CAIPlayOggVideo(const enXml& element) : m_fLastTime(AppTimer(TIMER_GETAPPTIME))
{
    element.GetBoolSubParameter("bLooped", m_bLooped);
    element.GetBoolSubParameter("bDieOnFinish", m_bDieOnFinish);
    ReadPath(element, "sVideoFileName", m_sVideoFileName);
    ReadPath(element, "sAudioFileName", m_sAudioFileName);
    // The player resolves a relative sound-track name against the sound
    // table's folder; the name here is already resolved against the entity
    // file, so it goes on as an absolute path.
    if (!m_sAudioFileName.empty()) {
        m_sAudioFileName = MakeAbsolutePath(m_sAudioFileName);
    }
    element.GetBoolSubParameter("bAutoCreateTargetTexture", m_bAutoCreateTargetTexture);
    element.GetIntSubParameter("iTargetTextureWidth", m_iTargetTextureWidth);
    element.GetIntSubParameter("iTargetTextureHeight", m_iTargetTextureHeight);
    ReadPath(element, "sTargetTextureFileName", m_sTargetTextureFileName);
}

CAIPlayOggVideo::CAIPlayOggVideo(CEntity& owner) : C_AI(&owner), m_fLastTime(AppTimer(TIMER_GETAPPTIME))
{
}

CAIPlayOggVideo::~CAIPlayOggVideo()
{
    if (m_player.IsPlaying()) {
        CDebugLog::Instance().LogLevel(1, "CAIPlayOggVideo: Forcedly stopping video playback.");
        m_player.Stop();
    }
    // Only a texture this component created is released here; a texture fetched from the cache by
    // file name is left alone.
    if (m_bAutoCreateTargetTexture && m_targetTexture) {
        m_targetTexture->Release();
    }
}

bool CAIPlayOggVideo::ApplyTextureToModel(const std::weak_ptr<CTexture>& texture)
{
    // Null when there is no owner or the owner has no model; the texture is then simply not
    // applied.
    CModel* model = GetOwner() ? GetOwner()->GetModel() : nullptr;
    if (!model) {
        return false;
    }
    model->SetTexture(texture);
    return true;
}

bool CAIPlayOggVideo::InitPlayer(bool restart)
{
    CDebugLog& log = CDebugLog::Instance();
    // From here on every failure calls Stop, so an opened player is not left running without a
    // target.
    if (!m_player.Initialize(m_sVideoFileName, m_sAudioFileName, restart)) {
        log.LogLevel(1, "CAIPlayOggVideo::Failed to initialize Theora Player.");
        return false;
    }
    if (m_bAutoCreateTargetTexture) {
        // Sizes from data: a negative one must not become a huge unsigned one.
        const uint32_t width = m_iTargetTextureWidth > 0 ? uint32_t(m_iTargetTextureWidth) : 0u;
        const uint32_t height = m_iTargetTextureHeight > 0 ? uint32_t(m_iTargetTextureHeight) : 0u;
        // A non-positive size from data skips creation and takes the same failure path as a failed
        // CreateTexture. Example: width 1024 and height -5 give height 0, so no texture is made
        // and the player is stopped.
        m_targetTexture = width && height ? CTexture::CreateTexture(width, height, 1, 0, PIXELFORMAT_A8R8G8B8,
                                                                    POOL_MANAGED, false)
                                          : nullptr;
        if (!m_targetTexture) {
            log.LogLevel(1, "CAIPlayOggVideo::Failed to create target texture.");
            m_player.Stop();
            return false;
        }
        // The result is ignored: without a model the created texture still becomes the player's
        // target, it just shows nowhere.
        ApplyTextureToModel(m_targetTexture);
    } else {
        // In named-file mode the texture comes from the cache and is not put on the owner's model;
        // it must be loaded before its device texture can go to the player.
        m_targetTexture = CTextureCache::Instance().GetTexture(m_sTargetTextureFileName, TEXTURE_DEFAULT,
                                                               TEXTURE_DEFAULT, TEXTURE_DEFAULT, 0, 0, POOL_MANAGED,
                                                               kVideoTextureFilter, TEXTURE_DEFAULT, 0);
        if (!m_targetTexture || !m_targetTexture->EnsureLoaded()) {
            log.LogLevel(1, "CAIPlayOggVideo::Failed to get texture (%s).", m_sTargetTextureFileName.c_str());
            m_player.Stop();
            return false;
        }
    }
    // The player decodes into the device texture behind m_targetTexture, so this has to follow
    // both texture branches above.
    if (!m_player.SetTargetTexture(m_targetTexture->GetD3DTexture())) {
        log.LogLevel(1, "CAIPlayOggVideo::Failed to set player target texture (%s).", m_sVideoFileName.c_str());
        m_player.Stop();
        return false;
    }
    if (!m_player.Play()) {
        log.LogLevel(1, "CAIPlayOggVideo::Failed to start animation (%s).", m_sVideoFileName.c_str());
        m_player.Stop();
        return false;
    }
    // Reset on every successful start, first or loop restart, so the next elapsed time counts from
    // playback start.
    m_fLastTime = AppTimer(TIMER_GETAPPTIME);
    return true;
}

void CAIPlayOggVideo::Tick()
{
    if (m_bFinished) {
        return;
    }
    // Opening is deferred to the first tick. A failure kills the owner whatever bDieOnFinish says
    // and leaves m_bStarted false.
    if (!m_bStarted) {
        if (!InitPlayer(false)) {
            if (GetOwner()) {
                GetOwner()->Kill();
            }
            return;
        }
        m_bStarted = true;
    }
    const double now = AppTimer(TIMER_GETAPPTIME);
    const float  elapsed = float(now - m_fLastTime);
    m_fLastTime = now;
    if (m_player.Update(elapsed)) {
        return;
    }
    // A run that showed no frame (a file that ends after its headers, a
    // first frame that does not decode) would restart every tick, reading
    // the file and restarting its sound track 60 times a second.
    if (m_bLooped && m_player.GetDecodedFrameCount() == 0) {
        CDebugLog::Instance().LogLevel(1, "CAIPlayOggVideo: '%s' ends before its first frame; it is not restarted.",
                                       m_sVideoFileName.c_str());
    } else if (m_bLooped) {
        m_player.Stop();
        if (m_bAutoCreateTargetTexture && m_targetTexture) {
            m_targetTexture->Release();   // a new one is made for the next run
        }
        if (InitPlayer(true)) {
            return;
        }
        CDebugLog::Instance().LogLevel(1, "CAIPlayOggVideo::Failed to restart animation (%s).",
                                       m_sVideoFileName.c_str());
    }
    // Reached by a non-looped end, by a looped video that decoded no frame, or by a failed
    // restart; from then on every Tick returns at once.
    m_bFinished = true;
    if (m_bDieOnFinish && GetOwner()) {
        GetOwner()->Kill();
    }
}

void RegisterVideoComponentClass(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIPlayOggVideo", CAIBoot::MakeCreators<CAIPlayOggVideo>());
}
