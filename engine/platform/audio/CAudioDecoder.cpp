/*
 * Decodes sounds with libsndfile through its virtual I/O, reading either a byte window of a file
 * on disk or an owned copy of memory. OpenRegion and OpenMemory fill a tSource, and Open passes
 * that source to sf_open_virtual, then accepts only mono or stereo with a plausible rate and
 * length. Because the decoder owns both the source and the SNDFILE, the source outlives the handle
 * that reads through it. Read follows the position so that a sound stopping before its declared
 * length leaves a message for TakeDamageReport instead of logging; ReadAll logs that message.
 */
#include "engine/platform/audio/CAudioDecoder.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>

#include "engine/base/StringUtil.h"
#include "engine/log/CDebugLog.h"

// Where the decoder's bytes come from: a window [begin, begin + size) of an
// open file, or bytes of our own. `pos` is relative to the window.
struct CAudioDecoder::tSource
{
    // Owned: closed by ~tSource. It stays null when the bytes come from memory.
    FILE*                file  = nullptr;
    int64_t              begin = 0;
    int64_t              size  = 0;
    int64_t              pos   = 0;
    // Read only while `file` is null.
    std::vector<uint8_t> bytes;

    // Runs after the body of ~CAudioDecoder has closed the SNDFILE, because m_source is a member
    // and is destroyed after the destructor body.
    ~tSource()
    {
        if (file) {
            fclose(file);
        }
    }
};

namespace {

// Reports the window size, not the file size, so libsndfile treats the region as a complete file.
sf_count_t VirtualLength(void* user)
{
    return static_cast<CAudioDecoder::tSource*>(user)->size;
}

sf_count_t VirtualSeek(sf_count_t offset, int whence, void* user)
{
    auto* source = static_cast<CAudioDecoder::tSource*>(user);
    int64_t target = offset;
    if (whence == SEEK_CUR) {
        target += source->pos;
    } else if (whence == SEEK_END) {
        target += source->size;
    }
    // Moving to exactly `size` (the end) is allowed. Example: size 1000, pos 900, SEEK_CUR +200
    // gives 1100, so -1 is returned and pos is unchanged.
    if (target < 0 || target > source->size) {
        return -1;
    }
    source->pos = target;
    return target;
}

sf_count_t VirtualRead(void* buffer, sf_count_t count, void* user)
{
    auto* source = static_cast<CAudioDecoder::tSource*>(user);
    const int64_t left = source->size - source->pos;
    // Clamped to the window end. Example: size 1000, pos 990, count 64 gives a read of 10 bytes.
    const int64_t wanted = count < left ? count : left;
    if (wanted <= 0) {
        return 0;
    }
    size_t got = 0;
    if (source->file) {
        // The FILE is repositioned on every read, because `pos` is the only position kept; the
        // absolute offset is begin + pos.
        if (fseeko(source->file, static_cast<off_t>(source->begin + source->pos), SEEK_SET) != 0) {
            return 0;
        }
        got = fread(buffer, 1, static_cast<size_t>(wanted), source->file);
    } else {
        memcpy(buffer, source->bytes.data() + source->pos, static_cast<size_t>(wanted));
        got = static_cast<size_t>(wanted);
    }
    // Advances by the bytes actually read, so a short fread leaves `pos` matching what libsndfile
    // received.
    source->pos += static_cast<int64_t>(got);
    return static_cast<sf_count_t>(got);
}

sf_count_t VirtualWrite(const void*, sf_count_t, void*)
{
    return 0;   // read only
}

sf_count_t VirtualTell(void* user)
{
    return static_cast<CAudioDecoder::tSource*>(user)->pos;
}

// The members are given in the order SF_VIRTUAL_IO declares them: length, seek, read, write, tell.
SF_VIRTUAL_IO g_virtualIo = {VirtualLength, VirtualSeek, VirtualRead, VirtualWrite, VirtualTell};

}  // namespace

// Every decoder starts with an empty source, which the factories fill before calling Open.
CAudioDecoder::CAudioDecoder() : m_source(new tSource) {}

CAudioDecoder::~CAudioDecoder()
{
    // m_file is set as soon as sf_open_virtual succeeds, even when Open then rejects the format,
    // so that handle is closed here too.
    if (m_file) {
        sf_close(static_cast<SNDFILE*>(m_file));
    }
}

// On any failure the returned null destroys the decoder, and ~tSource closes the FILE.
std::unique_ptr<CAudioDecoder> CAudioDecoder::OpenRegion(const tAudioFileRegion& region)
{
    std::unique_ptr<CAudioDecoder> decoder(new CAudioDecoder);
    tSource& source = *decoder->m_source;
    source.file = fopen(region.sPath.c_str(), "rb");
    if (!source.file) {
        CDebugLog::Instance().LogLevel(2, "Audio: cannot open \"%s\"", region.sPath.c_str());
        return nullptr;
    }
    if (fseeko(source.file, 0, SEEK_END) != 0) {
        return nullptr;
    }
    const int64_t fileSize = ftello(source.file);
    const int64_t offset = static_cast<int64_t>(region.iOffset);
    if (fileSize < 0 || offset > fileSize) {
        CDebugLog::Instance().LogLevel(2, "Audio: region at %llu lies outside \"%s\"",
                                       static_cast<unsigned long long>(region.iOffset), region.sPath.c_str());
        return nullptr;
    }
    // An iLength of 0 means "to the end of the file". Example: a 5000-byte file at offset 1000
    // gives a 4000-byte window; an iLength of 4500 would exceed it and be refused.
    int64_t length = region.iLength == 0 ? fileSize - offset : static_cast<int64_t>(region.iLength);
    if (length > fileSize - offset) {
        CDebugLog::Instance().LogLevel(2, "Audio: region of %llu bytes at %llu runs past the end of \"%s\"",
                                       static_cast<unsigned long long>(region.iLength),
                                       static_cast<unsigned long long>(region.iOffset), region.sPath.c_str());
        return nullptr;
    }
    source.begin = offset;
    source.size = length;
    // The log uses sName when it is set and the path otherwise.
    if (!decoder->Open(region.sName.empty() ? region.sPath.c_str() : region.sName.c_str())) {
        return nullptr;
    }
    return decoder;
}

