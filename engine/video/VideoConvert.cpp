#include "engine/video/VideoConvert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// x + 0.5 truncated toward zero, as the tables have always been rounded
// (negative values round towards zero, not to the nearest).
int16_t TableWord(double x)
{
    return static_cast<int16_t>(x + 0.5);
}

tYCbCrTables BuildTables()
{
    tYCbCrTables tables{};
    for (int v = 0; v < 256; ++v) {
        const int    k = std::clamp(v, 16, 235);
        const double d = k - 128;
        const int16_t luma = TableWord((k - 16) * 74.496);
        for (int16_t& word : tables.luma[v]) {
            word = luma;
        }
        tables.cb[v][0] = TableWord(d * 129.152);
        tables.cb[v][1] = TableWord(-(d * 25.024));
        tables.cb[v][2] = 0;
        tables.cb[v][3] = 0;
        tables.cr[v][0] = 0;
        tables.cr[v][1] = TableWord(-(d * 52.032));
        tables.cr[v][2] = TableWord(d * 102.144);
        tables.cr[v][3] = 0;
    }
    return tables;
}

inline uint32_t Saturate(int sum)
{
    const int value = sum >> 6;   // arithmetic: negative sums go below 0 and saturate there
    return static_cast<uint32_t>(std::min(std::max(value, 0), 255));
}

// The chroma share of one pixel: Cb and Cr entries summed word by word.
struct tChroma
{
    int blue, green, red;
};

inline tChroma ChromaSum(const tYCbCrTables& t, uint8_t cb, uint8_t cr)
{
    const int16_t* b = t.cb[cb];
    const int16_t* r = t.cr[cr];
    return {b[0] + r[0], b[1] + r[1], b[2] + r[2]};
}

// The luma table's four words are equal, so one of them serves.
inline void StorePixel(uint8_t* out, int luma, const tChroma& c)
{
    const uint32_t pixel =
        Saturate(luma + c.blue) | Saturate(luma + c.green) << 8 | Saturate(luma + c.red) << 16 | 0xff000000u;
    std::memcpy(out, &pixel, 4);   // bytes blue, green, red, alpha on this little-endian target
}

// One row of full-width chroma.
void ConvertRowFull(const tYCbCrTables& t, const uint8_t* yRow, const uint8_t* cbRow, const uint8_t* crRow, int x,
                    int width, uint8_t* out)
{
    for (int i = 0; i < width; ++i) {
        StorePixel(out + 4 * i, t.luma[yRow[x + i]][0], ChromaSum(t, cbRow[x + i], crRow[x + i]));
    }
}

// One row of half-width chroma: each chroma pair serves two pixels; an odd
// first or last column takes its own pair alone.
void ConvertRowHalf(const tYCbCrTables& t, const uint8_t* yRow, const uint8_t* cbRow, const uint8_t* crRow, int x,
                    int width, uint8_t* out)
{
    int i = 0;
    if ((x & 1) != 0 && width > 0) {
        StorePixel(out, t.luma[yRow[x]][0], ChromaSum(t, cbRow[x >> 1], crRow[x >> 1]));
        i = 1;
    }
    for (; i + 1 < width; i += 2) {
        const int     column = x + i;
        const tChroma c = ChromaSum(t, cbRow[column >> 1], crRow[column >> 1]);
        StorePixel(out + 4 * i, t.luma[yRow[column]][0], c);
        StorePixel(out + 4 * i + 4, t.luma[yRow[column + 1]][0], c);
    }
    if (i < width) {
        const int column = x + i;
        StorePixel(out + 4 * i, t.luma[yRow[column]][0], ChromaSum(t, cbRow[column >> 1], crRow[column >> 1]));
    }
}

}  // namespace

const tYCbCrTables& YCbCrTables()
{
    static const tYCbCrTables s_tables = BuildTables();
    return s_tables;
}

void ConvertYCbCrToBgra(const tYCbCrPlanes& planes, int x, int y, int width, int height, uint8_t* destination,
                        int pitch)
{
    const tYCbCrTables& tables = YCbCrTables();
    const bool halfWidth  = planes.iCWidth < planes.iYWidth;
    const int  rowShift   = planes.iCHeight < planes.iYHeight ? 1 : 0;
    for (int row = 0; row < height; ++row) {
        const int      lumaRow   = y + row;
        const int      chromaRow = lumaRow >> rowShift;
        const uint8_t* yRow  = planes.pY + static_cast<ptrdiff_t>(lumaRow) * planes.iYStride;
        const uint8_t* cbRow = planes.pCb + static_cast<ptrdiff_t>(chromaRow) * planes.iCStride;
        const uint8_t* crRow = planes.pCr + static_cast<ptrdiff_t>(chromaRow) * planes.iCStride;
        uint8_t*       out   = destination + static_cast<ptrdiff_t>(row) * pitch;
        if (halfWidth) {
            ConvertRowHalf(tables, yRow, cbRow, crRow, x, width, out);
        } else {
            ConvertRowFull(tables, yRow, cbRow, crRow, x, width, out);
        }
    }
}
