#include "engine/model/Bounds.h"

#include <algorithm>

void MergeBox(CBox& running, const CBox& box)
{
    if (!IsBoxValid(running)) {
        running = box;
        return;
    }
    if (!IsBoxValid(box)) {
        return;
    }
    running.vMin = CVector3(std::min(running.vMin.x, box.vMin.x), std::min(running.vMin.y, box.vMin.y),
                            std::min(running.vMin.z, box.vMin.z));
    running.vMax = CVector3(std::max(running.vMax.x, box.vMax.x), std::max(running.vMax.y, box.vMax.y),
                            std::max(running.vMax.z, box.vMax.z));
}

void MergeSphere(tSphere& running, const tSphere& sphere)
{
    if (running.fRadius < FLT_MIN) {
        running = sphere;
        return;
    }
    if (sphere.fRadius < FLT_MIN) {
        return;
    }
    const CVector3 d = sphere.p3Centre - running.p3Centre;
    const float    l = Vec3Length(d);
    // Coinciding centres always meet one of these two tests, so l is never
    // 0 below.
    if (sphere.fRadius + l <= running.fRadius) {
        return;
    }
    if (running.fRadius + l <= sphere.fRadius) {
        running = sphere;
        return;
    }
    const CVector3 unit  = d / l;
    const CVector3 near  = running.p3Centre - unit * running.fRadius;
    const CVector3 far   = running.p3Centre + unit * (l + sphere.fRadius);
    running.fRadius      = (running.fRadius + sphere.fRadius + l) / 2.0f;
    running.p3Centre     = (near + far) * 0.5f;
    running.fRadiusSq    = running.fRadius * running.fRadius;
}

CVector3 TransformPointAffine(const CVector3& p, const CMatrix& m)
{
    return CVector3(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                    p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                    p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

CBox TransformBox(const CBox& box, const CMatrix& matrix)
{
    CBox out;
    for (int corner = 0; corner < 8; ++corner) {
        const CVector3 p((corner & 1) ? box.vMax.x : box.vMin.x, (corner & 2) ? box.vMax.y : box.vMin.y,
                         (corner & 4) ? box.vMax.z : box.vMin.z);
        const CVector3 t = TransformPointAffine(p, matrix);
        if (corner == 0) {
            out.vMin = out.vMax = t;
            continue;
        }
        out.vMin = CVector3(std::min(out.vMin.x, t.x), std::min(out.vMin.y, t.y), std::min(out.vMin.z, t.z));
        out.vMax = CVector3(std::max(out.vMax.x, t.x), std::max(out.vMax.y, t.y), std::max(out.vMax.z, t.z));
    }
    return out;
}

CMatrix AffineMultiply(const CMatrix& a, const CMatrix& b)
{
    CMatrix out;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                sum += a.m[row][k] * b.m[k][col];
            }
            // The fourth column of a is (0, 0, 0, 1): only row 4 adds b's
            // translation.
            out.m[row][col] = sum + (row == 3 ? b.m[3][col] : 0.0f);
        }
        out.m[row][3] = row == 3 ? 1.0f : 0.0f;
    }
    return out;
}
