/*
 * Models a light as a flat shape in level coordinates: nodes, links between them, and the closed
 * loops found among those links, together with options for intensity, flicker, radii, colour and
 * an optional mask model. Lights are read from XML or built for entities and moved with
 * SetPosition; InitFromXml and SetPosition both call RebuildShape. RebuildShape derives segments,
 * loops, a bounding rectangle widened by the outer radius, and a grid of cells that lists which
 * nodes, segments and loops reach each cell. GetSquaredDistance uses that grid to give a point
 * zero inside a loop, or else its squared distance to the nearest node or segment. Update advances
 * the flicker phase that GetCurrentIntensity reads.
 */
#include "Source/LightSources/CLightSource.h"

#include <algorithm>
#include <cmath>

#include "Source/Level/CStaticGrid.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/base/CRandom.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CXModelManager.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/xml/enXml.h"

namespace
{
constexpr double kPiDouble = 3.14159265358979323846;

// Attribute and sub-parameter names used by the XML forms, hashed once.
struct tKeys
{
    hashstring sName{"sName"}, bGlobal{"bGlobal"}, bScenario{"bScenario"}, bActive{"bActive"};
    hashstring fIntensityMultiplier{"fIntensityMultiplier"}, p3Position{"p3Position"};
    hashstring iFrom{"iFrom"}, iTo{"iTo"};
    hashstring fIntensity{"fIntensity"}, fIntensityDeviation{"fIntensityDeviation"};
    hashstring fIntensityDeviationSpeed{"fIntensityDeviationSpeed"}, fInnerRadius{"fInnerRadius"};
    hashstring fOuterRadius{"fOuterRadius"}, dwLightColor{"dwLightColor"}, sMaskXFilePath{"sMaskXFilePath"};
};
// Function-local static, built on the first call and shared afterwards.
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

float SquaredDistance(const CVector2& a, const CVector2& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The working copy of the path that loop extraction takes apart.
struct tLoopWalk
{
    // Copies of the light's nodes and links that loop extraction consumes; path holds the node
    // indices of the current walk.
    std::vector<CVector2>                    nodes;
    std::vector<std::pair<int32_t, int32_t>> links;
    std::vector<int32_t>                     path;

    // Depth first from the path's last node; true once a loop closed, the
    // path then running from the walk's start to the loop's last node and
    // `loopStart` the position of its first.
    bool Walk(size_t& loopStart)
    {
        const int32_t last = path.back();
        // The node the walk came from, or -1 at the start; skipping it keeps the link just used
        // from counting as a two-node loop.
        const int32_t before = path.size() > 1 ? path[path.size() - 2] : -1;
        for (const auto& link : links) {
            if (link.first != last && link.second != last) {
                continue;
            }
            const int32_t other = link.first == last ? link.second : link.first;
            if (other == before) {
                continue;
            }
            // Reaching a node already on the path closes a loop that runs from that node's
            // position to the end of the path.
            const auto on = std::find(path.begin(), path.end(), other);
            if (on != path.end()) {
                loopStart = size_t(on - path.begin());
                return true;
            }
            path.push_back(other);
            if (Walk(loopStart)) {
                return true;
            }
            // Dead end: the step is undone and the next link is tried.
            path.pop_back();
        }
        return false;
    }

    bool Touches(int32_t node) const
    {
        return std::any_of(links.begin(), links.end(),
                           [node](const std::pair<int32_t, int32_t>& l) { return l.first == node || l.second == node; });
    }

    // The loop's links go (the first link of each pair); nodes left without
    // any link go too, highest first, with the link ends renumbered.
    void TakeLoop(const std::vector<int32_t>& loop)
    {
        for (size_t i = 0; i < loop.size(); ++i) {
            const int32_t a = loop[i];
            // The modulo pairs the last node with the first, so the closing link goes too; only
            // one link per pair is erased.
            const int32_t b = loop[(i + 1) % loop.size()];
            const auto    found = std::find_if(links.begin(), links.end(), [a, b](const std::pair<int32_t, int32_t>& l) {
                return (l.first == a && l.second == b) || (l.first == b && l.second == a);
            });
            if (found != links.end()) {
                links.erase(found);
            }
        }
        std::vector<int32_t> lonely;
        for (const int32_t node : loop) {
            if (!Touches(node)) {
                lonely.push_back(node);
            }
        }
        // Erasing from the highest index first leaves the indices still to be erased unchanged.
        std::sort(lonely.begin(), lonely.end(), std::greater<int32_t>());
        for (const int32_t node : lonely) {
            nodes.erase(nodes.begin() + node);
            // Link ends past the erased node shift down by one, so links keep pointing at the same
            // nodes.
            for (auto& link : links) {
                link.first -= link.first > node ? 1 : 0;
                link.second -= link.second > node ? 1 : 0;
            }
        }
    }
};
}   // namespace

CLightSource::CLightSource()
{
    // Random start for the flicker phase, scaled by 601/32768, so lights made together do not
    // swing in step.
    m_iPhaseTicks = (CRandom::Next() * 601) / 32768;
}

CLightSource::CLightSource(const hashstring& id, const LightSourceOptions& options) : CLightSource()
{
    m_sID = id;
    m_options = options;
    // Lights made this way carry no scenario flag.
    m_bScenario = false;
}

// ---- file forms ----

bool CLightSource::InitFromXml(const enXml& element)
{
    // Returns false without an Options child, and the shape is then not rebuilt; nodes and links
    // already read stay in place.
    const tKeys& k = Keys();
    element.GetHashStringAttribute(k.sName, m_sID);
    element.GetBoolAttribute(k.bGlobal, m_bGlobal);
    element.GetBoolAttribute(k.bScenario, m_bScenario);
    element.GetFloatSubParameter(k.fIntensityMultiplier, m_fIntensityMultiplier);

    if (const enXml* nodes = element.FindChild("Nodes")) {
        for (const enXml* node = nodes->GetFirstChild(); node; node = node->GetNext()) {
            CVector3 position(0.0f, 0.0f, 0.0f);
            node->GetVector3Attribute(k.p3Position, position);
            // The node's z is dropped.
            m_nodes.emplace_back(position.x, position.y);
        }
    }
    if (const enXml* links = element.FindChild("Links")) {
        // Taken after the nodes are read, so a link may name any node.
        const int32_t count = int32_t(m_nodes.size());
        for (const enXml* link = links->GetFirstChild(); link; link = link->GetNext()) {
            int32_t from = 0, to = 0;
            link->GetIntAttribute(k.iFrom, from);
            link->GetIntAttribute(k.iTo, to);
            // Out-of-range ends, or a link from a node to itself, are logged and skipped; the
            // other links still load.
            if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
                CDebugLog::LogLevelAt({__FILE__, __LINE__}, 0, "One of the scenario LightSources sources is currupt! (\"%s\")",
                                      m_sID.c_str());
                continue;
            }
            m_links.emplace_back(from, to);
        }
    }
    const enXml* options = element.FindChild("Options");
    if (!options) {
        return false;
    }
    LoadOptions(*options, m_options);
    RebuildShape(m_options.fOuterRadius);
    return true;
}

