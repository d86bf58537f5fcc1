/*
 * Checks the quaternion helpers against tables: axis-angle building, the rotation between two
 * vectors, and conversion to a 3x3 matrix. It also covers degenerate input such as zero axes, zero
 * vectors and unnormalized quaternions, and opposite vectors, which must give a finite half turn.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/Quaternion.h"

namespace {

// Compares all four components with a tolerance of 1e-6.
void ExpectQuaternion(const tQuaternion& q, float x, float y, float z, float w)
{
    EXPECT_NEAR(q.x, x, 1e-6f);
    EXPECT_NEAR(q.y, y, 1e-6f);
    EXPECT_NEAR(q.z, z, 1e-6f);
    EXPECT_NEAR(q.w, w, 1e-6f);
}

bool AllFinite(const tQuaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace

TEST(QuaternionFromAxisAngle, TableOfCases)
{
    // h is sin 45° = cos 45°, the half-angle terms of a 90° turn.
    const float h = 0.7071068f;
    // The axis length of 5 is normalized away. 270° gives (0,0,h,-h) directly, and 360° gives
    // (0,0,0,-1). Both are expected in their negated form, which is the same rotation with a
    // non-negative w.
    const struct { float x, y, z, degrees; tQuaternion expected; } cases[] = {
        {0, 0, 5, 90,   {0, 0, h, h}},
        {0, 0, 5, -90,  {0, 0, -h, h}},
        {0, 0, 5, 0,    {0, 0, 0, 1}},
        {0, 0, 5, 360,  {0, 0, 0, 1}},
        {0, 0, 5, 270,  {0, 0, -h, h}},
        {0, 0, 0, 90,   {0, 0, 0, 1}},   // zero axis: identity, not NaN
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        tQuaternion q;
        // The function returns the pointer it was given, so calls can be chained.
        EXPECT_EQ(QuaternionFromAxisAngle(&q, c.x, c.y, c.z, c.degrees), &q);
        ExpectQuaternion(q, c.expected.x, c.expected.y, c.expected.z, c.expected.w);
    }
}

TEST(QuaternionFromTwoVectors, TableOfCases)
{
    const float h = 0.7071068f;
    // Vector lengths do not matter: (0,2,0) and (0,1,0) count as equal and give the identity, and
    // a zero vector also gives the identity.
    const struct { const char* name; CVector3 a, b; tQuaternion expected; } cases[] = {
        {"x to y",       {1, 0, 0}, {0, 1, 0}, {0, 0, h, h}},
        {"equal",        {0, 2, 0}, {0, 1, 0}, {0, 0, 0, 1}},
        {"zero vector",  {0, 0, 0}, {0, 1, 0}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tQuaternion q;
        QuaternionFromTwoVectors(&q, c.a, c.b);
        ExpectQuaternion(q, c.expected.x, c.expected.y, c.expected.z, c.expected.w);
    }
}

TEST(QuaternionFromTwoVectors, OppositeDirectionsTurnHalfWayRound)
{
    const CVector3 directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -3}, {1, 1, 1}};
    for (const CVector3& a : directions) {
        tQuaternion q;
        // Antiparallel vectors leave the rotation axis undefined. The result must still be finite,
        // with w = 0 for a 180° turn.
        QuaternionFromTwoVectors(&q, a, -a);
        ASSERT_TRUE(AllFinite(q));
        EXPECT_NEAR(q.w, 0.0f, 1e-6f);
        CMatrix3 m;
        QuaternionToMatrix(q, m);
        const CVector3 n = Vec3Normalize(a);
        // The normalized vector times m, as a row vector, must come out reversed.
        const CVector3 turned(n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0],
                              n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
                              n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]);
        EXPECT_NEAR(turned.x, -n.x, 1e-5f);
        EXPECT_NEAR(turned.y, -n.y, 1e-5f);
        EXPECT_NEAR(turned.z, -n.z, 1e-5f);
    }
}

TEST(QuaternionToMatrix, TableOfCases)
{
    const float h = 0.7071068f;
    // The conversion normalizes, so (0,0,0,2) gives the identity and the zero quaternion falls
    // back to it. A 90° turn about z sends the x row to +y.
    const struct { tQuaternion q; float rows[3][3]; } cases[] = {
        {{0, 0, 0, 1}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{0, 0, 0, 2}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{0, 0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{0, 0, h, h}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q.w);
        CMatrix3 m;
        QuaternionToMatrix(c.q, m);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(m.m[i][j], c.rows[i][j], 1e-6f) << i << "," << j;
            }
        }
    }
}
