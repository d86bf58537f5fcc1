/*
 * Checks the row-vector, left-handed matrix helpers: composition order, coordinate against normal
 * transforms, rotations, inversion limits and the ranges of the view and projection matrices.
 */
#include <gtest/gtest.h>

#include "engine/base/MathTypes.h"

namespace {

void ExpectNear(const CVector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

}  // namespace

TEST(MathTypes, RowVectorsApplyTheLeftMatrixFirst)
{
    // Scale, then translate: the translation is not scaled.
    const CMatrix m = MatrixScaling(2, 2, 2) * MatrixTranslation(1, 0, 0);
    // (1,1,1) is scaled to (2,2,2), then moved by +1 in x to (3,2,2). The normal transform skips
    // translation and leaves (2,2,2).
    ExpectNear(Vec3TransformCoord(CVector3(1, 1, 1), m), 3, 2, 2);
    ExpectNear(Vec3TransformNormal(CVector3(1, 1, 1), m), 2, 2, 2);
    // Left-handed: +90 degrees about Y turns +X into -Z.
    ExpectNear(Vec3TransformCoord(CVector3(1, 0, 0), MatrixRotationY(kPi / 2)), 0, 0, -1);
    // The axis of length 3 gives the same turn as a unit axis.
    ExpectNear(Vec3TransformCoord(CVector3(1, 0, 0), MatrixRotationAxis(CVector3(0, 3, 0), kPi / 2)), 0, 0, -1);
}

TEST(MathTypes, InverseRefusesSingularAndNonFinite)
{
    const CMatrix m = MatrixRotationZ(0.3f) * MatrixTranslation(4, 5, 6);
    CMatrix inverse;
    ASSERT_TRUE(MatrixInverse(m, inverse));
    const CMatrix product = m * inverse;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(product.m[i][j], IdentityMatrix.m[i][j], 1e-5f);
        }
    }
    // A failed inversion must leave the output matrix unchanged; both the singular and the NaN
    // cases reuse this one.
    CMatrix untouched = IdentityMatrix;
    EXPECT_FALSE(MatrixInverse(MatrixScaling(0, 1, 1), untouched));
    CMatrix nan = IdentityMatrix;
    nan.m[1][1] = std::nanf("");
    EXPECT_FALSE(MatrixInverse(nan, untouched));
    EXPECT_EQ(untouched, IdentityMatrix);
    // Normalizing a zero vector gives zero rather than NaN.
    EXPECT_EQ(Vec3Normalize(CVector3()), CVector3());
}

TEST(MathTypes, ProjectionMapsDepthToZeroOne)
{
    const CMatrix view = MatrixLookAtLH(CVector3(0, 0, -10), CVector3(0, 0, 0), CVector3(0, 1, 0));
    // The eye at z=-10 looking at the origin puts the origin at view depth 10.
    ExpectNear(Vec3TransformCoord(CVector3(0, 0, 0), view), 0, 0, 10);
    const CMatrix projection = MatrixPerspectiveFovLH(kPi / 4, 4.0f / 3.0f, 1.0f, 100.0f);
    // Depth at the near plane 1 maps to 0, and depth at the far plane 100 maps to 1.
    EXPECT_NEAR(Vec3TransformCoord(CVector3(0, 0, 1), projection).z, 0.0f, 1e-6f);
    EXPECT_NEAR(Vec3TransformCoord(CVector3(0, 0, 100), projection).z, 1.0f, 1e-6f);
    // The bottom is 768 and the top is 0, so pixel (0,0) lands at the top-left corner (-1,1).
    // (1024,768) lands at (1,-1), and depth 0..1 is kept.
    const CMatrix ortho = MatrixOrthoOffCenterLH(0, 1024, 768, 0, 0, 1);
    ExpectNear(Vec3TransformCoord(CVector3(0, 0, 0), ortho), -1, 1, 0);
    ExpectNear(Vec3TransformCoord(CVector3(1024, 768, 1), ortho), 1, -1, 1);
}
