#pragma once
#include "engine/base/MathTypes.h"

// x, y, z, then the scalar part w.
struct tQuaternion
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// A 3x3 rotation, row by row, for row vectors (v' = v * m).
struct CMatrix3
{
    float m[3][3] = {};
};

// Unit rotation about (x, y, z) by `degrees`, w never negative. A zero axis
// with an angle that is not a whole turn gives the identity rather than NaN.
tQuaternion* QuaternionFromAxisAngle(tQuaternion* result, float x, float y, float z, float degrees);
// The rotation turning direction a into direction b. Opposite directions turn
// 180 degrees about an axis perpendicular to a; a zero vector gives identity.
tQuaternion* QuaternionFromTwoVectors(tQuaternion* result, const CVector3& a, const CVector3& b);
// A quaternion of length 0 gives the identity.
void QuaternionToMatrix(const tQuaternion& q, CMatrix3& m);
