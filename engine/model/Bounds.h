#pragma once
#include <cfloat>

#include "engine/base/AffineMath.h"
#include "engine/base/MathTypes.h"
#include "engine/xml/enXml.h"

// Bounding volumes of X files and meshes. A box is valid when its minimum is
// at most its maximum on every axis; the empty box (minimum 0, maximum
// -kFloatEpsilon) is not.

struct tSphere
{
    CVector3 p3Centre;
    float    fRadius = 0.0f;
    float    fRadiusSq = 0.0f;
};

inline CBox EmptyBox()
{
    CBox box;
    box.vMax = CVector3(-kFloatEpsilon, -kFloatEpsilon, -kFloatEpsilon);
    return box;
}

inline bool IsBoxValid(const CBox& box)
{
    return box.vMin.x <= box.vMax.x && box.vMin.y <= box.vMax.y && box.vMin.z <= box.vMax.z;
}

// A valid running box grows by a valid box and ignores an invalid one; an
// invalid running box becomes the other box, whatever it is.
void MergeBox(CBox& running, const CBox& box);

// The smallest sphere around both that this merge rule gives (see the .cpp);
// a sphere whose radius is below FLT_MIN counts as none.
void MergeSphere(tSphere& running, const tSphere& sphere);

// The eight corners of the box as points under the matrix (no divide by w),
// then their minimum and maximum.
CBox TransformBox(const CBox& box, const CMatrix& matrix);


