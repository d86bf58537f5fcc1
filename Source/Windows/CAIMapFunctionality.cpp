/*
 * Drives the map dialog: object markers and icons are placed by scaling world x and y into map
 * space, and a layer of fog clouds is peeled away where the hero's marker stands. Cloud state
 * lives in a broker branch with three keys: iNumVisibleClouds, the index list VisibleClouds and
 * the index list CloudsToHide. Each index is a cloud's position among the clouds layer's children,
 * collected once into m_clouds. UpdateMarkers must run before UpdateClouds, because it stores the
 * hero's map position that the uncovering test reads. UpdateClouds moves covered indices from
 * VisibleClouds to CloudsToHide, and AnimateHidingClouds(true) takes them one at a time and fades
 * each out over m_iCloudHideTime ticks.
 */
#include "Source/Windows/CAIMapFunctionality.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Source/Informers/MovieMode.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Windows/PaneHelpers.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/base/StringUtil.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/model/CXModelManager.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace {

const hashstring kHero("Hero");
const char*      kBlinker = "Blinker";
// GetStringSubParameterRet hands back a reference, so the default for a missing key must outlive
// the call; a file-level empty string does.
const std::string kNoText;

// Lays a model built upright (height along z) flat onto the map (height
// along y): (x, y, z) becomes (x, -z, y). The cosine is computed in floating
// point, as the icons have always been built with it.
CMatrix MakeMapRotation()
{
    CMatrix       m = IdentityMatrix;
    const double  halfPi = std::acos(-1.0) / 2.0;
    // The double result of cos(pi/2) is tiny but not zero, so after the cast y and z each keep a
    // near-zero trace of the other axis.
    const float   c = static_cast<float>(std::cos(halfPi));
    m.m[1][1] = c;
    m.m[1][2] = 1.0f;
    m.m[2][1] = -1.0f;
    m.m[2][2] = c;
    return m;
}

// A piece read as a whole decimal number; false for anything else.
bool ReadIndex(const std::string& piece, int32_t& out)
{
    if (piece.empty()) {
        return false;
    }
    // strtol reports overflow only by setting errno, so it is cleared first to make the ERANGE
    // check belong to this call alone.
    errno = 0;
    char*      end  = nullptr;
    const long read = std::strtol(piece.c_str(), &end, 10);
    // Rejects a piece with no digits, trailing text ("12a", or "7 " with its trailing space) and
    // anything outside int32 even where long is wider; strtol skips leading blanks, so " 7" still
    // reads as 7.
    if (end == piece.c_str() || *end != '\0' || errno == ERANGE || read < INT32_MIN || read > INT32_MAX) {
        return false;
    }
    out = static_cast<int32_t>(read);
    return true;
}

// The lists the map writes itself: cut at ",". A piece that is no number
// becomes -1, which no cloud has, so the walks drop it.
std::vector<int32_t> SplitWritten(const std::string& list)
{
    // Every piece keeps its slot: "3,,5" gives 3, -1, 5, "4," gives 4, -1, and an empty list gives
    // nothing.
    std::vector<int32_t> indices;
    if (list.empty()) {
        return indices;
    }
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        int32_t      index = -1;
        if (!ReadIndex(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start), index)) {
            index = -1;
        }
        indices.push_back(index);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return indices;
}

// The lenient reading of a restore: cut at "," or ";", empty pieces
// skipped, the first piece that is no number ends the list.
std::vector<int32_t> SplitLenient(const std::string& list)
{
    // With commas, "1,,2,x,3" gives 1 and 2: the empty piece is skipped and "x" stops the reading
    // before 3.
    std::vector<int32_t> indices;
    for (const std::string& piece : SplitNameList(list)) {
        if (piece.empty()) {
            continue;
        }
        int32_t index = 0;
        if (!ReadIndex(piece, index)) {
            break;
        }
        indices.push_back(index);
    }
    return indices;
}

