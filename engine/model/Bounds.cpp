/*
 * Merges and transforms bounding volumes. Boxes grow axis by axis. Two spheres become one sphere
 * spanning both along the line between their centres. A box under a matrix becomes the box around
 * its eight moved corners. An invalid box, or a sphere with a radius below FLT_MIN, means "nothing
 * yet", so callers start from EmptyBox or a default tSphere and fold in the others.
 */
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
    // Example: running centre (0,0,0) radius 1 and sphere centre (4,0,0) radius 1 give l = 4, near
    // = (-1,0,0) and far = (5,0,0), so the radius becomes (1+1+4)/2 = 3 and the centre (2,0,0).
    const CVector3 unit  = d / l;
    const CVector3 near  = running.p3Centre - unit * running.fRadius;
    const CVector3 far   = running.p3Centre + unit * (l + sphere.fRadius);
    running.fRadius      = (running.fRadius + sphere.fRadius + l) / 2.0f;
    running.p3Centre     = (near + far) * 0.5f;
    running.fRadiusSq    = running.fRadius * running.fRadius;
}

CBox TransformBox(const CBox& box, const CMatrix& matrix)
{
    CBox out;
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of corner choose max or min on x, y and z, so 0 to 7 visit each corner
        // once.
        const CVector3 p((corner & 1) ? box.vMax.x : box.vMin.x, (corner & 2) ? box.vMax.y : box.vMin.y,
                         (corner & 4) ? box.vMax.z : box.vMin.z);
        const CVector3 t = TransformPointAffine(p, matrix);
        // Corner 0 seeds both extremes, so the default contents of out never count.
        if (corner == 0) {
            out.vMin = out.vMax = t;
            continue;
        }
        out.vMin = CVector3(std::min(out.vMin.x, t.x), std::min(out.vMin.y, t.y), std::min(out.vMin.z, t.z));
        out.vMax = CVector3(std::max(out.vMax.x, t.x), std::max(out.vMax.y, t.y), std::max(out.vMax.z, t.z));
    }
    return out;
}