// Writes the form InitFromXml reads, plus bActive; nodes are written with z set to 0.
bool CLightSource::Save(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetStringAttribute(k.sName, m_sID.str());
    element.SetBoolAttribute(k.bActive, m_bActive);
    element.SetBoolAttribute(k.bGlobal, m_bGlobal);
    element.SetBoolAttribute(k.bScenario, m_bScenario);
    element.SetFloatSubParameter(k.fIntensityMultiplier, m_fIntensityMultiplier);
    enXml* nodes = element.AddChild("Nodes");
    for (const CVector2& node : m_nodes) {
        nodes->AddChild("Node")->SetVector3Attribute(k.p3Position, CVector3(node.x, node.y, 0.0f));
    }
    enXml* links = element.AddChild("Links");
    for (const auto& link : m_links) {
        enXml* child = links->AddChild("Link");
        child->SetIntAttribute(k.iFrom, link.first);
        child->SetIntAttribute(k.iTo, link.second);
    }
    SaveOptions(*element.AddChild("Options"), m_options);
    return true;
}

bool CLightSource::Load(const enXml& element)
{
    // bActive is read only here, because InitFromXml leaves it alone.
    element.GetBoolAttribute(Keys().bActive, m_bActive);
    return InitFromXml(element);
}

bool CLightSource::LoadOptions(const enXml& element, LightSourceOptions& options)
{
    const tKeys& k = Keys();
    element.GetFloatSubParameter(k.fIntensity, options.fIntensity);
    element.GetFloatSubParameter(k.fIntensityDeviation, options.fIntensityDeviation);
    element.GetFloatSubParameter(k.fIntensityDeviationSpeed, options.fIntensityDeviationSpeed);
    element.GetFloatSubParameter(k.fInnerRadius, options.fInnerRadius);
    element.GetFloatSubParameter(k.fOuterRadius, options.fOuterRadius);
    element.GetDwordSubParameter(k.dwLightColor, options.dwLightColor);
    element.GetStringSubParameter(k.sMaskXFilePath, options.sMaskXFilePath);
    // Intensity is clamped to [-100, 100]; the deviation is made positive because the sine
    // supplies the sign.
    options.fIntensity = std::min(std::max(options.fIntensity, -100.0f), 100.0f);
    options.fIntensityDeviation = std::fabs(options.fIntensityDeviation);
    // An inner radius below epsilon becomes 1, and an outer radius smaller than the inner becomes
    // inner + 1: inner 0 with outer 0.5 gives 1 and 2.
    if (options.fInnerRadius < kFloatEpsilon) {
        options.fInnerRadius = 1.0f;
    }
    if (options.fOuterRadius < options.fInnerRadius) {
        options.fOuterRadius = options.fInnerRadius + 1.0f;
    }
    return true;
}