// Only the x and y translation change; rotation, scale and the z depth already in the matrix are
// kept.
void SetTranslationXY(CEntity& entity, float x, float y)
{
    CMatrix& m = entity.Matrix();
    m.m[3][0]  = x;
    m.m[3][1]  = y;
}

// Every show or hide in this file sets the flag and then recomputes global visibility, in that
// order.
void SetShown(CEntity& entity, bool shown)
{
    entity.SetVisible(shown);
    entity.UpdateGlobalVisibility();
}

// The smallest side, in map units, of an icon made from an object's world
// picture: a sprite at the map's scale would be a dot.
constexpr float kMinIconSide = 12.0f;

// What an icon is made of: an X file, or a model description (the form the
// demo's entities name: an X file with the scale it is drawn at).
struct tIconModel
{
    std::string sXFile;
    // Applied per axis to the vertices before the map rotation; stays (1,1,1) for a bare X file.
    CVector3    p3Scale{1.0f, 1.0f, 1.0f};
    bool        bDescribed = false;   // from a description: sized for the world, not for the map
};

bool EndsWithNoCase(const std::string& text, const char* end)
{
    // Compares only the tail, so "Cloud.XML" matches ".xml", and a text shorter than the ending
    // never matches.
    const size_t n = std::strlen(end);
    return text.size() >= n && EqualsNoCaseAscii(text.substr(text.size() - n), end);
}

// False, with a log line, for a description that names no X file.
bool ResolveIconModel(const std::string& path, tIconModel& out)
{
    // Any path not ending in .xml is taken as the X file itself, with unit scale and bDescribed
    // false, so it is never enlarged.
    if (!EndsWithNoCase(path, ".xml")) {
        out.sXFile = path;
        return true;
    }
    const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(path);
    std::string                xFile;
    if (!document || !document->GetStringSubParameter(hashstring("FileName"), xFile) || xFile.empty()) {
        CDebugLog::Instance().LogLevel(1, "Failed to obtain the X file of the model \"%s\" for the map.", path.c_str());
        return false;
    }
    // The FileName inside a description is relative to the description's own path.
    out.sXFile = ResolveRelativePath(xFile, path);
    document->GetVector3SubParameter(hashstring("p3Scale"), out.p3Scale);
    out.bDescribed = true;
    return true;
}

// How much a described model grows so that its larger side on the map is at
// least kMinIconSide; 1 for an X file made for the map.
float IconEnlargement(const tIconModel& model, const std::vector<tDeferralVertex>& vertices, float mapScale)
{
    if (!model.bDescribed || vertices.empty() || mapScale <= 0.0f) {
        return 1.0f;
    }
    // Only x and z are measured: the map rotation turns z into the map's y axis, so these two
    // extents are the icon's footprint.
    float minX = vertices.front().x, maxX = minX, minZ = vertices.front().z, maxZ = minZ;
    for (const tDeferralVertex& v : vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minZ = std::min(minZ, v.z);
        maxZ = std::max(maxZ, v.z);
    }
    const float side = std::max((maxX - minX) * std::fabs(model.p3Scale.x), (maxZ - minZ) * std::fabs(model.p3Scale.z)) *
                       mapScale;
    // Example: extents 2 by 3 with unit scale at map scale 2 give a side of 6, so the icon grows
    // by 12/6 = 2; a side of zero or at least 12 gives 1.
    return side > 0.0f && side < kMinIconSide ? kMinIconSide / side : 1.0f;
}

}  // namespace

CAIMapFunctionality::CAIMapFunctionality(CEntity& owner) : CAIDialog(owner), m_m4x4MapRotation(MakeMapRotation()) {}

CAIMapFunctionality::CAIMapFunctionality(const enXml& element)
    : CAIDialog(element), m_m4x4MapRotation(MakeMapRotation())
{
    // fCloudsHideTime is given in seconds and stored as ticks in m_iCloudHideTime, which sets the
    // length of the fade in AnimateHidingClouds.
    element.GetFloatSubParameter(hashstring("fMapScale"), m_fMapScale);
    element.GetVector3SubParameter(hashstring("p3MapCenterShift"), m_p3MapCenterShift);
    element.GetBoolSubParameter(hashstring("bEnableTraceInTheMovieMode"), m_bEnableTraceInTheMovieMode);
    ReadSecondsAsTicks(element, "fCloudsHideTime", m_iCloudHideTime);
}

