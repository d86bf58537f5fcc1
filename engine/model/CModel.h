#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/Status.h"
#include "engine/model/Bounds.h"
#include "engine/platform/render/RenderTypes.h"
#include "engine/shader/CRenderStateRecord.h"
#include "engine/xml/hashstring.h"

class CCustomD3DMesh;
class CD3DFile;
class CRenderDevice;
class CTexture;
class enShader;
class enXml;

// How a blended model's colour meets what is behind it.
enum eAlphaFunction : int32_t
{
    ALPHA_NORMAL = 0, ALPHA_ADD = 1, ALPHA_SATURATE = 2, ALPHA_TFACTOR = 3, ALPHA_TEST = 4
};

// Colours and power that replace those of every material of the model's X
// file. A negative red (or power) means "not given".
struct tMaterialOverride
{
    bool     bEnabled = false;
    CVector3 p3Diffuse;
    CVector3 p3Ambient;
    CVector3 p3Specular;
    float    fSpecularPower = 0.0f;
};

// The renderable of an entity: an X file from the X-model cache or a custom
// mesh built by code, with the settings that say how it draws. Filled from a
// "Model" description (Create) or cloned from a template and given an X file
// (CreateFromXFile); made through the model manager. The settings are public
// data: the entity, components and scripts write them, and whoever changes
// one that the state block holds calls DeleteStateBlocks. Main thread only.
class CModel
{
public:
    CModel();
    virtual ~CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    // Fills the model from a "Model" description. With `skipMesh` (templates)
    // no mesh is made and nothing is applied to one. False with a log line
    // for a missing or wrong document, a description without "FileName" and
    // without "bUseCustomMesh", and an X file that cannot be loaded; the
    // caller then deletes the model.
    bool Create(const std::string& descriptionFile, bool skipMesh);
    // The same from a "Model" element of any document (an entity's own, say);
    // relative names resolve against that document's file.
    bool Create(const enXml& description, bool skipMesh);
    // Gives the model the X file (the name taken as it is), its bounds, the
    // material override and the custom texture. False when it cannot load.
    bool CreateFromXFile(const std::string& xFileName);
    // A copy of every setting, with a shader of its own made again from the
    // description; no state block. Only templates (no mesh) are cloned: a
    // mesh the original owns is not carried over.
    std::unique_ptr<CModel> Clone() const;

    // Applies the material override and the custom texture to the mesh.
    bool ApplyMaterialAndTexture();
    // Puts the texture on every mesh of the X file or on the custom mesh.
    // False with a level-2 line when the model has neither.
    bool SetTexture(const std::weak_ptr<CTexture>& texture);

    void    SetAlpha(uint8_t alpha) { dwTextureFactor = (dwTextureFactor & 0x00FFFFFFu) | (uint32_t(alpha) << 24); }
    uint8_t GetAlpha() const        { return static_cast<uint8_t>(dwTextureFactor >> 24); }

    // Once per game tick: the frame index steps through the X file's frames.
    void NextFrame();

    int  AddClipPlane(const CPlane& plane);
    void SetClipPlane(int index, const CPlane& plane);
    void ClearClipPlanes() { clipPlanes.clear(); }

    // Recomputes box, sphere and radius from the X file; without one, the
    // radius from the current box.
    void UpdateBounds();

    // ---- render states ----
    // Records the model's state block (and its shader's set-up states).
    void RecordStateBlock(CRenderDevice& device);
    // Deletes the recorded block so that the next draw records a new one.
    void     DeleteStateBlocks();
    uint32_t GetStateBlock() const { return m_stateBlock; }
    // The texture factor as it reaches the device: premultiplied by its alpha
    // for blended Add and Saturate models.
    uint32_t GetDrawTextureFactor() const;
    // The per-draw states: texture factor, the block (recorded when
    // missing), the shader's per-draw states, lighting, texture transforms.
    void ApplyRenderStates(CRenderDevice& device);
    // Draws with this world matrix: a deferrable model joins a batch of the
    // deferral renderer; any other first flushes the batches (so they keep
    // their place in the drawing order), then sets its states, clip planes
    // and draws its mesh. Nothing without a device.
    void Render(CRenderDevice* device, const CMatrix& world);

