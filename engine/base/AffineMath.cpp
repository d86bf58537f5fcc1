/*
 * Composes two affine matrices so that a applies first, reading only their 3x3 blocks and fourth
 * rows, never their fourth columns.
 */
#include "engine/base/AffineMath.h"

CMatrix AffineMultiply(const CMatrix& a, const CMatrix& b)
{
    CMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    r.m[3][0] += b.m[3][0];
    r.m[3][1] += b.m[3][1];
    r.m[3][2] += b.m[3][2];
    r.m[3][3] = 1.0f;
    return r;
}