CAIMapFunctionality::~CAIMapFunctionality() = default;

// Marker places are snapped to whole map units and limited to the int32 range, so a huge world
// coordinate cannot overflow the conversion.
int32_t CAIMapFunctionality::RoundMarker(float value)
{
    return ClampedWhole(value, INT32_MIN, INT32_MAX);
}

// Writes the form SplitWritten reads back: {0, 2, 5} becomes "0,2,5" and an empty list becomes "".
std::string CAIMapFunctionality::JoinIndices(const std::vector<int32_t>& indices)
{
    std::string text;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += std::to_string(indices[i]);
    }
    return text;
}

CVector2 CAIMapFunctionality::WorldToMap(const CVector3& world) const
{
    // World z is ignored. Example: scale 0.1 and shift (512, 384) put world (100, 200) at map
    // (522, 404).
    return {m_fMapScale * world.x + m_p3MapCenterShift.x, m_fMapScale * world.y + m_p3MapCenterShift.y};
}

CEntity* CAIMapFunctionality::FindLayer(const char* name) const
{
    const CEntity* owner = GetOwner();
    return owner ? owner->GetChildByName(name) : nullptr;
}

void CAIMapFunctionality::Tick()
{
    // Collection has to come first: if EnsureCloudState saw an empty m_clouds it would write a
    // count of 0, which it then treats as known and never rewrites.
    if (m_bCloudsToCollect) {
        CollectClouds();
    }
    EnsureCloudState();
}

void CAIMapFunctionality::CollectClouds()
{
    // The flag drops before the walk, so clouds are gathered only once; a missing clouds layer
    // leaves m_clouds empty for good.
    m_bCloudsToCollect = false;
    if (const CEntity* layer = FindLayer(kCloudsLayer)) {
        // The child order fixes each cloud's index, and the saved broker lists rely on those
        // indices.
        for (CEntity* cloud = layer->GetFirstChild(); cloud; cloud = cloud->GetNext()) {
            m_clouds.push_back(cloud);
        }
    }
}

void CAIMapFunctionality::EnsureCloudState()
{
    CBroker&          broker = CBroker::Instance();
    const std::string branch = GetCloudsBranch();
    const enXml*      state  = broker.FindNodeNoCreate(branch);
    int32_t           known  = -1;
    if (state) {
        state->GetIntSubParameter(hashstring("iNumVisibleClouds"), known);
    }
    // A branch whose count is present and not -1 counts as set up, and is left as saved.
    if (state && known != -1) {
        return;
    }
    // Otherwise every cloud starts visible: three clouds give a count of 3, VisibleClouds "0,1,2"
    // and an empty CloudsToHide, and any fade under way is dropped.
    enXml*        created = broker.FindNode(branch, true);
    const int32_t n       = static_cast<int32_t>(m_clouds.size());
    std::vector<int32_t> all(m_clouds.size());
    for (int32_t i = 0; i < n; ++i) {
        all[size_t(i)] = i;
    }
    m_iVisibleCloudsCount = n;
    created->SetIntSubParameter(hashstring("iNumVisibleClouds"), n);
    created->SetIntSubParameter(hashstring("iNumCloudsTotal"), n);
    created->SetStringSubParameter(hashstring("VisibleClouds"), JoinIndices(all));
    created->SetStringSubParameter(hashstring("CloudsToHide"), std::string());
    m_hiding.clear();
}

CEntity* CAIMapFunctionality::CloudWithModel(int32_t index) const
{
    // Out-of-range indices, null entries and clouds without a model all come back null, and every
    // caller skips them.
    if (index < 0 || size_t(index) >= m_clouds.size()) {
        return nullptr;
    }
    CEntity* cloud = m_clouds[size_t(index)];
    return cloud && cloud->GetModel() ? cloud : nullptr;
}

