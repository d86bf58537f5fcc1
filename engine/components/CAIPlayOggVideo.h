#pragma once
#include <memory>
#include <string>

#include "engine/entity/C_AI.h"
#include "engine/video/enTheoraPlayer.h"

class CTexture;

// Plays an Ogg Theora video, with an optional sound track, into a texture:
// the cached texture of a named file (every model using it shows the video)
// or one made here and put on the owner's model. Ends, loops or kills its
// owner when the video is over. Nothing is saved.
class CAIPlayOggVideo : public C_AI
{
public:
    explicit CAIPlayOggVideo(const enXml& element);
    explicit CAIPlayOggVideo(CEntity& owner);
    ~CAIPlayOggVideo() override;   // stops a video still playing

    void Tick() override;

    // Opens the video, finds or makes the target and plays; false after the
    // failed step's log line. `restart` keeps the player's opening lines quiet.
    bool InitPlayer(bool restart);
    // False when the owner has no model.
    bool ApplyTextureToModel(const std::weak_ptr<CTexture>& texture);

    bool                             IsStarted() const { return m_bStarted; }
    bool                             IsFinished() const { return m_bFinished; }
    const enTheoraPlayer&            GetPlayer() const { return m_player; }
    const std::shared_ptr<CTexture>& GetTargetTexture() const { return m_targetTexture; }
    const std::string&               GetVideoFileName() const { return m_sVideoFileName; }

private:
    std::string               m_sVideoFileName;
    std::string               m_sAudioFileName;
    bool                      m_bLooped = false;
    bool                      m_bDieOnFinish = true;
    bool                      m_bAutoCreateTargetTexture = false;
    int32_t                   m_iTargetTextureWidth = 1024;
    int32_t                   m_iTargetTextureHeight = 1024;
    std::string               m_sTargetTextureFileName;
    std::shared_ptr<CTexture> m_targetTexture;
    bool                      m_bStarted = false;
    bool                      m_bFinished = false;
    enTheoraPlayer            m_player;
    double                    m_fLastTime = 0.0;   // seconds of the application clock
};

class CAIBoot;
// The factory's registrar of the video component.
void RegisterVideoComponentClass(CAIBoot& boot);
