#include "engine/video/enTheoraPlayer.h"

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/sound/CMusicManager.h"
#include "engine/video/VideoConvert.h"

namespace {

constexpr size_t kReadBlock = 8192;
// Frames larger than this in either direction are refused before the
// decoder allocates them: no video of the program comes near, and a damaged
// header must not make the decoder ask for gigabytes.
constexpr uint32_t kMaxFrameSide = 4096;

// Encoder texts come from the file: control characters would break (or
// forge) log lines.
std::string Printable(const char* text)
{
    std::string line(text ? text : "");
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return line;
}

}  // namespace

// Plain C records of the two libraries. Every clear function accepts a
// zeroed record, so zeroed means "holds nothing".
struct enTheoraPlayer::tLibraryRecords
{
    ogg_stream_state stream;
    ogg_sync_state   sync;
    ogg_page         page;
    ogg_packet       packet;
    theora_comment   comment;
    theora_info      info;
    theora_state     decoder;
    yuv_buffer       frame;

    tLibraryRecords() { Zero(); }
    ~tLibraryRecords() { Clear(); }
    tLibraryRecords(const tLibraryRecords&) = delete;
    tLibraryRecords& operator=(const tLibraryRecords&) = delete;

    void Zero()
    {
        std::memset(&stream, 0, sizeof(stream));
        std::memset(&sync, 0, sizeof(sync));
        std::memset(&page, 0, sizeof(page));
        std::memset(&packet, 0, sizeof(packet));
        std::memset(&comment, 0, sizeof(comment));
        std::memset(&info, 0, sizeof(info));
        std::memset(&decoder, 0, sizeof(decoder));
        std::memset(&frame, 0, sizeof(frame));
    }

    void Clear()
    {
        ogg_stream_clear(&stream);
        theora_clear(&decoder);
        theora_comment_clear(&comment);
        theora_info_clear(&info);
        ogg_sync_clear(&sync);
        Zero();
    }
};

enTheoraPlayer::enTheoraPlayer() : m_lib(std::make_unique<tLibraryRecords>()) {}

enTheoraPlayer::~enTheoraPlayer()
{
    Close();
}

bool enTheoraPlayer::Initialize(const std::string& videoPath, const std::string& soundTrackPath, bool quiet)
{
    Close();
    m_soundTrack = CSoundChannel();
    CDebugLog& log = CDebugLog::Instance();
    if (!quiet) {
        log.LogLevel(1, "enTheoraPlayer:Initialize: Opening video file %s.", videoPath.c_str());
    }
    const std::string path = MakeAbsolutePath(videoPath);
    std::unique_ptr<CVideoSource> source;
    if (FileExists(path)) {
        std::string diskPath;
        if (GetDiskPath(path, diskPath)) {
            source = OpenVideoFileRegion(diskPath, 0, 0);
        }
        if (!source) {
            log.LogLevel(1, "enTheoraPlayer:Initialize: Failed to open generic input file.");
            return false;
        }
        log.LogLevel(3, "enTheoraPlayer:Initialize: Created stream from generic file.");
    } else {
        // The member is read from the archive's own file, and no further
        // than its last byte: the pages of the next member are not this video.
        tGroupFileRegion region;
        if (CGroupFile::Instance().GetRegion(path, region) && region.iOffset != 0 && region.iSize != 0) {
            source = OpenVideoFileRegion(region.sDiskPath, region.iOffset, region.iSize);
        }
        if (!source) {
            log.LogLevel(1, "enTheoraPlayer:Initialize: Failed to open grouped input file.");
            return false;
        }
        log.LogLevel(3, "enTheoraPlayer:Initialize: Created stream from grouped file.");
    }
    m_source = std::move(source);
    m_sName  = videoPath;
    return OpenStream(soundTrackPath, quiet);
}

bool enTheoraPlayer::Initialize(std::unique_ptr<CVideoSource> source, const std::string& soundTrackPath, bool quiet)
{
    Close();
    m_soundTrack = CSoundChannel();
    if (!source) {
        return false;
    }
    m_source = std::move(source);
    m_sName  = "(stream)";
    return OpenStream(soundTrackPath, quiet);
}