bool CAIMapFunctionality::CoversPoint(const CEntity& cloud, const CVector2& d)
{
    // A fresh mask holds no cached mesh, so this form reads the cloud's mesh arrays on every call.
    tMaskMesh mask;
    return CoversPoint(cloud, d, mask);
}

bool CAIMapFunctionality::CoversPoint(const CEntity& cloud, const CVector2& d, tMaskMesh& mask)
{
    // The caller must pass a cloud that has a model; d is the point relative to the cloud's
    // translation, and the cloud's rotation and scale are not applied to it.
    const CModel& model = *cloud.GetModel();
    const CBox&   box   = model.b3LocalBB;
    const float   minX  = std::min(box.vMin.x, box.vMax.x);
    const float   maxX  = std::max(box.vMin.x, box.vMax.x);
    const float   minY  = std::min(box.vMin.y, box.vMax.y);
    const float   maxY  = std::max(box.vMin.y, box.vMax.y);
    // Cheap rejection against the local box first; taking min and max of each side copes with a
    // box stored inverted.
    if (!(minX <= d.x && d.x <= maxX && minY <= d.y && d.y <= maxY)) {
        return false;
    }
    CD3DFile* const file = model.GetXFile();
    // The mask keeps the last X file's mesh arrays, so a walk over many clouds sharing one model
    // reads them once; a failed or empty read marks it unusable until another file comes.
    if (file && file != mask.pFile) {
        mask          = tMaskMesh();
        mask.pFile    = file;
        tMaterial material;
        mask.bUsable  = file->GetDeferralInfo(material, mask.texture) && file->GetMeshArrays(mask.vertices, mask.indices) &&
                       !mask.vertices->empty() && !mask.indices->empty();
    }
    const CVector3 point(d.x, d.y, 0.0f);
    // Without the mesh the general test says why, and how it decides.
    return file && mask.bUsable ? gaHitManager::HitTest2DPointAgainstMesh(point, *mask.vertices, *mask.indices, mask.texture)
                                : gaHitManager::HitTest2DPointAgainstHitMask(point, model);
}

void CAIMapFunctionality::UpdateMarkers(bool heroOnly)
{
    CEntity* layer = FindLayer(kMarkersLayer);
    if (!layer) {
        return;
    }
    const CScenarioTopic& topic = CScenarioTopic::Instance();
    for (CEntity* marker = layer->GetFirstChild(); marker; marker = marker->GetNext()) {
        // Markers are named by scenario object ID; the one named "Hero" also sets
        // m_p2HeroMapPosition, which UpdateClouds reads.
        const bool isHero = marker->GetName() == kHero.str();
        if (heroOnly && !isHero) {
            continue;
        }
        const hashstring name(marker->GetName());
        CVector3         world;
        // An object with no position hides its marker instead of leaving it at a stale place.
        if (!topic.GetObjectPosition(name, world, false)) {
            SetShown(*marker, false);
            continue;
        }
        const CVector2 place = WorldToMap(world);
        const float    x     = float(RoundMarker(place.x));
        const float    y     = float(RoundMarker(place.y));
        SetTranslationXY(*marker, x, y);
        SetShown(*marker, topic.IsObjectVisible(name, false));
        if (isHero) {
            m_p2HeroMapPosition = CVector2(x, y);
            // In hero-only mode the walk stops at the hero; without a hero marker it runs to the
            // end and touches nothing.
            if (heroOnly) {
                return;
            }
        }
    }
}

