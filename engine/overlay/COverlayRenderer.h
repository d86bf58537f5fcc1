#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"

class CRenderDevice;

// Debug geometry and labels collected during a frame and drawn after the
// scene: shapes in 3D (world camera, depth test) and 2D (screen camera),
// and texts. Callers write the transform and the colour before queueing;
// points are mapped through the transform when they are queued. The
// application renders and then clears the overlay once per frame.
// Main thread only.
class COverlayRenderer
{
public:
    struct tVertex   // XYZ | DIFFUSE
    {
        float    x, y, z;
        uint32_t color;
    };
    struct tPoint    // XYZ | PSIZE | DIFFUSE
    {
        float    x, y, z, size;
        uint32_t color;
    };
    struct tGroup
    {
        std::vector<tPoint>  points;
        std::vector<tVertex> lines;       // two per segment
        std::vector<tVertex> triangles;   // three per triangle
    };
    struct tText
    {
        float       x = 0.0f, y = 0.0f;
        float       xScale = 1.0f, yScale = 1.0f;
        std::string sText;
        std::string sFontName;
        uint32_t    color = 0xFFFFFFFFu;
        uint32_t    flags = 0;
    };

    // Made on first use, kept to the end of the program.
    static COverlayRenderer& Instance();

    CMatrix  m_transform = IdentityMatrix;
    uint32_t m_color = 0xFFFFFFFFu;

    // ---- 2D, in the screen camera's coordinates after the transform ----
    void AddLine(const CVector2& a, const CVector2& b);
    void AddRect(float x1, float y1, float x2, float y2);
    void AddFilledRect(float x1, float y1, float x2, float y2);
    void AddTriangle(const CVector2& a, const CVector2& b, const CVector2& c);
    // Starts at the top point and closes exactly on it; fewer than one
    // segment queues nothing.
    void AddCircle(const CVector2& centre, float radius, int segments, bool points, bool outline, bool filled);

    // ---- 3D ----
    void AddBox3D(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    // Horizontal rings from the bottom pole to the top (y is the axis).
    void AddSphere(float x, float y, float z, float radius, int slices, int stacks);

    void AddText(float x, float y, float xScale, float yScale, const std::string& text, const std::string& fontName,
                 uint32_t flags);

    // Draws the 3D group, the 2D group, then the texts on the device; the
    // states are not given back.
    void Render(CRenderDevice& device);
    // Empties the queues; the transform and the colour stay.
    void Clear();

    // What the cameras do for the overlay: put the world camera's view, and
    // the screen camera, on the device. The camera manager sets them; until
    // it does, nothing is changed.
    void SetCameraHooks(std::function<void()> worldView, std::function<void()> screenCamera);

    const tGroup&             Get3D() const { return m_3d; }
    const tGroup&             Get2D() const { return m_2d; }
    const std::vector<tText>& GetTexts() const { return m_texts; }

private:
    CVector3 Map(float x, float y, float z) const;
    void     AddSegment(tGroup& group, const CVector3& a, const CVector3& b);
    void     DrawGroup(CRenderDevice& device, const tGroup& group) const;
    void     SetLineStates(CRenderDevice& device) const;

    tGroup                m_3d;
    tGroup                m_2d;
    std::vector<tText>    m_texts;
    std::function<void()> m_worldView;
    std::function<void()> m_screenCamera;
};