bool enTheoraPlayer::OpenStream(const std::string& soundTrackPath, bool quiet)
{
    m_bEndOfStream = false;
    m_bGap         = false;
    if (!ReadHeaders(quiet)) {
        Close();
        return false;
    }
    const theora_info& info = m_lib->info;
    const float        frameRate = static_cast<float>(info.fps_numerator) / static_cast<float>(info.fps_denominator);
    m_fFrameInterval   = 1.0f / frameRate;
    m_iCatchUpLimit    = static_cast<uint32_t>(frameRate * 0.5f);
    m_fTimeToNextFrame = 0.0f;
    m_iPictureWidth    = info.frame_width;
    m_iPictureHeight   = info.frame_height;
    m_iDecodedFrames   = 0;
    m_bLockFailureLogged = false;
    if (!soundTrackPath.empty()) {
        m_soundTrack = CMusicManager::Instance().CreateSoundStream(soundTrackPath, 100, 0, 0.0f, false, false);
    }
    m_state = STATE_OPENED;
    return true;
}

bool enTheoraPlayer::ReadBlock()
{
    char* buffer = ogg_sync_buffer(&m_lib->sync, kReadBlock);
    if (!buffer) {
        return false;
    }
    const size_t count = m_source->Read(buffer, kReadBlock);
    ogg_sync_wrote(&m_lib->sync, static_cast<long>(count));
    return count != 0;
}

void enTheoraPlayer::PageIn()
{
    tLibraryRecords& lib = *m_lib;
    // Pages of other streams are refused by the stream itself.
    if (ogg_stream_pagein(&lib.stream, &lib.page) == 0 && ogg_page_eos(&lib.page)) {
        m_bEndOfStream = true;
    }
}

// A video whose pages stop before the one marked last was cut short; a gap
// in its pages is damage. Either way what could be read played: that is
// said once per file, not on every pass of a looped video.
void enTheoraPlayer::ReportDamage()
{
    const char* const reason = m_bGap ? "a gap in its pages" : !m_bEndOfStream ? "cut short" : nullptr;
    if (!reason || m_sDamageReported == m_sName) {
        return;
    }
    m_sDamageReported = m_sName;
    CDebugLog::Instance().LogLevel(1, "enTheoraPlayer: '%s' is damaged (%s); what could be read was played.",
                                   m_sName.c_str(), reason);
}