void CAIMapFunctionality::UpdateClouds()
{
    // In movie mode without the trace flag, nothing is uncovered and the tick counter does not
    // advance either.
    if (!m_bEnableTraceInTheMovieMode && IsMovieModeOn()) {
        return;
    }
    // The counter is raised first, so the test runs on the 20th, 40th, and so on, call that gets
    // here.
    if (++m_iUncoverTickCounter % 20 != 0) {
        return;
    }
    CBroker&          broker = CBroker::Instance();
    const std::string branch = GetCloudsBranch();
    const enXml*      state  = broker.FindNodeNoCreate(branch);
    if (!state) {
        return;
    }
    int32_t visibleCount = 0;
    state->GetIntSubParameter(hashstring("iNumVisibleClouds"), visibleCount);
    // A branch without the count reads as 0 here and is skipped, the same as a fully uncovered
    // map.
    if (visibleCount == 0) {
        return;
    }
    // The list changes only when a cloud is uncovered: read again only then.
    const std::string& visibleText = state->GetStringSubParameterRet(hashstring("VisibleClouds"), kNoText);
    // Parsing is cached by comparing against the last text read, so an unchanged list is not split
    // again.
    if (visibleText != m_sReadVisibleClouds) {
        m_readVisibleClouds  = SplitWritten(visibleText);
        m_sReadVisibleClouds = visibleText;
    }

    std::vector<int32_t> uncovered;
    tMaskMesh            mask;
    for (const int32_t index : m_readVisibleClouds) {
        const CEntity* cloud = CloudWithModel(index);
        if (!cloud) {
            continue;
        }
        const CMatrix& m = cloud->GetMatrix();
        // The hero's map place made relative to the cloud's translation, as CoversPoint expects.
        const CVector2 d(m_p2HeroMapPosition.x - m.m[3][0], m_p2HeroMapPosition.y - m.m[3][1]);
        if (CoversPoint(*cloud, d, mask)) {
            uncovered.push_back(index);
        }
    }
    if (uncovered.empty()) {
        return;
    }
    // Entries with no usable cloud are dropped as well: with four model clouds and VisibleClouds
    // "0,1,2,9", the hero under cloud 1 leaves "0,2" and adds 1 to CloudsToHide.
    std::vector<int32_t> kept;
    for (const int32_t index : m_readVisibleClouds) {
        if (CloudWithModel(index) && std::find(uncovered.begin(), uncovered.end(), index) == uncovered.end()) {
            kept.push_back(index);
        }
    }
    std::vector<int32_t> toHide = SplitWritten(state->GetStringSubParameterRet(hashstring("CloudsToHide"), kNoText));
    // The -1 placeholders from unreadable pieces are removed before the new indices are added, so
    // they do not build up.
    toHide.erase(std::remove(toHide.begin(), toHide.end(), -1), toHide.end());
    toHide.insert(toHide.end(), uncovered.begin(), uncovered.end());
    enXml* writable       = broker.FindNode(branch, false);
    m_iVisibleCloudsCount = static_cast<int32_t>(kept.size());
    writable->SetIntSubParameter(hashstring("iNumVisibleClouds"), m_iVisibleCloudsCount);
    writable->SetStringSubParameter(hashstring("VisibleClouds"), JoinIndices(kept));
    writable->SetStringSubParameter(hashstring("CloudsToHide"), JoinIndices(toHide));
    // Runs only on a tick that uncovered at least one cloud.
    CTrophysManager::Instance().CheckFullMapTrophy();
}

