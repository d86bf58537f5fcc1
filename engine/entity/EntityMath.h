#pragma once
#include "engine/base/MathTypes.h"
#include "engine/xml/enXml.h"   // CBox

// The affine algebra of the entity tree: the fourth columns of the operands
// are ignored and the result's is (0, 0, 0, 1).

// A (x) B: 3x3 of A times 3x3 of B; translation tA * B3 + tB.
CMatrix AffineMultiply(const CMatrix& a, const CMatrix& b);

// The affine inverse through the 3x3 block's cofactors. False, and `out`
// untouched, when that block's determinant is 0 or any result element is
// not finite: a singular matrix has no inverse worth spreading.
bool AffineInverse(const CMatrix& m, CMatrix& out);
float Determinant3x3(const CMatrix& m);

inline CVector3 GetTranslation(const CMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
inline CVector3 GetRow(const CMatrix& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }
// Point transform without the divide by w.
CVector3 TransformPointAffine(const CVector3& p, const CMatrix& m);

// An empty box: minimum above maximum on some axis. The default box of a new
// entity is minimum (0, 0, 0), maximum (-2^-23, -2^-23, -2^-23).
CBox MakeEmptyBox();
bool IsBoxEmpty(const CBox& box);
bool IsFinite(const CBox& box);
// The smallest box holding both; an empty operand is ignored.
CBox UnionBoxes(const CBox& a, const CBox& b);

// True when some element differs from the identity's by more than FLT_EPSILON.
bool DiffersFromIdentity(const CMatrix& m);
