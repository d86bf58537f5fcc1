#pragma once
#include <cstdint>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"

// Stand-in for the debug overlay: queues boxes and spheres in the current
// colour. The stand-in keeps the queue for tests and draws nothing; the
// rendering work replaces it.
class COverlayRenderer : public tmSingleton<COverlayRenderer>
{
public:
    enum ePrimitive { BOX_2D, BOX_3D, SPHERE };
    struct tQueued { ePrimitive eKind; float values[6]; uint32_t dwColor; };

    void     SetColor(uint32_t color) { m_dwColor = color; }
    uint32_t GetColor() const { return m_dwColor; }
    void     PushColor() { m_colorStack.push_back(m_dwColor); }
    void     PopColor()
    {
        if (!m_colorStack.empty()) {
            m_dwColor = m_colorStack.back();
            m_colorStack.pop_back();
        }
    }

    void AddBox(float x0, float y0, float x1, float y1) { m_queue.push_back({BOX_2D, {x0, y0, x1, y1, 0, 0}, m_dwColor}); }
    void AddBox3D(const float box[6])
    {
        m_queue.push_back({BOX_3D, {box[0], box[1], box[2], box[3], box[4], box[5]}, m_dwColor});
    }
    void AddSphere(const CVector3& centre, float radius, int /*slices*/, int /*stacks*/)
    {
        m_queue.push_back({SPHERE, {centre.x, centre.y, centre.z, radius, 0, 0}, m_dwColor});
    }

    const std::vector<tQueued>& GetQueue() const { return m_queue; }
    void                        Clear() { m_queue.clear(); }

private:
    uint32_t              m_dwColor = 0xFFFFFFFF;
    std::vector<uint32_t> m_colorStack;
    std::vector<tQueued>  m_queue;
};