void CAIMapFunctionality::AnimateHidingClouds(bool takeNext)
{
    if (takeNext) {
        CBroker&          broker = CBroker::Instance();
        const std::string branch = GetCloudsBranch();
        enXml*            state  = broker.FindNode(branch, false);
        if (!state) {
            return;
        }
        std::vector<int32_t> toHide =
            SplitWritten(state->GetStringSubParameterRet(hashstring("CloudsToHide"), kNoText));
        if (!toHide.empty()) {
            // A saved state written for other map data may name clouds this
            // map lacks: those are dropped, and the first real one starts.
            auto next = std::find_if(toHide.begin(), toHide.end(),
                                     [this](int32_t index) { return index >= 0 && size_t(index) < m_clouds.size() &&
                                                                    m_clouds[size_t(index)]; });
            if (next != toHide.end()) {
                m_hiding.push_back({*next, 0});
                ++next;
            }
            // Removes the invalid leading entries together with the one taken. Example with four
            // clouds: "7,-1,2,3" starts cloud 2 and writes back "3".
            toHide.erase(toHide.begin(), next);
            // Out-of-range entries left in the tail are dropped as well; in-range entries whose
            // cloud is null stay in the list.
            toHide.erase(std::remove_if(toHide.begin(), toHide.end(),
                                        [this](int32_t index) { return index < 0 || size_t(index) >= m_clouds.size(); }),
                         toHide.end());
            state->SetStringSubParameter(hashstring("CloudsToHide"), JoinIndices(toHide));
        }
    }
    // Every fading record advances by one tick on each call, whether or not a new cloud was taken.
    const int32_t hideTime = m_iCloudHideTime;
    for (size_t i = 0; i < m_hiding.size();) {
        tHiding& record = m_hiding[i];
        ++record.iTicks;
        CEntity* cloud = m_clouds[size_t(record.iCloud)];
        if (record.iTicks < hideTime) {
            // Alpha falls linearly, computed in 64 bits so the multiply cannot overflow. Example:
            // hideTime 10 gives 229 on tick 1 and 25 on tick 9, and tick 10 hides the cloud.
            const int64_t alpha = int64_t(hideTime - record.iTicks) * 255 / hideTime;
            cloud->SetAlphaFactor(static_cast<uint32_t>(std::min<int64_t>(alpha, 255)), true);
            ++i;
        } else {
            SetShown(*cloud, false);
            m_hiding.erase(m_hiding.begin() + std::ptrdiff_t(i));
        }
    }
}

void CAIMapFunctionality::RestoreClouds()
{
    const enXml* state = CBroker::Instance().FindNodeNoCreate(GetCloudsBranch());
    if (!state) {
        return;
    }
    // Everything is hidden first, then clouds in either list are shown again: those waiting in
    // CloudsToHide still have to fade on screen.
    for (CEntity* cloud : m_clouds) {
        SetShown(*cloud, false);
    }
    for (const char* list : {"CloudsToHide", "VisibleClouds"}) {
        // Saved lists are read leniently here, so a damaged list keeps its leading valid indices.
        for (const int32_t index : SplitLenient(state->GetStringSubParameterRet(hashstring(list), kNoText))) {
            if (index >= 0 && size_t(index) < m_clouds.size()) {
                SetShown(*m_clouds[size_t(index)], true);
            }
        }
    }
}

bool CAIMapFunctionality::IsMarkerVisible(const hashstring& name) const
{
    const CEntity* layer  = FindLayer(kMarkersLayer);
    const CEntity* marker = layer ? layer->GetChildByName(name.str()) : nullptr;
    // A missing or hidden marker counts as not visible, before clouds are considered at all.
    if (!marker || !marker->IsVisible()) {
        return false;
    }
    const enXml* state = CBroker::Instance().FindNodeNoCreate(GetCloudsBranch());
    if (!state) {
        // With no cloud state, a shown marker counts as visible.
        return true;
    }
    const CMatrix& place = marker->GetMatrix();
    for (const int32_t index : SplitLenient(state->GetStringSubParameterRet(hashstring("VisibleClouds"), kNoText))) {
        const CEntity* cloud = CloudWithModel(index);
        if (!cloud) {
            continue;
        }
        const CMatrix& m = cloud->GetMatrix();
        // Tests the marker's translation against each visible cloud; a single covering cloud hides
        // it.
        if (CoversPoint(*cloud, CVector2(place.m[3][0] - m.m[3][0], place.m[3][1] - m.m[3][1]))) {
            return false;
        }
    }
    return true;
}

