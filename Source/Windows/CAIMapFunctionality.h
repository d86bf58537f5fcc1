#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/xml/hashstring.h"

class CD3DFile;
class CEntity;
class CModel;
class CTexture;
struct tDeferralVertex;
class enXml;

// What the full map and the mini map share: the layers below the owner
// entity ("Clouds Layer", "SObjects Layer", "Markers Layer") kept in step
// with the world. It draws nothing itself. All lasting state lives in the
// map's broker branch (base + "\Clouds"), saved with the game branch, so the
// component saves nothing of its own.
//
// The dialog part is a virtual base: a subclass that is also a window has
// one dialog. Only subclasses are made by name.
class CAIMapFunctionality : public virtual CAIDialog
{
public:
    // The layers looked up by name below the map's entity; a map made
    // without one simply leaves that part out, so the demo data's test
    // holds them.
    static constexpr const char* kCloudsLayer  = "Clouds Layer";
    static constexpr const char* kObjectsLayer = "SObjects Layer";
    static constexpr const char* kMarkersLayer = "Markers Layer";

    explicit CAIMapFunctionality(CEntity& owner);
    // The defaults, then "fMapScale", "p3MapCenterShift",
    // "bEnableTraceInTheMovieMode" and "fCloudsHideTime" (seconds).
    explicit CAIMapFunctionality(const enXml& element);
    ~CAIMapFunctionality() override;

    // Collects the clouds on the first call and creates the broker cloud
    // state when there is none. No escape handling: subclasses call this from
    // their own Tick.
    void Tick() override;

    // Moves the markers onto their objects (rounded) and shows or hides them.
    void UpdateMarkers(bool heroOnly);
    // Every 20th call outside movie mode: moves the clouds under the hero
    // from "VisibleClouds" to "CloudsToHide".
    void UpdateClouds();
    // Starts the fade of the next cloud of "CloudsToHide" when asked and
    // advances every fade. Indices that name no cloud are dropped.
    void AnimateHidingClouds(bool takeNext);
    // Icons for the topic's scenario objects. False when the layer is
    // missing or the rebuild stopped on a failure (icons made so far stay).
    bool RebuildObjectsLayer();
    void RefreshObjectsLayer();
    // Brings the cloud entities in line with the broker state (after a load).
    void RestoreClouds();
    // Shown and under no cloud still listed as visible.
    bool IsMarkerVisible(const hashstring& name) const;
    // A fresh blinking highlight on the marker of that name.
    void BlinkMarker(const hashstring& name);
    void RemoveBlinkers();

    // World point to map coordinates (x and y; z of both unused).
    CVector2 WorldToMap(const CVector3& world) const;

    const std::string& GetBrokerBase() const { return m_sBrokerBase; }
    std::string        GetCloudsBranch() const { return m_sBrokerBase + "\\Clouds"; }
    float              GetMapScale() const { return m_fMapScale; }
    const CVector3&    GetMapCenterShift() const { return m_p3MapCenterShift; }
    int32_t            GetCloudHideTime() const { return m_iCloudHideTime; }
    const CVector2&    GetHeroMapPosition() const { return m_p2HeroMapPosition; }
    const std::vector<CEntity*>& GetClouds() const { return m_clouds; }
    int32_t            GetVisibleCloudsCount() const { return m_iVisibleCloudsCount; }
    size_t             GetHidingCount() const { return m_hiding.size(); }
    // The layer of that name among the owner's children, or null.
    CEntity* FindLayer(const char* name) const;

    // Values made whole: halves away from zero, a NaN as 0, the ends of the
    // 32-bit range past them.
    static int32_t RoundMarker(float value);
    // "1,2,3"; the empty list is the empty string.
    static std::string JoinIndices(const std::vector<int32_t>& indices);

protected:
    void SetBrokerBase(std::string base) { m_sBrokerBase = std::move(base); }
    void SetUseEntityVisibility(bool on) { m_bUseEntityVisibility = on; }

private:
    struct tHiding
    {
        int32_t iCloud = 0;
        int32_t iTicks = 0;
    };

    void CollectClouds();
    void EnsureCloudState();
    // The cloud of that index when it exists and has a model.
    CEntity* CloudWithModel(int32_t index) const;
    // The hit mask's mesh of the last X file met: the clouds share a few
    // models, so the uncovering check fetches each once.
    struct tMaskMesh
    {
        const CD3DFile*                     pFile = nullptr;
        bool                                bUsable = false;
        const std::vector<tDeferralVertex>* vertices = nullptr;
        const std::vector<uint16_t>*        indices = nullptr;
        std::weak_ptr<CTexture>             texture;
    };

    // Whether a point given relative to the cloud's place lies on it: its
    // model's box (inclusive) and hit mask.
    static bool CoversPoint(const CEntity& cloud, const CVector2& relative);
    static bool CoversPoint(const CEntity& cloud, const CVector2& relative, tMaskMesh& mask);
    bool IsIconVisible(const hashstring& id) const;
    bool AddIcon(CEntity& layer, const hashstring& id);

    std::string m_sBrokerBase = "Game\\Map";
    float       m_fMapScale   = 0.1f;
    CVector3    m_p3MapCenterShift;
    int32_t     m_iCloudHideTime = 10;
    bool        m_bUseEntityVisibility = false;
    bool        m_bEnableTraceInTheMovieMode = false;
    CVector2    m_p2HeroMapPosition;
    std::vector<CEntity*> m_clouds;   // children of "Clouds Layer", which outlive this list
    int32_t     m_iVisibleCloudsCount = -1;
    std::vector<tHiding> m_hiding;
    std::string          m_sReadVisibleClouds;   // "VisibleClouds" as last read, and its indices
    std::vector<int32_t> m_readVisibleClouds;
    int64_t     m_iUncoverTickCounter = 0;
    bool        m_bCloudsToCollect = true;
    CMatrix     m_m4x4MapRotation;
};
