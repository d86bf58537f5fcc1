/*
 * Implements vectors and 4x4 matrices for row vectors. The builders put translation in the fourth
 * row, and transforms multiply a row vector by the matrix. Inversion and determinant share one
 * double-precision cofactor routine, and the projections map view depth to 0 at the near plane and
 * 1 at the far one.
 */
#include "engine/base/MathTypes.h"

// Arguments fill the matrix row by row, so m23 lands in m[1][2].
CMatrix::CMatrix(float m11, float m12, float m13, float m14,
                 float m21, float m22, float m23, float m24,
                 float m31, float m32, float m33, float m34,
                 float m41, float m42, float m43, float m44)
    : m{{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}}
{
}

CMatrix CMatrix::operator*(const CMatrix& o) const
{
    CMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
        }
    }
    return r;
}

bool CMatrix::operator==(const CMatrix& o) const
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Comparison is exact: a matrix holding NaN never equals itself, while -0 and +0
            // compare equal.
            if (m[i][j] != o.m[i][j]) {
                return false;
            }
        }
    }
    return true;
}

const CMatrix IdentityMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
const CMatrix ZeroMatrix;

CVector3 Vec3Normalize(const CVector3& v)
{
    const float length = Vec3Length(v);
    // A NaN length also fails this test, so a vector with NaN components normalizes to zero.
    return length > 0.0f ? v / length : CVector3();
}

CVector3 Vec3TransformCoord(const CVector3& v, const CMatrix& m)
{
    // Treats v as a point with w of 1. With MatrixPerspectiveFovLH, w becomes the view depth z, so
    // x, y and z end up divided by it.
    const CVector4 r = Vec4Transform(CVector4(v.x, v.y, v.z, 1.0f), m);
    if (r.w == 0.0f) {
        return {r.x, r.y, r.z};
    }
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

CVector3 Vec3TransformNormal(const CVector3& v, const CMatrix& m)
{
    // Skips the fourth row and column, so translation and projection have no effect.
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

CVector4 Vec4Transform(const CVector4& v, const CMatrix& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

bool IsFinite(const CMatrix& m)
{
    for (const auto& row : m.m) {
        for (float value : row) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    return true;
}

CMatrix MatrixTranslation(float x, float y, float z)
{
    CMatrix r = IdentityMatrix;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

CMatrix MatrixScaling(float x, float y, float z)
{
    CMatrix r = IdentityMatrix;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

CMatrix MatrixRotationX(float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    // With row vectors, y' = y*c - z*s and z' = y*s + z*c, so 90 degrees takes (0, 1, 0) to (0, 0,
    // 1).
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

CMatrix MatrixRotationY(float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    // 90 degrees takes (1, 0, 0) to (0, 0, -1) and (0, 0, 1) to (1, 0, 0).
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

CMatrix MatrixRotationZ(float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    // 90 degrees takes (1, 0, 0) to (0, 1, 0).
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

CMatrix MatrixRotationAxis(const CVector3& axis, float radians)
{
    if (Vec3LengthSq(axis) == 0.0f) {
        return IdentityMatrix;
    }
    // Normalizing first makes the axis length irrelevant; the matrix below is Rodrigues' formula
    // transposed for row vectors.
    const CVector3 n = Vec3Normalize(axis);
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    return {t * n.x * n.x + c,       t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
            t * n.x * n.y - s * n.z, t * n.y * n.y + c,       t * n.y * n.z + s * n.x, 0,
            t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c,       0,
            0, 0, 0, 1};
}

CMatrix MatrixTranspose(const CMatrix& m)
{
    CMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = m.m[j][i];
        }
    }
    return r;
}

namespace {

// Cofactor expansion in double precision; returns the determinant.
double Adjugate(const CMatrix& src, double inv[16])
{
    double a[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = src.m[i / 4][i % 4];
    }
    // Each inv entry is a signed 3x3 minor, laid out so that inv[k] divided by the determinant is
    // element k of the inverse in the same row-major order.
    inv[0]  =  a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4]  = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8]  =  a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1]  = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5]  =  a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9]  = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] =  a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2]  =  a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6]  = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] =  a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3]  = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7]  =  a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] =  a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first row with the cofactors just computed; the double precision limits
    // cancellation between the products.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

}  // namespace

float MatrixDeterminant(const CMatrix& m)
{
    double inv[16];
    return static_cast<float>(Adjugate(m, inv));
}

bool MatrixInverse(const CMatrix& m, CMatrix& out)
{
    // A non-finite input would carry NaN or infinity through the cofactors, so it is refused up
    // front.
    if (!IsFinite(m)) {
        return false;
    }
    double inv[16];
    const double det = Adjugate(m, inv);
    // Only an exact zero counts as singular, so a nearly singular matrix is still inverted.
    if (det == 0.0 || !std::isfinite(det)) {
        return false;
    }
    CMatrix r;
    for (int i = 0; i < 16; ++i) {
        r.m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
    }
    // A tiny non-zero determinant can push inv[i] / det beyond float range, which gives infinity
    // after the cast; that case is refused too.
    if (!IsFinite(r)) {
        return false;
    }
    out = r;
    return true;
}

CMatrix MatrixLookAtLH(const CVector3& eye, const CVector3& at, const CVector3& up)
{
    // z points from eye to at, x is up crossed with z, and y completes the frame. The fourth row
    // maps eye to the origin. If eye equals at, or up is parallel to at - eye, the axes come out
    // zero.
    const CVector3 zaxis = Vec3Normalize(at - eye);
    const CVector3 xaxis = Vec3Normalize(Vec3Cross(up, zaxis));
    const CVector3 yaxis = Vec3Cross(zaxis, xaxis);
    return {xaxis.x, yaxis.x, zaxis.x, 0,
            xaxis.y, yaxis.y, zaxis.y, 0,
            xaxis.z, yaxis.z, zaxis.z, 0,
            -Vec3Dot(xaxis, eye), -Vec3Dot(yaxis, eye), -Vec3Dot(zaxis, eye), 1};
}

CMatrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    // After the divide by w = z, depth is q * (z - zNear) / z. With near 1 and far 101, q is 1.01,
    // so z = 1 gives 0 and z = 101 gives 1.
    const float q      = zFar / (zFar - zNear);
    return {xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0};
}

CMatrix MatrixOrthoLH(float width, float height, float zNear, float zFar)
{
    // Depth maps as (z - zNear) / (zFar - zNear), so near 1 and far 11 put z = 6 at 0.5.
    return {2.0f / width, 0, 0, 0, 0, 2.0f / height, 0, 0, 0, 0, 1.0f / (zFar - zNear), 0,
            0, 0, zNear / (zNear - zFar), 1};
}

CMatrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // x = left maps to -1 and x = right maps to 1; with left 0 and right 800, x = 400 lands at 0.
    return {2.0f / (right - left), 0, 0, 0,
            0, 2.0f / (top - bottom), 0, 0,
            0, 0, 1.0f / (zFar - zNear), 0,
            (left + right) / (left - right), (top + bottom) / (bottom - top), zNear / (zNear - zFar), 1};
}