void CAIMapFunctionality::BlinkMarker(const hashstring& name)
{
    CEntity* layer  = FindLayer(kMarkersLayer);
    CEntity* marker = layer ? layer->GetChildByName(name.str()) : nullptr;
    if (!marker) {
        return;
    }
    // Each marker keeps at most one highlight child found under the name kBlinker.
    if (CEntity* old = marker->GetChildByName(kBlinker)) {
        // Out of the way at once, so the new highlight is the one found by
        // name from now on.
        RemoveEntityNow(old);
    }
    CMatrix place   = IdentityMatrix;
    // Raised a little in z so the highlight sits apart from the marker plane.
    place.m[3][2]   = 0.001f;
    marker->SpawnChildEntity(hashstring_entityname(name == kHero ? "Map Blinker Hero" : "Map Blinker NPC"), place);
}

void CAIMapFunctionality::RemoveBlinkers()
{
    CEntity* layer = FindLayer(kMarkersLayer);
    if (!layer) {
        return;
    }
    for (CEntity* marker = layer->GetFirstChild(); marker; marker = marker->GetNext()) {
        // Removes at most one highlight per marker, the first found by name.
        if (CEntity* blinker = marker->GetChildByName(kBlinker)) {
            RemoveEntityNow(blinker);
        }
    }
}

bool CAIMapFunctionality::IsIconVisible(const hashstring& id) const
{
    const CScenarioTopic& topic = CScenarioTopic::Instance();
    // Two sources of visibility: the object's entity, which must exist and be visible globally, or
    // the scenario topic's own flag.
    if (m_bUseEntityVisibility) {
        const CEntity* entity = topic.GetObjectEntity(id, false);
        return entity && entity->IsVisibleGlobal();
    }
    return topic.IsObjectVisible(id, false);
}

void CAIMapFunctionality::RefreshObjectsLayer()
{
    CEntity* layer = FindLayer(kObjectsLayer);
    if (!layer) {
        return;
    }
    for (CEntity* icon = layer->GetFirstChild(); icon; icon = icon->GetNext()) {
        // Icons carry their object's ID as their name, which AddIcon sets.
        SetShown(*icon, IsIconVisible(hashstring(icon->GetName())));
    }
}

bool CAIMapFunctionality::RebuildObjectsLayer()
{
    CEntity* layer = FindLayer(kObjectsLayer);
    if (!layer) {
        return false;
    }
    // Old icons go at once, so the layer only ever holds icons from this rebuild.
    while (CEntity* icon = layer->GetFirstChild()) {
        RemoveEntityNow(icon);
    }
    std::vector<hashstring> ids;
    CScenarioTopic::Instance().GetScenarioObjectsIDs(ids);
    for (const hashstring& id : ids) {
        // The first hard failure stops the rebuild; objects after it get no icon and the result is
        // false.
        if (!AddIcon(*layer, id)) {
            return false;
        }
    }
    return true;
}