void CLightSource::SaveOptions(enXml& element, const LightSourceOptions& options)
{
    const tKeys& k = Keys();
    element.SetFloatSubParameter(k.fIntensity, options.fIntensity);
    element.SetFloatSubParameter(k.fIntensityDeviation, options.fIntensityDeviation);
    element.SetFloatSubParameter(k.fIntensityDeviationSpeed, options.fIntensityDeviationSpeed);
    element.SetFloatSubParameter(k.fInnerRadius, options.fInnerRadius);
    element.SetFloatSubParameter(k.fOuterRadius, options.fOuterRadius);
    element.SetDwordSubParameter(k.dwLightColor, options.dwLightColor);
    element.SetStringSubParameter(k.sMaskXFilePath, options.sMaskXFilePath);
}

// ---- per tick ----

void CLightSource::Update()
{
    // The phase advances only while the light is active, so a light switched off resumes its
    // flicker where it stopped.
    if (!m_bActive) {
        return;
    }
    ++m_iPhaseTicks;
    if (gaGlobalOptions::Instance().bRenderLightSourcesNames) {
        // Debug option: the light's name is drawn at the screen position of the centre of its
        // bounding rectangle.
        const CVector2 centre((m_boundsRect[0] + m_boundsRect[2]) * 0.5f, (m_boundsRect[1] + m_boundsRect[3]) * 0.5f);
        CVector2       screen;
        CStaticGrid::Instance().WorldToScreen(screen, centre);
        COverlayRenderer::Instance().AddText(screen.x, screen.y, 1.0f, 1.0f, m_sID.str(), "Small", 5);
    }
}

