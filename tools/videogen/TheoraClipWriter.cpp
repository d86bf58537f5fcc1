/*
 * Encodes a Theora clip into an in-memory Ogg byte string and records where its headers and each
 * frame's pages end. WriteTheoraClip sets up the encoder from the clip's picture rectangle and
 * frame rate, then writes the header packets. For each frame it fills one reused tTheoraPlanes,
 * either through the clip's paint callback or with FrameColour's flat colour, encodes it and
 * flushes its pages. An optional second logical stream, with the next serial number, carries two
 * text packets: its first page comes before the Theora headers and its last comes after frame 0's
 * pages. ExpectedPixel gives the ARGB value that a fixed-point Y'CbCr conversion yields.
 */
#include "tools/videogen/TheoraClipWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstring>

namespace {

// The header bytes followed by the body bytes form one complete Ogg page.
void AppendPage(std::string& bytes, const ogg_page& page)
{
    bytes.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    bytes.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

// ogg_stream_flush forces out a page even when it is only partly full, so the offsets taken after
// this call fall on page boundaries.
void FlushPages(std::string& bytes, ogg_stream_state& stream)
{
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) > 0) {
        AppendPage(bytes, page);
    }
}

// The packet covers the text without its terminating null, and `number` serves as both its granule
// position and its packet number.
void ForeignPacket(ogg_stream_state& stream, const char* text, int64_t number, bool first, bool last)
{
    ogg_packet packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.packet     = reinterpret_cast<unsigned char*>(const_cast<char*>(text));
    packet.bytes      = static_cast<long>(std::strlen(text));
    packet.b_o_s      = first ? 1 : 0;
    packet.e_o_s      = last ? 1 : 0;
    packet.granulepos = number;
    packet.packetno   = number;
    ogg_stream_packetin(&stream, &packet);
}

int Round(double x)
{
    return static_cast<int>(x + 0.5);   // truncation toward zero, as the tables round
}

}  // namespace

void tTheoraPlanes::Fill(uint8_t luma, uint8_t blue, uint8_t red)
{
    std::fill(y.begin(), y.end(), luma);
    std::fill(cb.begin(), cb.end(), blue);
    std::fill(cr.begin(), cr.end(), red);
}

tTheoraColour FrameColour(int index)
{
    // Luma climbs 8 per frame while chroma stays fixed: frame 0 gives luma 20 and frame 3 gives
    // 44, each with 96 and 176.
    return {static_cast<uint8_t>(20 + 8 * index), 96, 176};
}

tWrittenClip WriteTheoraClip(const tTheoraClip& clip)
{
    th_info info;
    th_info_init(&info);
    // Rounds the picture's far edge up to a multiple of 16 to get whole macroblocks: a picture at
    // x 4 with width 100 ends at 104, which gives 112.
    info.frame_width        = (clip.iPictureX + clip.iWidth + 15) & ~15u;
    info.frame_height       = (clip.iPictureY + clip.iHeight + 15) & ~15u;
    info.pic_width          = clip.iWidth;
    info.pic_height         = clip.iHeight;
    info.pic_x              = clip.iPictureX;
    info.pic_y              = clip.iPictureY;
    info.fps_numerator      = clip.iFpsNumerator;
    info.fps_denominator    = clip.iFpsDenominator;
    info.aspect_numerator   = 1;
    info.aspect_denominator = 1;
    info.colorspace         = TH_CS_UNSPECIFIED;
    info.pixel_fmt          = TH_PF_420;
    info.quality            = 63;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);

    th_comment comment;
    th_comment_init(&comment);
    for (const std::string& text : clip.comments) {
        th_comment_add(&comment, const_cast<char*>(text.c_str()));
    }

    tWrittenClip written;
    ogg_stream_state foreign;
    // The foreign stream's beginning page goes ahead of every Theora page.
    if (clip.bForeignStream) {
        ogg_stream_init(&foreign, clip.iSerial + 1);
        ForeignPacket(foreign, "FOREIGN stream header", 0, true, false);
        FlushPages(written.bytes, foreign);
    }

    ogg_stream_state stream;
    ogg_stream_init(&stream, clip.iSerial);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        if (first) {
            FlushPages(written.bytes, stream);   // the first header alone on the stream's first page
            first = false;
        }
    }
    // Flushes the remaining headers so that frame 0 starts on a fresh page and iHeaderEnd is a
    // page boundary.
    FlushPages(written.bytes, stream);
    written.iHeaderEnd = written.bytes.size();

    tTheoraPlanes planes;
    planes.iFrameWidth  = static_cast<int>(info.frame_width);
    planes.iFrameHeight = static_cast<int>(info.frame_height);
    // 4:2:0 chroma is half width and half height, a quarter of the luma size, which matches the
    // strides in buffer[1] and buffer[2].
    planes.y.resize(info.frame_width * info.frame_height);
    planes.cb.resize(info.frame_width * info.frame_height / 4);
    planes.cr.resize(planes.cb.size());
    for (int index = 0; index < clip.iFrames; ++index) {
        if (clip.paint) {
            clip.paint(index, planes);
        } else {
            const tTheoraColour colour = FrameColour(index);
            planes.Fill(colour.y, colour.cb, colour.cr);
        }
        th_ycbcr_buffer buffer;
        buffer[0] = {planes.iFrameWidth, planes.iFrameHeight, planes.iFrameWidth, planes.y.data()};
        buffer[1] = {planes.iFrameWidth / 2, planes.iFrameHeight / 2, planes.iFrameWidth / 2, planes.cb.data()};
        buffer[2] = {planes.iFrameWidth / 2, planes.iFrameHeight / 2, planes.iFrameWidth / 2, planes.cr.data()};
        th_encode_ycbcr_in(encoder, buffer);
        // The last frame passes a nonzero last flag, so the encoder ends the stream with it.
        while (th_encode_packetout(encoder, index + 1 == clip.iFrames, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
        }
        FlushPages(written.bytes, stream);
        // The foreign stream's second and final packet follows frame 0's pages.
        if (clip.bForeignStream && index == 0) {
            ForeignPacket(foreign, "FOREIGN data", 1, false, true);
            FlushPages(written.bytes, foreign);
        }
        // Each entry is the byte count after that frame's pages, including any foreign page
        // written with it.
        written.frameEnds.push_back(written.bytes.size());
    }

    if (clip.bForeignStream) {
        ogg_stream_clear(&foreign);
    }
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return written;
}

uint32_t ExpectedPixel(uint8_t y, uint8_t cb, uint8_t cr)
{
    // Clamps to studio range; luma is offset by 16 and chroma is centred on 128. For example, y
    // 235 gives 219 × 74.496, rounded to 16315, and with cb and cr at 128 every channel becomes
    // 16315 >> 6 = 254.
    const auto studio = [](uint8_t v) { return std::clamp<int>(v, 16, 235); };
    const int  l = Round((studio(y) - 16) * 74.496);
    const int  b = studio(cb) - 128;
    const int  r = studio(cr) - 128;
    // The sums carry six fractional bits, which the shift drops before the value is clamped to a
    // byte.
    const auto channel = [](int sum) { return static_cast<uint32_t>(std::clamp(sum >> 6, 0, 255)); };
    const uint32_t blue  = channel(l + Round(b * 129.152));
    const uint32_t green = channel(l + Round(-(b * 25.024)) + Round(-(r * 52.032)));
    const uint32_t red   = channel(l + Round(r * 102.144));
    return blue | green << 8 | red << 16 | 0xff000000u;
}