bool enTheoraPlayer::ReadHeaders(bool quiet)
{
    CDebugLog&       log = CDebugLog::Instance();
    tLibraryRecords& lib = *m_lib;
    ogg_sync_init(&lib.sync);
    theora_comment_init(&lib.comment);
    theora_info_init(&lib.info);

    // The streams' first pages come first: find the Theora stream among them.
    int  headers = 0;
    bool firstDataPage = false;
    while (!firstDataPage) {
        if (!ReadBlock()) {
            log.LogLevel(1, "enTheoraPlayer:Initialize: Error -- eof reached (1).");
            return false;
        }
        while (ogg_sync_pageout(&lib.sync, &lib.page) > 0) {
            if (!ogg_page_bos(&lib.page)) {
                if (headers != 0) {
                    PageIn();   // another stream's page is refused here
                }
                firstDataPage = true;
                break;
            }
            ogg_stream_state test;
            if (ogg_stream_init(&test, ogg_page_serialno(&lib.page)) != 0) {
                log.LogLevel(1, "enTheoraPlayer:Initialize: Error during ogg_stream_init.");
                return false;
            }
            if (ogg_stream_pagein(&test, &lib.page) != 0) {
                ogg_stream_clear(&test);
                log.LogLevel(1, "enTheoraPlayer:Initialize: Error during ogg_stream_pagein.");
                return false;
            }
            const int got = ogg_stream_packetout(&test, &lib.packet);
            if (got < 0) {
                ogg_stream_clear(&test);
                log.LogLevel(1, "enTheoraPlayer:Initialize: Error during ogg_stream_packetout.");
                return false;
            }
            if (headers == 0 && got > 0 && theora_decode_header(&lib.info, &lib.comment, &lib.packet) >= 0) {
                std::memcpy(&lib.stream, &test, sizeof(test));   // the stream takes the test's buffers over
                headers = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }
    if (headers == 0) {
        log.LogLevel(1, "enTheoraPlayer:Initialize: Error -- no Theora stream found.");
        return false;
    }

    // The other two headers follow before any picture.
    while (headers < 3) {
        const int got = ogg_stream_packetout(&lib.stream, &lib.packet);
        if (got < 0) {
            log.LogLevel(1, "enTheoraPlayer:Initialize: Error during ogg_stream_packetout (corrupt stream).");
            return false;
        }
        if (got > 0) {
            if (theora_decode_header(&lib.info, &lib.comment, &lib.packet) < 0) {
                log.LogLevel(1, "enTheoraPlayer:Initialize: Error during theora_decode_header (corrupt stream).");
                return false;
            }
            ++headers;
            continue;
        }
        if (ogg_sync_pageout(&lib.sync, &lib.page) > 0) {
            PageIn();
        } else if (!ReadBlock()) {
            log.LogLevel(1, "enTheoraPlayer:Initialize: Error -- eof reached (2).");
            return false;
        }
    }

    const theora_info& info = lib.info;
    if (info.fps_numerator == 0 || info.fps_denominator == 0) {
        log.LogLevel(1, "enTheoraPlayer:Initialize: Error -- the stream has no frame rate.");
        return false;
    }
    if (info.width > kMaxFrameSide || info.height > kMaxFrameSide) {
        log.LogLevel(1, "enTheoraPlayer:Initialize: Error -- frame size %ux%u is too large.",
                     static_cast<unsigned>(info.width), static_cast<unsigned>(info.height));
        return false;
    }
    if (theora_decode_init(&lib.decoder, &lib.info) != 0) {
        log.LogLevel(1, "enTheoraPlayer:Initialize: Error during theora_decode_init.");
        return false;
    }
    if (!quiet) {
        LogEncoderInformation();
    }
    return true;
}

void enTheoraPlayer::LogEncoderInformation() const
{
    CDebugLog&            log = CDebugLog::Instance();
    const theora_info&    info = m_lib->info;
    const theora_comment& comment = m_lib->comment;
    switch (info.colorspace) {
    case OC_CS_UNSPECIFIED:
        break;
    case OC_CS_ITU_REC_470M:
        log.LogLevel(2, "enTheoraPlayer:Initialize: Encoder specified ITU Rec 470M (NTSC) color.");
        break;
    case OC_CS_ITU_REC_470BG:
        log.LogLevel(2, "enTheoraPlayer:Initialize: Encoder specified ITU Rec 470BG (PAL) color.");
        break;
    default:
        log.LogLevel(1, "enTheoraPlayer:Initialize: Warning: encoder specified unknown colorspace.");
        break;
    }
    if (comment.vendor) {
        log.LogLevel(2, "enTheoraPlayer:Initialize: Encoded by %s.", Printable(comment.vendor).c_str());
    }
    for (int i = 0; i < comment.comments; ++i) {
        log.LogLevel(2, "enTheoraPlayer:Initialize: Comment: %s.", Printable(comment.user_comments[i]).c_str());
    }
}

bool enTheoraPlayer::SetTargetTexture(CRenderTexture* texture)
{
    if (!texture) {
        m_target = nullptr;
        m_iTargetWidth = 0;
        m_iTargetHeight = 0;
        return true;
    }
    tSurfaceDesc desc;
    if (texture->GetLevelDesc(0, desc) != STATUS_OK || desc.format != PIXELFORMAT_A8R8G8B8) {
        CDebugLog::Instance().LogLevel(1, "enTheoraPlayer::SetTargetTexture: Target texture has wrong format: %i.",
                                       static_cast<int>(desc.format));
        return false;
    }
    m_target = texture;
    m_iTargetWidth = desc.width;
    m_iTargetHeight = desc.height;
    return true;
}

bool enTheoraPlayer::Play()
{
    if (m_state == STATE_CLOSED) {
        return false;
    }
    if (m_state == STATE_PLAYING) {
        return true;
    }
    if (m_soundTrack.IsValid()) {
        m_soundTrack.Play(false);
    }
    m_state = STATE_PLAYING;
    m_fLastSoundPosition = 0.0f;
    return true;
}

bool enTheoraPlayer::Stop()
{
    if (m_state == STATE_PLAYING) {
        Close();
    }
    return true;
}

bool enTheoraPlayer::NextPacket()
{
    tLibraryRecords& lib = *m_lib;
    for (;;) {
        const int got = ogg_stream_packetout(&lib.stream, &lib.packet);
        if (got > 0) {
            return true;
        }
        if (got < 0) {
            m_bGap = true;
            continue;   // a gap in the data was reported; the packets after it follow
        }
        const int page = ogg_sync_pageout(&lib.sync, &lib.page);
        if (page > 0) {
            PageIn();
        } else if (page < 0) {
            m_bGap = true;   // bytes skipped to find the next page
        } else if (!ReadBlock()) {
            return false;
        }
    }
}

bool enTheoraPlayer::Update(float elapsedSeconds)
{
    if (m_state != STATE_PLAYING) {
        return false;
    }
    const bool soundPlaying = m_soundTrack.IsPlaying();
    if (soundPlaying) {
        const float position = static_cast<float>(m_soundTrack.GetPositionSeconds());
        elapsedSeconds = position - m_fLastSoundPosition;
        m_fLastSoundPosition = position;
    }
    m_fTimeToNextFrame -= elapsedSeconds;
    if (m_fTimeToNextFrame > 0.0f) {
        return true;
    }
    m_fTimeToNextFrame += m_fFrameInterval;
    uint32_t frames = 1;
    if (soundPlaying && m_fTimeToNextFrame <= 0.0f) {
        // The picture is behind the sound: skip frames to catch up. The
        // frame after the due one is due too, and so is each further whole
        // interval of the lag; counting only the whole intervals would leave
        // the picture a frame behind after every hitch.
        // In double and bounded before the cast: a damaged frame rate must
        // not overflow the count.
        const double lag = std::min(std::fabs(double(m_fTimeToNextFrame) / m_fFrameInterval), 4.0e9);
        frames = static_cast<uint32_t>(lag) + 2;
        if (m_iCatchUpLimit != 0 && frames > m_iCatchUpLimit) {
            frames = m_iCatchUpLimit;
        }
        m_fTimeToNextFrame += static_cast<float>(frames - 1) * m_fFrameInterval;
    }

    CDebugLog& log = CDebugLog::Instance();
    for (uint32_t i = 0; i < frames; ++i) {
        if (!NextPacket()) {
            ReportDamage();
            log.LogLevel(3, "enTheoraPlayer: Finished playing. Closing.");
            Close();
            return false;
        }
        if (theora_decode_packetin(&m_lib->decoder, &m_lib->packet) < 0) {
            log.LogLevel(1, "enTheoraPlayer: error during theora_decode_packetin...");
            Close();
            return false;
        }
        ++m_iDecodedFrames;
    }
    if (theora_decode_YUVout(&m_lib->decoder, &m_lib->frame) != 0) {
        log.LogLevel(1, "enTheoraPlayer: error during theora_decode_YUVout...");
        Close();
        return false;
    }
    if (!m_target) {
        log.LogLevel(1, "enTheoraPlayer: Target texture is empty!");
        Close();
        return false;
    }
    ShowFrame();
    return true;
}

// A texture that cannot be locked only misses this picture; the video goes on.
bool enTheoraPlayer::ShowFrame()
{
    const yuv_buffer&  frame = m_lib->frame;
    const theora_info& info = m_lib->info;
    // The decoder hands out the whole coded frame; the picture is the part
    // the encoder placed at the offsets, the rest is padding.
    const int64_t pictureWidth  = std::min<int64_t>(info.frame_width, int64_t(frame.y_width) - info.offset_x);
    const int64_t pictureHeight = std::min<int64_t>(info.frame_height, int64_t(frame.y_height) - info.offset_y);
    const int width  = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(m_iTargetWidth, pictureWidth)));
    const int height = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(m_iTargetHeight, pictureHeight)));

    tLockedRect locked;
    if (m_target->LockRect(0, locked, 0) != STATUS_OK) {
        if (!m_bLockFailureLogged) {
            CDebugLog::Instance().LogLevel(1, "enTheoraPlayer: Failed to lock the target texture.");
            m_bLockFailureLogged = true;
        }
        return false;
    }
    if (locked.bits && locked.pitch >= width * 4) {
        tYCbCrPlanes planes;
        planes.pY = frame.y;
        planes.pCb = frame.u;
        planes.pCr = frame.v;
        planes.iYWidth = frame.y_width;
        planes.iYHeight = frame.y_height;
        planes.iYStride = frame.y_stride;
        planes.iCWidth = frame.uv_width;
        planes.iCHeight = frame.uv_height;
        planes.iCStride = frame.uv_stride;
        ConvertYCbCrToBgra(planes, static_cast<int>(info.offset_x), static_cast<int>(info.offset_y), width, height,
                           static_cast<uint8_t*>(locked.bits), locked.pitch);
    }
    m_target->UnlockRect(0);
    return true;
}

void enTheoraPlayer::Close()
{
    Reset();
    m_source.reset();
    m_state = STATE_CLOSED;
    // Stopping also frees a sound stream that never played.
    if (m_soundTrack.IsValid()) {
        m_soundTrack.Stop();
    }
}

void enTheoraPlayer::Reset()
{
    m_lib->Clear();
}