float CLightSource::GetCurrentIntensity() const
{
    double intensity = m_options.fIntensity;
    // Flicker adds sin(ticks × speed × 0.0055555557 × π) × deviation. With intensity 50, deviation
    // 10, speed 2 and 45 ticks, the angle is π/2 and the result is 60.
    if (m_options.fIntensityDeviation > kFloatEpsilon) {
        intensity += std::sin(double(m_iPhaseTicks) * double(m_options.fIntensityDeviationSpeed) *
                              double(0.0055555557f) * kPiDouble) *
                     double(m_options.fIntensityDeviation);
    }
    const float r = float(intensity * double(m_fIntensityMultiplier));
    // The configured sign picks the range: a negative light stays in [-100, 0] and a positive one
    // in [0, 100], so neither flicker nor the multiplier makes it cross zero.
    if (m_options.fIntensity < 0.0f) {
        return std::min(std::max(r, -100.0f), 0.0f);
    }
    return std::min(std::max(r, 0.0f), 100.0f);
}

CD3DFile* CLightSource::GetMaskModel()
{
    if (m_bMaskLookedUp) {
        return m_pMaskModel;
    }
    // Marked as looked up before any check, so an empty or rejected path is tried, and logged,
    // only once.
    m_bMaskLookedUp = true;
    const std::string& path = m_options.sMaskXFilePath;
    if (path.empty()) {
        return nullptr;
    }
    // A topic or a saved game names the file: only the data's own models.
    if (!IsDataRelativePath(path)) {
        CDebugLog::Instance().LogLevel(0, "CLightSource: light \"%s\" names the mask model \"%s\" outside the data; it has no mask.",
                                       m_sID.c_str(), path.c_str());
        return nullptr;
    }
    m_pMaskModel = CXModelManager::Instance().GetModelByFileName(path, true);
    return m_pMaskModel;
}

// ---- shape ----

void CLightSource::SetPosition(float x, float y)
{
    // An entity light has one node, which is created or moved here; the whole shape is rebuilt on
    // each call.
    if (m_nodes.empty()) {
        m_nodes.emplace_back(x, y);
    } else {
        m_nodes.front() = CVector2(x, y);
    }
    RebuildShape(m_options.fOuterRadius);
}

void CLightSource::ExtractLoops()
{
    // Loops are searched afresh each time on copies, so the light's own nodes and links are left
    // untouched.
    m_loops.clear();
    tLoopWalk walk;
    walk.nodes = m_nodes;
    walk.links = m_links;
    bool found = true;
    // Each loop found restarts the scan from node 0, until a scan finds none. With triangle 0-1-2
    // and tail 2-3, the walk from 0 closes [0,1,2]. Its links go, nodes 0 and 1 are erased, and
    // the tail becomes link 0-1, which closes nothing.
    while (found) {
        found = false;
        for (int32_t start = 0; start < int32_t(walk.nodes.size()) && !found; ++start) {
            walk.path.assign(1, start);
            size_t loopStart = 0;
            if (!walk.Walk(loopStart)) {
                continue;
            }
            // Only the path from the repeated node onward forms the loop; any lead-in is dropped.
            const std::vector<int32_t> loop(walk.path.begin() + std::ptrdiff_t(loopStart), walk.path.end());
            std::vector<CVector2>      points;
            for (const int32_t node : loop) {
                points.push_back(walk.nodes[size_t(node)]);
            }
            m_loops.push_back(std::move(points));
            walk.TakeLoop(loop);
            found = true;
        }
    }
}

void CLightSource::CellOf(float x, float y, int32_t& column, int32_t& row) const
{
    // Compared as floats first: a point far outside would not fit an int.
    const float c = (x - m_boundsRect[0]) / m_fCellWidth;
    const float r = (y - m_boundsRect[1]) / m_fCellHeight;
    // Clamps to the grid. With left edge 0 and two columns of 125, x = 300 gives 2.4 and so column
    // 1, and x = -10 gives column 0.
    column = c >= float(m_iGridColumns) ? m_iGridColumns - 1 : (c > 0.0f ? int32_t(c) : 0);
    row = r >= float(m_iGridRows) ? m_iGridRows - 1 : (r > 0.0f ? int32_t(r) : 0);
}

