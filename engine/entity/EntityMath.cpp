/*
 * Matrix and box helpers for entity transforms, where points are row vectors and row 3 holds the
 * translation. The file covers the determinant and affine inverse, an empty-box convention with
 * union, an identity test, building a transform from position, Euler degrees and scale, and
 * flattening to a turn about Z.
 */
#include "engine/entity/EntityMath.h"

#include <cmath>

float Determinant3x3(const CMatrix& m)
{
    // Cofactor expansion along row 0 of the upper-left 3x3; the translation row plays no part. A
    // uniform scale of 2 gives 8.
    return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
           m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
           m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
}

bool AffineInverse(const CMatrix& m, CMatrix& out)
{
    const float det = Determinant3x3(m);
    // A zero or non-finite determinant means there is no inverse, and `out` is left untouched.
    if (det == 0.0f || !std::isfinite(det)) {
        return false;
    }
    const float inv = 1.0f / det;
    CMatrix r;
    // The transposed cofactors times 1/det give the inverse of the 3x3 part.
    r.m[0][0] = (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) * inv;
    r.m[0][1] = (m.m[0][2] * m.m[2][1] - m.m[0][1] * m.m[2][2]) * inv;
    r.m[0][2] = (m.m[0][1] * m.m[1][2] - m.m[0][2] * m.m[1][1]) * inv;
    r.m[1][0] = (m.m[1][2] * m.m[2][0] - m.m[1][0] * m.m[2][2]) * inv;
    r.m[1][1] = (m.m[0][0] * m.m[2][2] - m.m[0][2] * m.m[2][0]) * inv;
    r.m[1][2] = (m.m[0][2] * m.m[1][0] - m.m[0][0] * m.m[1][2]) * inv;
    r.m[2][0] = (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]) * inv;
    r.m[2][1] = (m.m[0][1] * m.m[2][0] - m.m[0][0] * m.m[2][1]) * inv;
    r.m[2][2] = (m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0]) * inv;
    // The inverse translation is -t times the inverted 3x3. With an identity 3x3 and t = (5,0,0),
    // it gives (-5,0,0).
    for (int j = 0; j < 3; ++j) {
        r.m[3][j] = -(m.m[3][0] * r.m[0][j] + m.m[3][1] * r.m[1][j] + m.m[3][2] * r.m[2][j]);
    }
    r.m[3][3] = 1.0f;
    // The result is checked again, because a tiny nonzero det can still make entries overflow. On
    // failure, `out` stays untouched.
    if (!IsFinite(r)) {
        return false;
    }
    out = r;
    return true;
}

CBox MakeEmptyBox()
{
    CBox box;
    // Only vMax is moved. IsBoxEmpty reports the box empty whenever the default vMin exceeds
    // -kFloatEpsilon on some axis.
    box.vMax = CVector3(-kFloatEpsilon, -kFloatEpsilon, -kFloatEpsilon);
    return box;
}

bool IsBoxEmpty(const CBox& box)
{
    // Written so that a NaN corner also counts as empty.
    return !(box.vMin.x <= box.vMax.x && box.vMin.y <= box.vMax.y && box.vMin.z <= box.vMax.z);
}

CBox UnionBoxes(const CBox& a, const CBox& b)
{
    // Empty operands are dropped so the empty marker never widens the union. If both are empty,
    // `a` is returned.
    if (IsBoxEmpty(b)) {
        return a;
    }
    if (IsBoxEmpty(a)) {
        return b;
    }
    CBox r;
    // For example, x ranges [0,1] and [2,3] give [0,3].
    r.vMin = {std::fmin(a.vMin.x, b.vMin.x), std::fmin(a.vMin.y, b.vMin.y), std::fmin(a.vMin.z, b.vMin.z)};
    r.vMax = {std::fmax(a.vMax.x, b.vMax.x), std::fmax(a.vMax.y, b.vMax.y), std::fmax(a.vMax.z, b.vMax.z)};
    return r;
}

bool DiffersFromIdentity(const CMatrix& m)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Any entry off by more than kFloatEpsilon ends the scan at once.
            if (std::fabs(m.m[i][j] - IdentityMatrix.m[i][j]) > kFloatEpsilon) {
                return true;
            }
        }
    }
    return false;
}

CMatrix MakeEntityTransform(const CVector3& p, const CVector3& rDegrees, const CVector3& s)
{
    // Degrees to radians as the data were authored: a single-precision
    // 1/180, then pi in double precision.
    const float toHalfTurns = 1.0f / 180.0f;
    // For example, 90 degrees becomes 0.5f times pi = pi/2, which gives cos 0 and sin 1.
    const double rx = static_cast<double>(rDegrees.x * toHalfTurns) * M_PI;
    const double ry = static_cast<double>(rDegrees.y * toHalfTurns) * M_PI;
    const double rz = static_cast<double>(rDegrees.z * toHalfTurns) * M_PI;
    const float cx = static_cast<float>(std::cos(rx)), sx = static_cast<float>(std::sin(rx));
    const float cy = static_cast<float>(std::cos(ry)), sy = static_cast<float>(std::sin(ry));
    const float cz = static_cast<float>(std::cos(rz)), sz = static_cast<float>(std::sin(rz));
    CMatrix m = IdentityMatrix;
    // Row i is scaled by the i-th component of s, so scale acts on the local axes. With no
    // rotation and s = (2,1,1), row 0 is (2,0,0).
    m.m[0][0] = cy * cz * s.x;                  m.m[0][1] = cy * sz * s.x;                  m.m[0][2] = -sy * s.x;
    m.m[1][0] = (sx * sy * cz - cx * sz) * s.y; m.m[1][1] = (sx * sy * sz + cx * cz) * s.y; m.m[1][2] = sx * cy * s.y;
    m.m[2][0] = (cx * sy * cz + sx * sz) * s.z; m.m[2][1] = (cx * sy * sz - sx * cz) * s.z; m.m[2][2] = cx * cy * s.z;
    m.m[3][0] = p.x; m.m[3][1] = p.y; m.m[3][2] = p.z;
    return m;
}

void FlattenToTurnAboutZ(CMatrix& m)
{
    // Row 0 is rebuilt from row 1 as (m22, -m21), so row 1 = (-0.5, 0.866) gives row 0 = (0.866,
    // 0.5). Any scale in row 1 carries into both rows. The Z axis becomes unit, and row 3 is kept.
    const float m21 = m.m[1][0], m22 = m.m[1][1];
    m.m[0][0] = m22;  m.m[0][1] = -m21; m.m[0][2] = 0.0f;
    m.m[1][0] = m21;  m.m[1][1] = m22;  m.m[1][2] = 0.0f;
    m.m[2][0] = 0.0f; m.m[2][1] = 0.0f; m.m[2][2] = 1.0f;
}
