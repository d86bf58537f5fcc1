#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Source/SoundSources/CSegment2D.h"
#include "engine/base/MathTypes.h"
#include "engine/xml/hashstring.h"

class CD3DFile;
class enXml;

// The "Options" block of a light: how strongly, how far and in what colour
// it shines, and the model whose texture masks it. The light component keeps
// one of its own.
struct LightSourceOptions
{
    float       fIntensity = 100.0f;                // percent; negative lights darken
    float       fIntensityDeviation = 0.0f;         // amplitude of the sine flicker, percent
    float       fIntensityDeviationSpeed = 0.0f;    // degrees of flicker phase per tick
    float       fInnerRadius = 0.0f;                // full strength within
    float       fOuterRadius = 100.0f;              // nothing beyond
    uint32_t    dwLightColor = 0xFFFFFFFFu;         // ARGB
    std::string sMaskXFilePath;                     // data-relative .x path; empty: a plain light
};

// One light of the level: a path of nodes joined by links that shines along
// its whole length, with the area inside every closed loop of the path fully
// lit. Scenario lights come from a topic's "LightSources" section or a saved
// game; entity lights are a single node that follows an entity (the light
// component). The manager owns every light and keeps them by value.
//
// Distance queries are answered from a grid of cells over the bounding
// rectangle, each listing the nodes, segments and loops within the margin
// (the outer radius); beyond that margin a query is not exact, and callers
// treat the light as absent there anyway. Game thread only.
class CLightSource
{
public:
    static constexpr float kFarAway = 3.4028235e38f;   // distance of points outside the light's reach

    // A scenario light with every default, to be filled by InitFromXml or Load.
    CLightSource();
    // An entity light: the options as given (without LoadOptions' corrections),
    // no nodes until SetPosition.
    CLightSource(const hashstring& id, const LightSourceOptions& options);
    virtual ~CLightSource() = default;
    CLightSource(const CLightSource&) = default;
    CLightSource& operator=(const CLightSource&) = default;

    // Reads the topic form. Invalid links are logged and dropped. False when
    // there is no "Options" child: the light then keeps its defaults, has
    // no shape and lights nothing.
    bool InitFromXml(const enXml& element);
    // The saved form; always true.
    virtual bool Save(enXml& element) const;
    // "bActive", then InitFromXml on the same element; its result.
    virtual bool Load(const enXml& element);

    // The seven option keys; missing ones keep their values. The intensity
    // is clamped to [-100, 100], the deviation made positive, an inner
    // radius below the float epsilon becomes 1 and an outer radius below the
    // inner one becomes inner + 1. Always true.
    static bool LoadOptions(const enXml& element, LightSourceOptions& options);
    static void SaveOptions(enXml& element, const LightSourceOptions& options);

    // One tick: an active light advances its flicker (and shows its name on
    // the debug overlay when the options ask for it).
    void Update();
    // The flickering intensity times the multiplier, in [0, 100] for a light
    // whose base intensity is not negative and in [-100, 0] otherwise.
    float GetCurrentIntensity() const;
    // The squared distance from the point to the path, 0 inside a loop, and
    // kFarAway outside the bounding rectangle.
    float GetSquaredDistance(const CVector2& point) const;
    // The mask model, looked up once (null for a plain light, a path outside
    // the data or a model that cannot be read).
    CD3DFile* GetMaskModel();

    // The first node moves there (made when there is none) and the shape is
    // rebuilt with the outer radius.
    void SetPosition(float x, float y);
    // Segments, loops, the bounding rectangle widened by `margin` and the
    // cell lists.
    void RebuildShape(float margin);

    const hashstring&              GetID() const { return m_sID; }
    const std::vector<CVector2>&   GetNodes() const { return m_nodes; }
    const std::vector<std::pair<int32_t, int32_t>>& GetLinks() const { return m_links; }
    const std::vector<std::vector<CVector2>>& GetLoops() const { return m_loops; }
    // minX, minY, maxX, maxY; empty (max below min) without nodes.
    const float*                   GetBoundsRect() const { return m_boundsRect; }
    bool                           HasEmptyBounds() const { return m_boundsRect[0] > m_boundsRect[2] || m_boundsRect[1] > m_boundsRect[3]; }
    const LightSourceOptions&      GetOptions() const { return m_options; }
    int32_t                        GetGridColumns() const { return m_iGridColumns; }
    int32_t                        GetGridRows() const { return m_iGridRows; }
    float                          GetIntensityMultiplier() const { return m_fIntensityMultiplier; }
    void                           SetIntensityMultiplier(float multiplier) { m_fIntensityMultiplier = multiplier; }
    bool                           IsActive() const { return m_bActive; }
    void                           SetActive(bool active) { m_bActive = active; }
    bool                           IsGlobal() const { return m_bGlobal; }
    bool                           IsScenario() const { return m_bScenario; }
    int32_t                        GetPhaseTicks() const { return m_iPhaseTicks; }
    void                           SetPhaseTicks(int32_t ticks) { m_iPhaseTicks = ticks; }

private:
    struct tRect
    {
        float minX, minY, maxX, maxY;
    };
    struct tCell
    {
        std::vector<int32_t> nodes;
        std::vector<int32_t> segments;
        std::vector<int32_t> loops;
    };

    void ExtractLoops();
    void CellOf(float x, float y, int32_t& column, int32_t& row) const;
    // Calls `add` for every cell the rectangle covers.
    template <class F>
    void ForCellsOf(float minX, float minY, float maxX, float maxY, F add);

    hashstring                               m_sID;
    std::vector<CVector2>                    m_nodes;
    std::vector<CSegment2D>                  m_segments;   // one per link, in link order
    std::vector<std::pair<int32_t, int32_t>> m_links;      // the valid links, file order
    std::vector<std::vector<CVector2>>       m_loops;
    std::vector<tRect>                       m_loopRects;  // one per loop
    float                                    m_boundsRect[4] = {0.0f, 0.0f, -kFloatEpsilon, -kFloatEpsilon};
    int32_t                                  m_iGridColumns = 1;
    int32_t                                  m_iGridRows = 1;
    float                                    m_fCellWidth = 1.0f;
    float                                    m_fCellHeight = 1.0f;
    std::vector<tCell>                       m_cells;
    LightSourceOptions                       m_options;
    float                                    m_fIntensityMultiplier = 1.0f;
    bool                                     m_bActive = true;
    bool                                     m_bGlobal = false;
    bool                                     m_bScenario = true;
    int32_t                                  m_iPhaseTicks = 0;
    bool                                     m_bMaskLookedUp = false;
    CD3DFile*                                m_pMaskModel = nullptr;   // the X-model cache's
};