// Calls add on every cell of the inclusive block between the cells of the two corners; a corner
// outside the grid is clamped to a border cell by CellOf.
template <class F>
void CLightSource::ForCellsOf(float minX, float minY, float maxX, float maxY, F add)
{
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    CellOf(minX, minY, c0, r0);
    CellOf(maxX, maxY, c1, r1);
    for (int32_t r = r0; r <= r1; ++r) {
        for (int32_t c = c0; c <= c1; ++c) {
            // Cells are stored row by row.
            add(m_cells[size_t(r) * size_t(m_iGridColumns) + size_t(c)]);
        }
    }
}

// Derives everything GetSquaredDistance reads; margin widens the bounds and the box of every node
// and segment, so a point within margin of one finds it listed in its cell.
void CLightSource::RebuildShape(float margin)
{
    m_segments.clear();
    // One segment per link, in link order, so segment indices match link indices.
    for (const auto& link : m_links) {
        m_segments.emplace_back(m_nodes[size_t(link.first)], m_nodes[size_t(link.second)]);
    }
    ExtractLoops();
    m_loopRects.clear();
    for (const std::vector<CVector2>& loop : m_loops) {
        tRect rect{loop.front().x, loop.front().y, loop.front().x, loop.front().y};
        for (const CVector2& p : loop) {
            rect.minX = std::min(rect.minX, p.x);
            rect.minY = std::min(rect.minY, p.y);
            rect.maxX = std::max(rect.maxX, p.x);
            rect.maxY = std::max(rect.maxY, p.y);
        }
        m_loopRects.push_back(rect);
    }

    if (m_nodes.empty()) {
        // With no nodes the rectangle is inverted, so every point falls outside it and
        // GetSquaredDistance returns kFarAway.
        m_boundsRect[0] = m_boundsRect[1] = 0.0f;
        m_boundsRect[2] = m_boundsRect[3] = -kFloatEpsilon;
    } else {
        m_boundsRect[0] = m_boundsRect[2] = m_nodes.front().x;
        m_boundsRect[1] = m_boundsRect[3] = m_nodes.front().y;
        for (const CVector2& p : m_nodes) {
            m_boundsRect[0] = std::min(m_boundsRect[0], p.x);
            m_boundsRect[1] = std::min(m_boundsRect[1], p.y);
            m_boundsRect[2] = std::max(m_boundsRect[2], p.x);
            m_boundsRect[3] = std::max(m_boundsRect[3], p.y);
        }
        m_boundsRect[0] -= margin;
        m_boundsRect[1] -= margin;
        m_boundsRect[2] += margin;
        m_boundsRect[3] += margin;
    }

    // Cells of at least 100 units; the count is capped so a light spread
    // over a damaged file's coordinates cannot ask for billions of cells.
    const auto cellCount = [](float extent) {
        // Extent 250 gives 2 cells of 125 and extent 50 gives 1; extent 30000 would give 300 and
        // is capped at 256.
        const float n = std::fabs(extent) * 0.01f;
        return n >= 1.0f ? int32_t(std::min(n, 256.0f)) : 1;
    };
    const float width = std::fabs(m_boundsRect[2] - m_boundsRect[0]);
    const float height = std::fabs(m_boundsRect[3] - m_boundsRect[1]);
    m_iGridColumns = cellCount(width);
    m_iGridRows = cellCount(height);
    m_fCellWidth = width / float(m_iGridColumns);
    m_fCellHeight = height / float(m_iGridRows);
    // Every cell is emptied on each rebuild, so no stale indices survive.
    m_cells.assign(size_t(m_iGridColumns) * size_t(m_iGridRows), tCell());
    if (m_nodes.empty()) {
        return;
    }

    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const CVector2& p = m_nodes[i];
        ForCellsOf(p.x - margin, p.y - margin, p.x + margin, p.y + margin,
                   [i](tCell& cell) { cell.nodes.push_back(int32_t(i)); });
    }
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const CSegment2D& s = m_segments[i];
        // Two nodes at one place make no segment: its zero direction would
        // put every point of the square at distance 0. The nodes still count.
        if (s.fLength <= kFloatEpsilon) {
            continue;
        }
        ForCellsOf(std::min(s.x1, s.x2) - margin, std::min(s.y1, s.y2) - margin, std::max(s.x1, s.x2) + margin,
                   std::max(s.y1, s.y2) + margin, [i](tCell& cell) { cell.segments.push_back(int32_t(i)); });
    }
    // Loops are entered over their own rectangle with no margin: inside a loop the distance is 0,
    // and outside it the segments supply the distance.
    for (size_t i = 0; i < m_loops.size(); ++i) {
        const tRect& r = m_loopRects[i];
        ForCellsOf(r.minX, r.minY, r.maxX, r.maxY, [i](tCell& cell) { cell.loops.push_back(int32_t(i)); });
    }
}

