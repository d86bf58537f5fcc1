#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

class CCustomD3DMesh;

// A fading trail of copies ("frames") of the parent entity's shape. The
// trail entity is a child of the traced one in its file and draws with a
// custom mesh. On its first tick it copies the parent's X-file arrays and
// texture and, by default, detaches itself so the trail stays in the world;
// then every eligible tick it records the parent's world transform, fades
// frames with age, drops faint or old ones, and rebuilds its mesh as one
// copy of the parent's mesh per frame. Once the parent is gone the frames
// fade out and the trail entity kills itself. Nothing is saved.
class CAIFrameEffectTrace : public C_AI
{
public:
    explicit CAIFrameEffectTrace(const enXml& element);
    explicit CAIFrameEffectTrace(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

    // The mesh index is 16 bits: at most this many vertices in all frames.
    static constexpr size_t kMaxMeshVertices = 65535;

    struct tTemplateVertex
    {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };
    struct tFrame
    {
        CMatrix m4x4Frame;
        CMatrix m4x4Texture;
        int32_t iBirthTick;
    };

    size_t GetFrameCount() const { return m_frames.size(); }
    const std::deque<tFrame>& GetFrames() const { return m_frames; }
    bool IsSetUp() const { return m_pMesh && !m_templateVertices.empty() && !m_templateIndices.empty(); }
    // The colour a frame born on `birthTick` has now.
    uint32_t FrameColor(int32_t birthTick);

private:
    bool SetUp();
    void AddFrame(const CMatrix& frame, const CMatrix& texture);
    void DropExpiredFrames();
    void RebuildMesh();
    bool ParentIsLive() const;

    bool     m_bDetachFromParent = true;
    bool     m_bGenerateFramesOnlyOnMove = false;
    int32_t  m_iFrameDelay = 0;   // ticks; 0 or 1: every tick
    float    m_fStartAlphaFactor = 1.0f;
    float    m_fAlphaFallOffSpeed = 0.0f;   // per tick of age
    int32_t  m_iSegmentTimeToLive = 0;      // ticks; 0: no limit
    bool     m_bRevertFrames = false;
    float    m_fMinDistanceDelta = 0.0f;
    int32_t  m_iTickCounter = 0;   // the first tick counts 1
    CCustomD3DMesh* m_pMesh = nullptr;   // the owner model's
    CEntity* m_pParent = nullptr;        // valid only while m_iParentID is a live entity
    int32_t  m_iParentID = -1;
    CMatrix  m_m4x4Base = IdentityMatrix;
    std::vector<tTemplateVertex> m_templateVertices;
    std::vector<uint16_t>        m_templateIndices;
    std::deque<tFrame>           m_frames;   // oldest first
    CMatrix  m_m4x4LastFrame{};              // all zeros until the first frame
    uint32_t m_dwFrameColor = 0xFFFFFFFFu;
};
