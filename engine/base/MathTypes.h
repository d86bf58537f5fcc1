#pragma once
#include <cfloat>
#include <cmath>

// Vectors and matrices in the left-handed, row-vector convention: a point is
// transformed as v' = v * M, translations live in the fourth row, and
// A * B applies A first.

struct CVector2
{
    float x = 0.0f, y = 0.0f;
    CVector2() = default;
    CVector2(float x_, float y_) : x(x_), y(y_) {}

    CVector2 operator+(const CVector2& o) const { return {x + o.x, y + o.y}; }
    CVector2 operator-(const CVector2& o) const { return {x - o.x, y - o.y}; }
    CVector2 operator*(float s) const           { return {x * s, y * s}; }
    bool operator==(const CVector2& o) const    { return x == o.x && y == o.y; }
    bool operator!=(const CVector2& o) const    { return !(*this == o); }
};

inline float Length(const CVector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

struct CVector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CVector3() = default;
    CVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    CVector3 operator+(const CVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    CVector3 operator-(const CVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    CVector3 operator-() const                  { return {-x, -y, -z}; }
    CVector3 operator*(float s) const           { return {x * s, y * s, z * s}; }
    CVector3 operator/(float s) const           { return {x / s, y / s, z / s}; }
    CVector3& operator+=(const CVector3& o)     { x += o.x; y += o.y; z += o.z; return *this; }
    CVector3& operator-=(const CVector3& o)     { x -= o.x; y -= o.y; z -= o.z; return *this; }
    CVector3& operator*=(float s)               { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const CVector3& o) const    { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const CVector3& o) const    { return !(*this == o); }
};

struct CVector4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    CVector4() = default;
    CVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// Plane a*x + b*y + c*z + d = 0.
struct CPlane
{
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

struct CMatrix
{
    float m[4][4] = {};

    CMatrix() = default;
    CMatrix(float m11, float m12, float m13, float m14,
            float m21, float m22, float m23, float m24,
            float m31, float m32, float m33, float m34,
            float m41, float m42, float m43, float m44);

    CMatrix operator*(const CMatrix& o) const;
    bool operator==(const CMatrix& o) const;
    bool operator!=(const CMatrix& o) const { return !(*this == o); }
};

extern const CMatrix IdentityMatrix;
extern const CMatrix ZeroMatrix;

inline float    Vec3Dot(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline CVector3 Vec3Cross(const CVector3& a, const CVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3LengthSq(const CVector3& v) { return Vec3Dot(v, v); }
inline float Vec3Length(const CVector3& v)   { return std::sqrt(Vec3LengthSq(v)); }
// A zero vector stays zero (no NaN).
CVector3 Vec3Normalize(const CVector3& v);
// Point transform with the divide by w (w of 0 leaves x, y, z undivided).
CVector3 Vec3TransformCoord(const CVector3& v, const CMatrix& m);
// Direction transform: rotation and scale only.
CVector3 Vec3TransformNormal(const CVector3& v, const CMatrix& m);
CVector4 Vec4Transform(const CVector4& v, const CMatrix& m);

// True when every element is finite.
bool IsFinite(const CMatrix& m);

CMatrix MatrixTranslation(float x, float y, float z);
CMatrix MatrixScaling(float x, float y, float z);
CMatrix MatrixRotationX(float radians);
CMatrix MatrixRotationY(float radians);
CMatrix MatrixRotationZ(float radians);
// Rotation about an axis of any non-zero length; a zero axis gives identity.
CMatrix MatrixRotationAxis(const CVector3& axis, float radians);
CMatrix MatrixTranspose(const CMatrix& m);
// False (and `out` untouched) when `m` is singular or not finite.
bool    MatrixInverse(const CMatrix& m, CMatrix& out);
float   MatrixDeterminant(const CMatrix& m);

CMatrix MatrixLookAtLH(const CVector3& eye, const CVector3& at, const CVector3& up);
// Depth maps to [0, 1] as the render device expects.
CMatrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
CMatrix MatrixOrthoLH(float width, float height, float zNear, float zFar);
CMatrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar);

constexpr float kPi = 3.14159265358979323846f;
// The gap between 1.0f and the next float: the tolerance the data's rules
// compare floats with.
constexpr float kFloatEpsilon = FLT_EPSILON;
inline float DegreesToRadians(float degrees) { return degrees * (kPi / 180.0f); }