std::unique_ptr<CAudioDecoder> CAudioDecoder::OpenMemory(const void* data, size_t size)
{
    std::unique_ptr<CAudioDecoder> decoder(new CAudioDecoder);
    if (!data || size == 0) {
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller's buffer may be released after the call returns.
    decoder->m_source->bytes.assign(bytes, bytes + size);
    decoder->m_source->size = static_cast<int64_t>(size);
    if (!decoder->Open("(memory)")) {
        return nullptr;
    }
    return decoder;
}

bool CAudioDecoder::Open(const char* what)
{
    SF_INFO info;
    // Zeroed because libsndfile reads the format from SF_INFO on open; 0 asks it to detect the
    // format.
    memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open_virtual(&g_virtualIo, SFM_READ, &info, m_source.get());
    if (!file) {
        CDebugLog::Instance().LogLevel(2, "Audio: \"%s\" is not a sound we can read (%s)", what, sf_strerror(nullptr));
        return false;
    }
    // Stored before the checks so the destructor closes a rejected stream.
    m_file = file;
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.samplerate > 384000 ||
        info.frames <= 0) {
        CDebugLog::Instance().LogLevel(2, "Audio: \"%s\" has %d channels at %d Hz and %lld frames; "
                                       "mono or stereo sound expected", what, info.channels, info.samplerate,
                                       static_cast<long long>(info.frames));
        return false;
    }
    m_iChannels = info.channels;
    m_iRate = info.samplerate;
    m_iFrames = info.frames;
    // An Ogg stream whose last page is missing has no length: the file was
    // cut short. What is there is counted (once, on opening), so it plays,
    // loops and ends like a whole sound.
    if (info.frames == SF_COUNT_MAX) {
        m_iFrames = CountFramesToTheEnd();
        if (m_iFrames <= 0 || !Seek(0)) {
            CDebugLog::Instance().LogLevel(1, "Audio: \"%s\" is cut short before its first sound", what);
            return false;
        }
        CDebugLog::Instance().LogLevel(1, "Audio: \"%s\" ends early (cut short or damaged); the %lld frames "
                                       "before its end play", what, static_cast<long long>(m_iFrames));
        // Marked here so Read does not report the same short stream a second time.
        m_bDamageReported = true;
    }
    m_sWhat = what;
    return true;
}

int64_t CAudioDecoder::CountFramesToTheEnd()
{
    // Decodes 4096 frames at a time into a scratch buffer sized for the channel count. It calls
    // libsndfile directly, so m_iPosition stays at 0 while the decoder itself reaches the end.
    std::vector<int16_t> scratch(4096 * static_cast<size_t>(m_iChannels));
    int64_t              frames = 0;
    for (;;) {
        const sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(m_file), scratch.data(), 4096);
        if (got <= 0) {
            return frames;
        }
        frames += got;
    }
}

int64_t CAudioDecoder::Read(int16_t* out, int64_t frames)
{
    if (!m_file || frames <= 0) {
        return 0;
    }
    const sf_count_t read = sf_readf_short(static_cast<SNDFILE*>(m_file), out, frames);
    // A negative result from libsndfile counts as 0 frames.
    const int64_t    got  = read > 0 ? read : 0;
    m_iPosition += got;
    // The decoder gives up before the length the file's header promised: a
    // damaged stretch it cannot read past. What came before plays.
    if (got < frames && m_iPosition < m_iFrames && !m_bDamageReported) {
        m_bDamageReported = true;
        m_sDamage = FormatString("Audio: \"%s\" is damaged: it ends after %lld of its %lld frames", m_sWhat.c_str(),
                                 static_cast<long long>(m_iPosition), static_cast<long long>(m_iFrames));
    }
    return got;
}

std::string CAudioDecoder::TakeDamageReport()
{
    std::string report;
    // Swapping leaves m_sDamage empty, so a second call returns "".
    report.swap(m_sDamage);
    return report;
}

bool CAudioDecoder::Seek(int64_t frame)
{
    if (!m_file || frame < 0 || frame > m_iFrames) {
        return false;
    }
    // sf_seek returns the new frame offset; any other result means the seek failed, and the
    // position is left as it was.
    if (sf_seek(static_cast<SNDFILE*>(m_file), frame, SEEK_SET) != frame) {
        return false;
    }
    m_iPosition = frame;
    return true;
}

bool CAudioDecoder::ReadAll(std::vector<int16_t>& samples)
{
    samples.clear();
    if (!Seek(0)) {
        return false;
    }
    // Sized for the declared length. Example: 10000 stereo frames need 20000 samples.
    samples.resize(static_cast<size_t>(m_iFrames) * static_cast<size_t>(m_iChannels));
    int64_t done = 0;
    while (done < m_iFrames) {
        // Loops because one read may return fewer frames than requested; a return of 0 ends the
        // loop.
        const int64_t got = Read(samples.data() + done * m_iChannels, m_iFrames - done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    // A damaged tail shortens the sound rather than failing it; nothing at
    // all is a failure.
    samples.resize(static_cast<size_t>(done) * static_cast<size_t>(m_iChannels));
    const std::string damage = TakeDamageReport();
    if (!damage.empty()) {
        CDebugLog::Instance().LogLevel(1, "%s", damage.c_str());
    }
    return done > 0;
}