float CLightSource::GetSquaredDistance(const CVector2& p) const
{
    // Points outside the widened bounds get kFarAway without consulting the grid.
    if (m_cells.empty() || p.x < m_boundsRect[0] || p.x > m_boundsRect[2] || p.y < m_boundsRect[1] ||
        p.y > m_boundsRect[3]) {
        return kFarAway;
    }
    int32_t column = 0, row = 0;
    CellOf(p.x, p.y, column, row);
    const tCell& cell = m_cells[size_t(row) * size_t(m_iGridColumns) + size_t(column)];

    // Crossing test along the vertical through p: each loop edge that spans p.x counts as above or
    // below, and an odd count means p is inside. For the square (0,0),(10,0),(10,10),(0,10) and p
    // = (5,5), the bottom edge counts below and the top edge above, so p is inside.
    for (const int32_t index : cell.loops) {
        const tRect&                 rect = m_loopRects[size_t(index)];
        const std::vector<CVector2>& loop = m_loops[size_t(index)];
        if (loop.size() <= 2 || p.x < rect.minX || p.x > rect.maxX || p.y < rect.minY || p.y > rect.maxY) {
            continue;
        }
        int32_t above = 0, below = 0;
        const CVector2* q = &loop.back();
        for (const CVector2& r : loop) {
            // Edges narrower than epsilon are skipped, which also keeps the division from dividing
            // by zero.
            if ((p.x < q->x) != (p.x < r.x) && std::fabs(q->x - r.x) >= kFloatEpsilon) {
                const float y = (r.y - q->y) * (p.x - q->x) / (r.x - q->x) + q->y;
                ++(y >= p.y ? above : below);
            }
            q = &r;
        }
        if ((above & 1) != 0 || (below & 1) != 0) {
            return 0.0f;
        }
    }

    float best = kFarAway;
    for (const int32_t index : cell.nodes) {
        best = std::min(best, SquaredDistance(p, m_nodes[size_t(index)]));
    }
    for (const int32_t index : cell.segments) {
        const CSegment2D& s = m_segments[size_t(index)];
        const float       ax = p.x - s.x1;
        const float       ay = p.y - s.y1;
        // t is p's position along the segment from its first end; only positions between the ends
        // count, and points beyond the ends are left to the node distances.
        const float       t = ax * s.ux + ay * s.uy;
        if (t >= 0.0f && t <= s.fLength) {
            const float h = ax * s.a + ay * s.b;
            best = std::min(best, h * h);
        }
    }
    // The smallest squared distance over the cell's nodes and segments, or kFarAway when the cell
    // lists none.
    return best;
}
