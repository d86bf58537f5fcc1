#include "engine/entity/EntityMath.h"

#include <cfloat>
#include <cmath>

float Determinant3x3(const CMatrix& m)
{
    return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
           m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
           m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
}

bool AffineInverse(const CMatrix& m, CMatrix& out)
{
    const float det = Determinant3x3(m);
    if (det == 0.0f || !std::isfinite(det)) {
        return false;
    }
    const float inv = 1.0f / det;
    CMatrix r;
    r.m[0][0] = (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) * inv;
    r.m[0][1] = (m.m[0][2] * m.m[2][1] - m.m[0][1] * m.m[2][2]) * inv;
    r.m[0][2] = (m.m[0][1] * m.m[1][2] - m.m[0][2] * m.m[1][1]) * inv;
    r.m[1][0] = (m.m[1][2] * m.m[2][0] - m.m[1][0] * m.m[2][2]) * inv;
    r.m[1][1] = (m.m[0][0] * m.m[2][2] - m.m[0][2] * m.m[2][0]) * inv;
    r.m[1][2] = (m.m[0][2] * m.m[1][0] - m.m[0][0] * m.m[1][2]) * inv;
    r.m[2][0] = (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]) * inv;
    r.m[2][1] = (m.m[0][1] * m.m[2][0] - m.m[0][0] * m.m[2][1]) * inv;
    r.m[2][2] = (m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0]) * inv;
    for (int j = 0; j < 3; ++j) {
        r.m[3][j] = -(m.m[3][0] * r.m[0][j] + m.m[3][1] * r.m[1][j] + m.m[3][2] * r.m[2][j]);
    }
    r.m[3][3] = 1.0f;
    if (!IsFinite(r)) {
        return false;
    }
    out = r;
    return true;
}

CBox MakeEmptyBox()
{
    CBox box;
    box.vMax = CVector3(-FLT_EPSILON, -FLT_EPSILON, -FLT_EPSILON);
    return box;
}

bool IsBoxEmpty(const CBox& box)
{
    // Written so that a NaN corner also counts as empty.
    return !(box.vMin.x <= box.vMax.x && box.vMin.y <= box.vMax.y && box.vMin.z <= box.vMax.z);
}

CBox UnionBoxes(const CBox& a, const CBox& b)
{
    if (IsBoxEmpty(b)) {
        return a;
    }
    if (IsBoxEmpty(a)) {
        return b;
    }
    CBox r;
    r.vMin = {std::fmin(a.vMin.x, b.vMin.x), std::fmin(a.vMin.y, b.vMin.y), std::fmin(a.vMin.z, b.vMin.z)};
    r.vMax = {std::fmax(a.vMax.x, b.vMax.x), std::fmax(a.vMax.y, b.vMax.y), std::fmax(a.vMax.z, b.vMax.z)};
    return r;
}

bool DiffersFromIdentity(const CMatrix& m)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (std::fabs(m.m[i][j] - IdentityMatrix.m[i][j]) > FLT_EPSILON) {
                return true;
            }
        }
    }
    return false;
}
