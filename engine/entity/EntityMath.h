#pragma once
#include <cstdint>
#include <cstring>

#include "engine/base/AffineMath.h"
#include "engine/base/MathTypes.h"
#include "engine/model/Bounds.h"   // AffineMultiply, TransformPointAffine
#include "engine/xml/enXml.h"   // CBox

// The affine algebra of the entity tree: the fourth columns of the operands
// are ignored and the result's is (0, 0, 0, 1).


// The affine inverse through the 3x3 block's cofactors. False, and `out`
// untouched, when that block's determinant is 0 or any result element is
// not finite: a singular matrix has no inverse worth spreading.
bool AffineInverse(const CMatrix& m, CMatrix& out);
float Determinant3x3(const CMatrix& m);

inline CVector3 GetTranslation(const CMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
inline CVector3 GetRow(const CMatrix& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

// An empty box: minimum above maximum on some axis. The default box of a new
// entity is minimum (0, 0, 0), maximum (-2^-23, -2^-23, -2^-23).
CBox MakeEmptyBox();
bool IsBoxEmpty(const CBox& box);
// Inline and branch-free (per-tick paths): a float is not finite exactly
// when its exponent bits are all set. Written as an or of comparisons so it
// compiles to a few vector compares rather than a chain of maxima.
inline bool AllFinite(const float* values, int count)
{
    uint32_t notFinite = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof(bits));
        notFinite |= (bits & 0x7F800000u) == 0x7F800000u ? 1u : 0u;
    }
    return notFinite == 0;
}
inline bool IsFinite(const CBox& box) { return AllFinite(&box.vMin.x, 3) && AllFinite(&box.vMax.x, 3); }
inline bool IsFiniteFast(const CMatrix& m) { return AllFinite(&m.m[0][0], 16); }
// The smallest box holding both; an empty operand is ignored.
CBox UnionBoxes(const CBox& a, const CBox& b);

// True when some element differs from the identity's by more than kFloatEpsilon.
bool DiffersFromIdentity(const CMatrix& m);

// The placement transform of descriptions: scale s, then rotations about x,
// y and z by r (degrees), then translation p (a point maps to
// v * S * Rx * Ry * Rz + p).
CMatrix MakeEntityTransform(const CVector3& p, const CVector3& rDegrees, const CVector3& s);

// Flattens a placement onto the ground plane: the 3x3 block becomes a turn
// about z built from the second row's x and y (their length stays as a
// scale); the translation stays.
void FlattenToTurnAboutZ(CMatrix& m);
