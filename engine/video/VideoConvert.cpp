#include "engine/video/VideoConvert.h"

#include <algorithm>
#include <cstddef>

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

inline uint8_t Saturate(int sum)
{
    const int value = sum >> 6;   // arithmetic: negative sums go below 0 and saturate there
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// One row, with the chroma index of luma column c being c >> shift.
template <int kShift>
void ConvertRow(const tYCbCrTables& t, const uint8_t* yRow, const uint8_t* cbRow, const uint8_t* crRow, int x,
                int width, uint8_t* out)
{
    for (int i = 0; i < width; ++i) {
        const int      column = x + i;
        const int16_t* l = t.luma[yRow[column]];
        const int16_t* b = t.cb[cbRow[column >> kShift]];
        const int16_t* r = t.cr[crRow[column >> kShift]];
        out[0] = Saturate(l[0] + b[0] + r[0]);
        out[1] = Saturate(l[1] + b[1] + r[1]);
        out[2] = Saturate(l[2] + b[2] + r[2]);
        out[3] = 255;
        out += 4;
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
            ConvertRow<1>(tables, yRow, cbRow, crRow, x, width, out);
        } else {
            ConvertRow<0>(tables, yRow, cbRow, crRow, x, width, out);
        }
    }
}
