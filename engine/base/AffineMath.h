#pragma once
#include "engine/base/MathTypes.h"

// The affine algebra of frame and entity matrices: the fourth columns of the
// operands are taken as (0, 0, 0, 1) and the result's is (0, 0, 0, 1).

// A (x) B: 3x3 of A times 3x3 of B; translation tA * B3 + tB.
CMatrix AffineMultiply(const CMatrix& a, const CMatrix& b);

// A point under the matrix without the divide by w.
inline CVector3 TransformPointAffine(const CVector3& p, const CMatrix& m)
{
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}
