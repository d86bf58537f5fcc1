#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/sound/CSoundChannel.h"
#include "engine/video/CVideoSource.h"

class CRenderTexture;

// Plays an Ogg Theora video into a 32-bit texture, optionally with a sound
// track played as a separate sound stream. While the sound track plays, its
// position is the picture's clock: the player decodes as many frames as the
// sound has advanced (at most half a second's worth per update) and shows
// the last. Without a playing sound track, one frame per due interval.
//
// Main thread only. The player never loops: its owner initialises it again.
class enTheoraPlayer
{
public:
    enum eState
    {
        STATE_CLOSED  = 0,
        STATE_OPENED  = 1,   // headers read, not playing
        STATE_PLAYING = 2,
    };

    enTheoraPlayer();
    ~enTheoraPlayer();   // closes the video and stops the sound track
    enTheoraPlayer(const enTheoraPlayer&) = delete;
    enTheoraPlayer& operator=(const enTheoraPlayer&) = delete;

    // Opens the video (the loose file, else the group file's member, read no
    // further than the member's end), reads its three Theora headers, makes
    // the decoder and, for a non-empty `soundTrackPath`, the sound stream
    // (not started). Quiet suppresses the opening and encoder lines. An
    // earlier video and sound track are closed first. False with a log line
    // on failure; the player is then closed.
    bool Initialize(const std::string& videoPath, const std::string& soundTrackPath, bool quiet);
    // The same over bytes the caller opened.
    bool Initialize(std::unique_ptr<CVideoSource> source, const std::string& soundTrackPath, bool quiet);

    // Not owned: the caller keeps the texture alive while it is the target.
    // Null clears the target (true). Level 0 must be A8R8G8B8; any other
    // format logs, keeps the previous target and answers false.
    bool SetTargetTexture(CRenderTexture* texture);

    // Starts the sound track and the picture's clock. False when nothing is
    // open; a second call while playing changes nothing.
    bool Play();
    bool IsPlaying() const { return m_state == STATE_PLAYING; }
    // While playing: closes the video and stops the sound track. In the
    // opened state it does nothing. Always true.
    bool Stop();

    // Advances the video by the caller's elapsed seconds, or by the sound
    // track's advance while it plays, and shows the frame that is due.
    // True while the video goes on (a new frame shown or not); false when
    // not playing, or when it just ended or failed (it is then closed).
    bool Update(float elapsedSeconds);

    eState        GetState() const { return m_state; }
    float         GetFrameInterval() const { return m_fFrameInterval; }
    uint32_t      GetCatchUpLimit() const { return m_iCatchUpLimit; }
    // The displayed picture's size (without the encoder's padding).
    uint32_t      GetPictureWidth() const { return m_iPictureWidth; }
    uint32_t      GetPictureHeight() const { return m_iPictureHeight; }
    // Frames decoded since Initialize, shown or skipped.
    uint32_t      GetDecodedFrameCount() const { return m_iDecodedFrames; }
    CSoundChannel GetSoundTrack() const { return m_soundTrack; }

private:
    struct tLibraryRecords;   // libogg and libtheora state, kept out of this header

    bool OpenStream(const std::string& soundTrackPath, bool quiet);
    bool ReadHeaders(bool quiet);
    void LogEncoderInformation() const;
    bool ReadBlock();
    bool NextPacket();
    // Gives the page just read to the Theora stream, noting the last page.
    void PageIn();
    // Logs, once per file, that the video ended early or had a gap.
    void ReportDamage();
    bool ShowFrame();
    void Close();
    // Frees and zeroes the library records; state, target, source and sound
    // track are left alone.
    void Reset();

    eState          m_state = STATE_CLOSED;
    float           m_fFrameInterval   = 0.0f;   // seconds per frame
    float           m_fTimeToNextFrame = 0.0f;   // seconds; a frame is due at 0 or below
    CRenderTexture* m_target = nullptr;
    uint32_t        m_iTargetWidth  = 0;
    uint32_t        m_iTargetHeight = 0;
    std::unique_ptr<CVideoSource>    m_source;
    std::unique_ptr<tLibraryRecords> m_lib;
    uint32_t        m_iCatchUpLimit = 0;         // most frames decoded in one update; 0 means no limit
    CSoundChannel   m_soundTrack;
    float           m_fLastSoundPosition = 0.0f; // seconds
    uint32_t        m_iPictureWidth  = 0;
    uint32_t        m_iPictureHeight = 0;
    uint32_t        m_iDecodedFrames = 0;
    bool            m_bLockFailureLogged = false;
    std::string     m_sName;                     // the video's path, for the log
    bool            m_bEndOfStream = false;      // the page marked last was read
    bool            m_bGap = false;              // pages were missing or skipped
    std::string     m_sDamageReported;           // the name whose damage was logged; kept across openings
};
