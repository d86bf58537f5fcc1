/*
 * Builds unit rotation quaternions from an axis and angle or from two directions, and expands one
 * into a row-vector 3x3 matrix. QuaternionFromTwoVectors finds an axis and angle and hands them to
 * QuaternionFromAxisAngle.
 */
#include "engine/base/Quaternion.h"

#include <cmath>

tQuaternion* QuaternionFromAxisAngle(tQuaternion* result, float x, float y, float z, float degrees)
{
    double ax = x, ay = y, az = z, angle = degrees;
    // A negative angle about an axis is the same turn as the positive angle about the reversed
    // axis.
    if (angle < 0.0) {
        ax = -ax; ay = -ay; az = -az; angle = -angle;
    }
    // 0.0027777778 is 1/360 in single precision: half the angle in radians.
    double w = std::cos(angle * double(0.0027777778f) * 3.14159265358979323846);
    // q and -q give the same rotation, so negating both the axis and w keeps w non-negative.
    if (w < 0.0) {
        ax = -ax; ay = -ay; az = -az; w = -w;
    }
    const float  wStored = static_cast<float>(w);
    const double axisSq  = ax * ax + ay * ay + az * az;
    if (double(wStored) >= 0.9999999999999998 || axisSq == 0.0) {
        *result = tQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
        return result;
    }
    // sqrt(1 - w*w) is the sine of the half angle, divided by the axis length to normalize: axis
    // (0, 0, 2) at 90 degrees gives z = w = 0.7071.
    const double s = std::sqrt((1.0 - double(wStored) * double(wStored)) / axisSq);
    *result = tQuaternion{static_cast<float>(s * ax), static_cast<float>(s * ay),
                          static_cast<float>(s * az), wStored};
    return result;
}

tQuaternion* QuaternionFromTwoVectors(tQuaternion* result, const CVector3& a, const CVector3& b)
{
    CVector3 k = Vec3Cross(a, b);
    const CVector3 nb = Vec3LengthSq(b) != 0.0f ? Vec3Normalize(b) : b;
    const CVector3 na = Vec3LengthSq(a) != 0.0f ? Vec3Normalize(a) : a;
    float d = Vec3Dot(na, nb);
    // Rounding can push the dot past 1 or -1, where acos would return NaN.
    if (d < -1.0f) d = -1.0f;
    if (d > 1.0f)  d = 1.0f;
    double degrees = std::acos(double(d)) * 57.29577951308232;

    if (Vec3LengthSq(k) == 0.0f && d < 0.0f) {
        // Opposite directions: any axis perpendicular to a turns a into b,
        // by exactly half a turn (d may miss -1 by a rounding step).
        const CVector3 other = std::fabs(na.x) < 0.9f ? CVector3(1, 0, 0) : CVector3(0, 1, 0);
        // The helper axis is picked far from na so the cross product stays large. For a = (1, 0,
        // 0), the helper is (0, 1, 0) and the axis is (0, 0, 1).
        k       = Vec3Cross(na, other);
        degrees = 180.0;
    }
    return QuaternionFromAxisAngle(result, k.x, k.y, k.z, static_cast<float>(degrees));
}

void QuaternionToMatrix(const tQuaternion& q, CMatrix3& m)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Dividing by the squared length still gives a pure rotation for a non-unit quaternion; a
    // length of 0 zeroes every product, which leaves the identity.
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    m.m[0][0] = 1.0f - (yy + zz); m.m[0][1] = xy + wz;          m.m[0][2] = xz - wy;
    m.m[1][0] = xy - wz;          m.m[1][1] = 1.0f - (xx + zz); m.m[1][2] = yz + wx;
    m.m[2][0] = xz + wy;          m.m[2][1] = yz - wx;          m.m[2][2] = 1.0f - (xx + yy);
}