// One object's icon; false ends the rebuild, a skipped object is true.
bool CAIMapFunctionality::AddIcon(CEntity& layer, const hashstring& id)
{
    CDebugLog&        log  = CDebugLog::Instance();
    const std::string file = gaEntityManager::Instance().GetFileNameByEntityName(hashstring_entityname(id.str()));
    // An object with no entity file, no readable document or bVisibleOnTheMap set to false is
    // skipped without ending the rebuild.
    if (file.empty()) {
        return true;
    }
    const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(file);
    if (!document) {
        return true;
    }
    if (!document->GetBoolSubParameterRet(hashstring("bVisibleOnTheMap"), true)) {
        return true;
    }
    // MapModel is preferred; LEModel and then Model are fallbacks, logged at level 2 because they
    // are sized for the world.
    const enXml* modelElement = document->FindChild(hashstring("MapModel"));
    if (!modelElement) {
        modelElement = document->FindChild(hashstring("LEModel"));
        if (!modelElement) {
            modelElement = document->FindChild(hashstring("Model"));
        }
        if (!modelElement) {
            log.LogLevel(1, "Failed to obtain object model from the entity xml %s", file.c_str());
            return true;
        }
        log.LogLevel(2, "Entity \"%s\" does not use MapModel for the map.", file.c_str());
    }
    std::string modelFile;
    modelElement->GetStringAttribute(hashstring("FileName"), modelFile);
    tIconModel model;
    if (!ResolveIconModel("Models\\" + modelFile, model)) {
        return true;
    }
    CD3DFile* xFile = CXModelManager::Instance().GetModelByFileName(model.sXFile, true);
    if (!xFile) {
        return true;
    }
    tMaterial                           material;
    std::weak_ptr<CTexture>             texture;
    const std::vector<tDeferralVertex>* vertices = nullptr;
    const std::vector<uint16_t>*        indices  = nullptr;
    // Unlike the skips above, a model that yields no texture or mesh arrays ends the whole
    // rebuild.
    if (!xFile->GetDeferralInfo(material, texture) || !xFile->GetMeshArrays(vertices, indices)) {
        log.LogLevel(1, "Failed to obtain model deferral info from entity %s", file.c_str());
        return false;
    }
    CEntity* icon = layer.SpawnChildEntity(hashstring_entityname("SObject Map Icon"), IdentityMatrix);
    if (!icon) {
        return false;
    }
    CCustomD3DMesh* mesh = icon->GetModel() ? icon->GetModel()->GetCustomMesh() : nullptr;
    if (!mesh) {
        log.LogLevel(1, "Failed to obtain custom mesh from SObject Map Icon");
        return false;
    }
    mesh->SetTexture(texture);
    mesh->vertices.clear();
    mesh->vertices.reserve(vertices->size());
    // Each vertex is scaled per axis and enlarged, then laid flat with the map rotation; normals
    // are only rotated.
    const float enlarge = IconEnlargement(model, *vertices, m_fMapScale);
    for (const tDeferralVertex& v : *vertices) {
        const CVector3 sized(v.x * model.p3Scale.x * enlarge, v.y * model.p3Scale.y * enlarge,
                             v.z * model.p3Scale.z * enlarge);
        const CVector3 p = Vec3TransformCoord(sized, m_m4x4MapRotation);
        const CVector3 n = Vec3TransformNormal(CVector3(v.nx, v.ny, v.nz), m_m4x4MapRotation);
        tCustomVertex  out;
        out.x         = p.x;
        out.y         = p.y;
        out.z         = p.z;
        out.nx        = n.x;
        out.ny        = n.y;
        out.nz        = n.z;
        // White diffuse leaves the colour to the copied texture.
        out.dwDiffuse = 0xFFFFFFFFu;
        out.u         = v.u;
        out.v         = v.v;
        mesh->vertices.push_back(out);
    }
    mesh->indices = *indices;

    CVector3 world;
    // An object with no position loses the icon just made; this is a skip, and the rebuild goes
    // on.
    if (!CScenarioTopic::Instance().GetObjectPosition(id, world, false)) {
        RemoveEntityNow(icon);
        return true;
    }
    const CVector2 place = WorldToMap(world);
    CMatrix&       m     = icon->Matrix();
    // Each of the icon's three axis rows is rescaled to length m_fMapScale while keeping its
    // direction, e.g. a row of length 2 at scale 0.5 is multiplied by 0.25; a zero row stays as it
    // is.
    for (int row = 0; row < 3; ++row) {
        const float length = std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
        if (length != 0.0f) {
            const float scale = m_fMapScale / length;
            for (int col = 0; col < 3; ++col) {
                m.m[row][col] *= scale;
            }
        }
    }
    // An icon lower on the map lies nearer the viewer and draws over those
    // above it.
    m.m[3][0] = place.x;
    m.m[3][1] = place.y;
    // Example: map y 384 gives depth -0.005, and y 484 gives about -0.00565.
    m.m[3][2] = -0.005f - (place.y - 384.0f) * 6.510416e-6f;
    // The name is what RefreshObjectsLayer uses to look the object up again.
    icon->SetName(id.str());
    SetShown(*icon, IsIconVisible(id));
    return true;
}