    // True when the point (owning entity's space) lies strictly on the
    // positive side of every clip plane; true without planes.
    bool IsPointInsideClipPlanes(float x, float y, float z) const;
    CBox GetWorldBoundingBox(const CMatrix& world) const;

    // Device-object hooks; each first deletes the state block.
    tStatus InitDeviceObjects(CRenderDevice* device);
    tStatus RestoreDeviceObjects();
    tStatus InvalidateDeviceObjects();
    tStatus DeleteDeviceObjects();

    CD3DFile*       GetXFile() const { return m_pXFile; }
    CCustomD3DMesh* GetCustomMesh() const { return m_pCustomMesh.get(); }
    enShader*       GetCustomShader() const { return m_pCustomShader.get(); }
    const std::weak_ptr<CTexture>& GetCustomTexture() const { return m_customTexture; }
    const hashstring_filename&     GetDescriptionFile() const { return m_sDescriptionFile; }
    CRenderStateRecord&            GetRenderStateRecord() { return m_renderStateRecord; }
    // The model manager gives a description's custom mesh; tests give their own.
    void SetCustomMesh(std::unique_ptr<CCustomD3DMesh> mesh);

    // ---- settings (the "Model" description's keys) ----
    bool bUseCustomMesh = false;
    bool bCachable = true;
    bool bHasLocalTransform = false;
    bool bUseAlpha = false;
    bool bAlphaTest = false;
    bool bZWriteEnable = true;
    bool bZBufferEnable = true;
    bool b2D = false;
    bool bDeferrable = false;
    bool bEnableLighting = false;
    bool bEnableDynamicLighting = false;
    bool bCastShadow = false;
    bool bReceiveShadow = true;
    bool bNormalizeNormals = false;
    bool bEnableSpecular = false;
    bool bTextureTransform[2] = {false, false};

    CMatrix        m4x4Local = IdentityMatrix;
    eAlphaFunction eAlphaFunc = ALPHA_NORMAL;
    std::string    sName;
    int32_t        iFrameIndex = -1;           // -1: none chosen; frame 0 draws
    CBox           b3LocalBB = EmptyBox();
    float          fBoundingRadius = 0.0f;
    tSphere        localSphere;
    uint32_t       dwTextureFactor = 0xFFFFFFFFu;   // colour and alpha
    eCull          eCullMode = CULL_CW;
    eTextureAddress eTextureAddressMode = TADDRESS_WRAP;
    eTextureFilter eMipFilter = TEXF_POINT;
    eTextureFilter eMinMagFilter = TEXF_POINT;
    CMatrix        m4x4Texture[2] = {IdentityMatrix, IdentityMatrix};
    std::vector<CPlane> clipPlanes;            // in the mesh's own space
    tMaterialOverride materialOverride;

private:
    void ComputeBoundsFromXFile();
    void DrawMesh(CRenderDevice& device, const CMatrix& world);

    CD3DFile*                       m_pXFile = nullptr;
    bool                            m_bOwnsXFile = false;   // taken without caching
    std::unique_ptr<CCustomD3DMesh> m_pCustomMesh;
    std::unique_ptr<enShader>       m_pCustomShader;
    CRenderStateRecord              m_renderStateRecord;
    std::weak_ptr<CTexture>         m_customTexture;
    uint32_t                        m_stateBlock = 0;
    hashstring_filename             m_sDescriptionFile;
};

// "NONE", "POINT", "LINEAR", "ANISOTROPIC" in any letter case; anything else
// logs and gives POINT.
eTextureFilter ParseTextureFilterType(const std::string& name);

// Where the model reaches the application: the stretched-screen flag (the
// logical screen scaled onto the back buffer) makes every model sample with
// linear filters. The application sets it.
void SetModelStretchedScreen(bool stretched);
bool IsModelStretchedScreen();
