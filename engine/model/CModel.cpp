/*
 * Reads a "Model" XML description into render settings: alpha, culling, filtering, depth,
 * lighting, a local transform, a texture shift, a material override, a custom texture and a custom
 * shader. It also picks the geometry, either a custom mesh made by the model manager or an X file
 * from CXModelManager. Render hands the model to the deferral renderer when it can; otherwise it
 * flushes the batch, applies the model's states and draws directly, with user clip planes moved
 * into vertex space. A non-cachable X file is owned by the model, and only then do the device
 * lifecycle methods restore, invalidate or delete it. Clone copies the settings and shares only an
 * X file the source does not own.
 */
#include "engine/model/CModel.h"

#include <strings.h>

#include <cmath>

#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CXModelManager.h"
#include "engine/model/enModelManager.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CDeferralRenderer.h"
#include "engine/shader/enShader.h"
#include "engine/shader/enShaderManager.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace {

// Keys matched against the description: the tag, the Name attribute and the sub-parameters, each
// read with the typed getter its prefix suggests (b bool, s string, p3 vector, dw dword, f float).
const hashstring kModel("Model");
const hashstring kName("Name");
const hashstring kUseCustomMesh("bUseCustomMesh");
const hashstring kCustomMeshClass("sCustomMeshClass");
const hashstring kFileName("FileName");
const hashstring kUseAlpha("bUseAlpha");
const hashstring kAlphaFunction("sAlphaFunction");
const hashstring kCullMode("sCullMode");
const hashstring kTextureAddressMode("sTextureAddressMode");
const hashstring kMipFilter("sMIPFilter");
const hashstring kMinMagFilter("sMINMAGFilter");
const hashstring kZBufferEnable("bZBufferEnable");
const hashstring kZWriteEnable("bZWriteEnable");
const hashstring kEnableLighting("bEnableLighting");
const hashstring kEnableDynamicLighting("bEnableDynamicLighting");
const hashstring kCastShadow("bCastShadow");
const hashstring kReceiveShadow("bReceiveShadow");
const hashstring kNormalizeNormals("bNormalizeNormals");
const hashstring kTextureFactor("dwTextureFactor");
const hashstring k2D("b2D");
const hashstring kCachable("bCachable");
const hashstring kDeferrable("bDeferrable");
const hashstring kPosition("p3Position");
const hashstring kRotation("p3Rotation");
const hashstring kScale("p3Scale");
const hashstring kShiftUVW("p3ShiftUVW");
const hashstring kDiffuseColor("p3DiffuseColor");
const hashstring kAmbientColor("p3AmbientColor");
const hashstring kEnableSpecular("bEnableSpecular");
const hashstring kSpecularColor("p3SpecularColor");
const hashstring kSpecularPower("fSpecularPower");
const hashstring kCustomTexture("sCustomTexture");
const hashstring kCustomShader("sCustomShader");

// Case-insensitive, so "add", "Add" and "ADD" all select the same option.
bool EqualsNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// A matrix that cannot be inverted stands for its own inverse.
CMatrix InverseOrSelf(const CMatrix& m)
{
    CMatrix inverse;
    // A matrix with a zero scale on one axis has determinant 0, so it is returned unchanged rather
    // than inverted.
    return MatrixDeterminant(m) != 0.0f && MatrixInverse(m, inverse) ? inverse : m;
}

// Row i of `m` scaled to `length`; a zero row stays.
void ScaleRow(CMatrix& m, int row, float length)
{
    // Only the first three columns count. For example, row (0.6, 0.8, 0) scaled to length 2
    // becomes (1.2, 1.6, 0); row 3 holds the translation and is not meant for this.
    const float current = std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
    if (current == 0.0f) {
        return;
    }
    for (int column = 0; column < 3; ++column) {
        m.m[row][column] *= length / current;
    }
}

tTextureDesc CustomTextureRequest()
{
    return tTextureDesc{};   // file size, full chain, managed, linear with dither, no colour key
}

// Enumeration callback: context must point at a tMaterialOverride. A negative x component (or
// negative power) means "not given" and leaves that field alone. Ambient is also copied to
// emissive, and alpha is forced to 1. Returns true for every mesh.
bool ApplyMaterialToMesh(CD3DMesh& mesh, void* context)
{
    const tMaterialOverride& o = *static_cast<const tMaterialOverride*>(context);
    for (tMaterial& material : mesh.Materials()) {
        if (o.p3Diffuse.x >= 0.0f) {
            material.diffuse = tColorValue{o.p3Diffuse.x, o.p3Diffuse.y, o.p3Diffuse.z, 1.0f};
        }
        if (o.p3Ambient.x >= 0.0f) {
            material.ambient = tColorValue{o.p3Ambient.x, o.p3Ambient.y, o.p3Ambient.z, 1.0f};
            material.emissive = material.ambient;
        }
        if (o.p3Specular.x >= 0.0f) {
            material.specular = tColorValue{o.p3Specular.x, o.p3Specular.y, o.p3Specular.z, 1.0f};
        }
        if (o.fSpecularPower >= 0.0f) {
            material.power = o.fSpecularPower;
        }
    }
    return true;
}

}  // namespace

// Unknown names are logged and fall back to POINT, so a typo still yields a usable filter.
eTextureFilter ParseTextureFilterType(const std::string& name)
{
    if (EqualsNoCase(name, "NONE")) {
        return TEXF_NONE;
    }
    if (EqualsNoCase(name, "POINT")) {
        return TEXF_POINT;
    }
    if (EqualsNoCase(name, "LINEAR")) {
        return TEXF_LINEAR;
    }
    if (EqualsNoCase(name, "ANISOTROPIC")) {
        return TEXF_ANISOTROPIC;
    }
    CDebugLog::Instance().LogLevel(1, "Unknown texture filter type met: %s. Setting POINT.", name.c_str());
    return TEXF_POINT;
}

CModel::CModel() = default;

CModel::~CModel()
{
    // The model is removed from the deferral renderer before DeleteDeviceObjects frees the owned X
    // file, the custom mesh and the shader.
    CDeferralRenderer::Instance().ForgetModel(*this);
    DeleteDeviceObjects();
}

void CModel::SetCustomMesh(std::unique_ptr<CCustomD3DMesh> mesh)
{
    m_pCustomMesh = std::move(mesh);
}

bool CModel::Create(const std::string& descriptionFile, bool skipMesh)
{
    const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(descriptionFile);
    // A description the XML cache cannot supply fails without logging here.
    if (!document) {
        return false;
    }
    return Create(*document, skipMesh);
}

bool CModel::Create(const enXml& root, bool skipMesh)
{
    // Stored first because it is the base for relative paths and the name in logs. Clone also uses
    // it later to re-read the document for the shader request.
    m_sDescriptionFile = root.GetFileName();
    const char* const file = m_sDescriptionFile.c_str();
    if (root.GetTag() != kModel) {
        CDebugLog::Instance().LogLevel(1, "Failed to create Model by XML: %s -- tag name must be \"Model\".", file);
        return false;
    }
    // The name is optional; without the attribute sName keeps its current value.
    root.GetStringAttribute(kName, sName);

    root.GetBoolSubParameter(kUseCustomMesh, bUseCustomMesh);
    std::string xFileName;
    const bool hasFileName = root.GetStringSubParameter(kFileName, xFileName);
    // With skipMesh the description may name no geometry at all; only settings are read.
    if (!hasFileName && !bUseCustomMesh && !skipMesh) {
        CDebugLog::Instance().LogLevel(1,
                                       "Failed to create Model by Xml \"%s\". Model file was not specified and custom "
                                       "mesh use flag was not set.",
                                       file);
        return false;
    }

    root.GetBoolSubParameter(kUseAlpha, bUseAlpha);
    // Reset on every Create, so an absent or empty sAlphaFunction means Normal.
    eAlphaFunc = ALPHA_NORMAL;
    std::string text;
    if (root.GetStringSubParameter(kAlphaFunction, text) && !text.empty()) {
        if (EqualsNoCase(text, "Normal")) {
            eAlphaFunc = ALPHA_NORMAL;
        } else if (EqualsNoCase(text, "Add")) {
            eAlphaFunc = ALPHA_ADD;
        } else if (EqualsNoCase(text, "Saturate")) {
            eAlphaFunc = ALPHA_SATURATE;
        } else if (EqualsNoCase(text, "TFactor")) {
            eAlphaFunc = ALPHA_TFACTOR;
        } else if (EqualsNoCase(text, "Test")) {
            eAlphaFunc = ALPHA_TEST;
            // Test replaces blending with alpha testing, so the bUseAlpha-based defaults below (no
            // shadow receiving, no Z writes) do not apply to it.
            bUseAlpha = false;
            bAlphaTest = true;
        } else {
            CDebugLog::Instance().LogLevel(
                1, "Warning! Unknown alpha function specified: %s. Applying \"Normal\". (%s).", text.c_str(), file);
        }
    }
    // Set before bReceiveShadow is read below, so an explicit value in the description still wins
    // over this default.
    if (bUseAlpha) {
        bReceiveShadow = false;
    }

    // Unknown cull or address names keep the current value silently, unlike the filter names.
    if (root.GetStringSubParameter(kCullMode, text)) {
        if (EqualsNoCase(text, "CCW")) {
            eCullMode = CULL_CCW;
        } else if (EqualsNoCase(text, "CW")) {
            eCullMode = CULL_CW;
        } else if (EqualsNoCase(text, "NONE")) {
            eCullMode = CULL_NONE;
        }
    }
    if (root.GetStringSubParameter(kTextureAddressMode, text)) {
        if (EqualsNoCase(text, "WRAP")) {
            eTextureAddressMode = TADDRESS_WRAP;
        } else if (EqualsNoCase(text, "MIRROR")) {
            eTextureAddressMode = TADDRESS_MIRROR;
        } else if (EqualsNoCase(text, "CLAMP")) {
            eTextureAddressMode = TADDRESS_CLAMP;
        }
    }
    if (root.GetStringSubParameter(kMipFilter, text)) {
        eMipFilter = ParseTextureFilterType(text);
    }
    if (root.GetStringSubParameter(kMinMagFilter, text)) {
        eMinMagFilter = ParseTextureFilterType(text);
    }

    // Same ordering as the shadow default: an explicit bZWriteEnable read next overrides it.
    if (bUseAlpha) {
        bZWriteEnable = false;
    }
    root.GetBoolSubParameter(kZBufferEnable, bZBufferEnable);
    root.GetBoolSubParameter(kZWriteEnable, bZWriteEnable);
    root.GetBoolSubParameter(kEnableLighting, bEnableLighting);
    root.GetBoolSubParameter(kEnableDynamicLighting, bEnableDynamicLighting);
    root.GetBoolSubParameter(kCastShadow, bCastShadow);
    root.GetBoolSubParameter(kReceiveShadow, bReceiveShadow);
    root.GetBoolSubParameter(kNormalizeNormals, bNormalizeNormals);
    root.GetDwordSubParameter(kTextureFactor, dwTextureFactor);
    root.GetBoolSubParameter(k2D, b2D);
    root.GetBoolSubParameter(kCachable, bCachable);
    root.GetBoolSubParameter(kDeferrable, bDeferrable);

    // Geometry comes from one source: the model manager builds a custom mesh by class name, or the
    // X file is fetched by a path resolved against the description file. A missing X file fails
    // Create but leaves the settings read so far in place.
    if (!skipMesh) {
        if (bUseCustomMesh) {
            std::string meshClass;
            root.GetStringSubParameter(kCustomMeshClass, meshClass);
            // An unknown class leaves the model without a mesh; the manager logs it.
            m_pCustomMesh.reset(gaModelManager::Instance().CreateCustomMesh(*this, meshClass));
        } else {
            m_pXFile = CXModelManager::Instance().GetModelByFileName(ResolveRelativePath(xFileName, file), bCachable);
            if (!m_pXFile) {
                return false;
            }
            // A non-cachable file belongs to this model alone; DeleteDeviceObjects destroys and
            // deletes it.
            m_bOwnsXFile = !bCachable;
        }
    }

    // Scale defaults to 1 so a missing p3Scale means no scaling.
    CVector3 position, rotation, scale(1.0f, 1.0f, 1.0f);
    const bool hasPosition = root.GetVector3SubParameter(kPosition, position);
    const bool hasRotation = root.GetVector3SubParameter(kRotation, rotation);
    const bool hasScale = root.GetVector3SubParameter(kScale, scale);
    // The transform is built only when some value is given and differs from identity. Position 0,
    // rotation 0 and scale (1, 1, 1) all given still set no local transform.
    if ((hasPosition || hasRotation || hasScale) &&
        (Vec3LengthSq(position) > kFloatEpsilon || Vec3LengthSq(rotation) > kFloatEpsilon ||
         Vec3LengthSq(scale - CVector3(1.0f, 1.0f, 1.0f)) > kFloatEpsilon)) {
        // Degrees to radians: 90 becomes kPi / 2. Rotations compose X, then Y, then Z.
        const float toRadians = (1.0f / 180.0f) * kPi;
        CMatrix m = MatrixRotationX(rotation.x * toRadians) * MatrixRotationY(rotation.y * toRadians) *
                    MatrixRotationZ(rotation.z * toRadians);
        // Each row of a rotation matrix has length 1, so after scaling, row i has exactly the
        // given scale component as its length.
        ScaleRow(m, 0, scale.x);
        ScaleRow(m, 1, scale.y);
        ScaleRow(m, 2, scale.z);
        // Translation sits in row 3, the row-vector convention that the matrix products here
        // follow.
        m.m[3][0] = position.x;
        m.m[3][1] = position.y;
        m.m[3][2] = position.z;
        m.m[3][3] = 1.0f;
        m4x4Local = m;
        bHasLocalTransform = true;
    }
    if (b2D && !bUseCustomMesh) {
        // A flat model lies in the x-z plane of its file (as the hit-mask
        // test reads it); a quarter turn about x lays it in the screen
        // camera's x-y plane.
        m4x4Local = m4x4Local * MatrixRotationX(kPi / 2.0f);
        bHasLocalTransform = true;
    }

    CVector3 shift;
    if (root.GetVector3SubParameter(kShiftUVW, shift) && Vec3LengthSq(shift) > kFloatEpsilon) {
        // Written to both rows 2 and 3. A coordinate vector whose third or fourth component is 1
        // picks up the shift from row 2 or row 3, respectively.
        m4x4Texture[0].m[2][0] = shift.x;
        m4x4Texture[0].m[3][0] = shift.x;
        m4x4Texture[0].m[2][1] = shift.y;
        m4x4Texture[0].m[3][1] = shift.y;
        bTextureTransform[0] = true;
    }

    // Comes after the mesh and local transform are set, so the bounds include m4x4Local. Without
    // an X file, the existing box is kept.
    ComputeBoundsFromXFile();

    // The -1 in x marks each colour as not given, which ApplyMaterialToMesh checks. Each read call
    // is on the left of ||, so it runs even once overridden is already true.
    materialOverride.p3Diffuse.x = -1.0f;
    materialOverride.p3Ambient.x = -1.0f;
    materialOverride.p3Specular.x = -1.0f;
    materialOverride.fSpecularPower = -1.0f;
    bool overridden = root.GetVector3SubParameter(kDiffuseColor, materialOverride.p3Diffuse);
    overridden = root.GetVector3SubParameter(kAmbientColor, materialOverride.p3Ambient) || overridden;
    root.GetBoolSubParameter(kEnableSpecular, bEnableSpecular);
    // Specular colour and power are read only when specular is enabled; otherwise they stay at -1.
    if (bEnableSpecular) {
        overridden = root.GetVector3SubParameter(kSpecularColor, materialOverride.p3Specular) || overridden;
        overridden = root.GetFloatSubParameter(kSpecularPower, materialOverride.fSpecularPower) || overridden;
    }
    materialOverride.bEnabled = overridden;

    if (root.GetStringSubParameter(kCustomTexture, text)) {
        // Only a weak reference is kept; the texture cache holds the texture.
        m_customTexture = CTextureCache::Instance().GetTexture(ResolveRelativePath(text, file), CustomTextureRequest());
    }
    // With skipMesh there is no geometry to take the material or texture.
    if (!skipMesh) {
        ApplyMaterialAndTexture();
    }
    if (root.GetStringSubParameter(kCustomShader, text)) {
        // The description's file name is passed along with the request string.
        m_pCustomShader.reset(enShaderManager::CreateShader(text, file));
    }
    return true;
}

// Uses the current bCachable, which decides ownership as in Create. The path is taken as given,
// not resolved against a description file.
bool CModel::CreateFromXFile(const std::string& xFileName)
{
    CD3DFile* const file = CXModelManager::Instance().GetModelByFileName(xFileName, bCachable);
    if (!file) {
        return false;
    }
    m_pXFile = file;
    m_bOwnsXFile = !bCachable;
    ComputeBoundsFromXFile();
    ApplyMaterialAndTexture();
    return true;
}

void CModel::ComputeBoundsFromXFile()
{
    if (m_pXFile) {
        // A frame index of -1 is passed for the box. The sphere comes from the file under the same
        // local transform.
        b3LocalBB = m_pXFile->GetBoundingBox(m4x4Local, -1);
        localSphere = m_pXFile->GetBoundingSphere(m4x4Local);
    }
    // Takes the largest absolute coordinate per axis, so the radius covers the box around the
    // origin. For example, min (-1, -2, 0) and max (3, 1, 4) give extent (3, 2, 4) and radius
    // sqrt(29) ≈ 5.39.
    const CVector3 extent(std::max(std::fabs(b3LocalBB.vMin.x), std::fabs(b3LocalBB.vMax.x)),
                          std::max(std::fabs(b3LocalBB.vMin.y), std::fabs(b3LocalBB.vMax.y)),
                          std::max(std::fabs(b3LocalBB.vMin.z), std::fabs(b3LocalBB.vMax.z)));
    fBoundingRadius = Vec3Length(extent);
}

void CModel::UpdateBounds()
{
    ComputeBoundsFromXFile();
}

std::unique_ptr<CModel> CModel::Clone() const
{
    // Neither the custom mesh nor ownership is copied: the clone starts with m_bOwnsXFile false
    // and no custom mesh.
    auto clone = std::make_unique<CModel>();
    clone->bUseCustomMesh = bUseCustomMesh;
    clone->bCachable = bCachable;
    clone->bHasLocalTransform = bHasLocalTransform;
    clone->bUseAlpha = bUseAlpha;
    clone->bAlphaTest = bAlphaTest;
    clone->bZWriteEnable = bZWriteEnable;
    clone->bZBufferEnable = bZBufferEnable;
    clone->b2D = b2D;
    clone->bDeferrable = bDeferrable;
    clone->bEnableLighting = bEnableLighting;
    clone->bEnableDynamicLighting = bEnableDynamicLighting;
    clone->bCastShadow = bCastShadow;
    clone->bReceiveShadow = bReceiveShadow;
    clone->bNormalizeNormals = bNormalizeNormals;
    clone->bEnableSpecular = bEnableSpecular;
    clone->bTextureTransform[0] = bTextureTransform[0];
    clone->bTextureTransform[1] = bTextureTransform[1];
    // A shared X file only: a file or mesh this model owns would be deleted
    // twice. Templates hold neither.
    clone->m_pXFile = m_bOwnsXFile ? nullptr : m_pXFile;
    clone->m4x4Local = m4x4Local;
    clone->eAlphaFunc = eAlphaFunc;
    clone->sName = sName;
    clone->iFrameIndex = iFrameIndex;
    clone->m_renderStateRecord = m_renderStateRecord;
    clone->b3LocalBB = b3LocalBB;
    clone->fBoundingRadius = fBoundingRadius;
    clone->localSphere = localSphere;
    clone->dwTextureFactor = dwTextureFactor;
    clone->eCullMode = eCullMode;
    clone->eTextureAddressMode = eTextureAddressMode;
    clone->eMipFilter = eMipFilter;
    clone->eMinMagFilter = eMinMagFilter;
    clone->m4x4Texture[0] = m4x4Texture[0];
    clone->m4x4Texture[1] = m4x4Texture[1];
    clone->clipPlanes = clipPlanes;
    clone->materialOverride = materialOverride;
    clone->m_customTexture = m_customTexture;
    clone->m_sDescriptionFile = m_sDescriptionFile;
    // Only a source that has a shader re-reads the document. If the document or its sCustomShader
    // entry is gone, the clone gets no shader.
    if (m_pCustomShader) {
        // A shader belongs to one model: the clone asks for its own from the
        // same request (the document cache still holds the description).
        const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(m_sDescriptionFile.str());
        std::string request;
        if (document && document->GetStringSubParameter(kCustomShader, request)) {
            clone->m_pCustomShader.reset(enShaderManager::CreateShader(request, m_sDescriptionFile.str()));
        }
    }
    return clone;
}

bool CModel::ApplyMaterialAndTexture()
{
    // Overwrites the materials stored in the X file's meshes in place, not a copy held by this
    // model. Custom meshes get no override.
    if (materialOverride.bEnabled && m_pXFile) {
        m_pXFile->EnumMeshes(&ApplyMaterialToMesh, &materialOverride);
    }
    const std::shared_ptr<CTexture> texture = m_customTexture.lock();
    // No texture, or an expired one, counts as success with nothing done.
    if (!texture) {
        return true;
    }
    if (!m_pCustomMesh && !m_pXFile) {
        CDebugLog::Instance().LogLevel(2, "CModel::Create(): Can't apply custom texture -- mesh is not specified (%s).",
                                       m_sDescriptionFile.c_str());
        return true;
    }
    // A cachable file is the one from the model manager, so the texture is set on that file, not a
    // copy for this model.
    if (bCachable && m_pXFile) {
        CDebugLog::Instance().LogLevel(2, "CModel::Create(): Warning! Applying custom texture to cacheable mesh (%s) (%s).",
                                       m_sDescriptionFile.c_str(), texture->GetKey().c_str());
    }
    SetTexture(m_customTexture);
    return true;
}

bool CModel::SetTexture(const std::weak_ptr<CTexture>& texture)
{
    // Both meshes receive the texture when both exist.
    if (!m_pCustomMesh && !m_pXFile) {
        CDebugLog::Instance().LogLevel(2, "CModel::SetTexture(): Can't apply custom texture -- mesh is not specified (%s).",
                                       m_sDescriptionFile.c_str());
        return false;
    }
    if (m_pXFile) {
        m_pXFile->SetTexture(texture);
    }
    if (m_pCustomMesh) {
        m_pCustomMesh->SetTexture(texture);
    }
    return true;
}

void CModel::NextFrame()
{
    if (!m_pXFile) {
        return;
    }
    const int32_t count = m_pXFile->GetFrameCount();
    // Wraps to 0. With 3 frames the index goes 0, 1, 2, 0. A count of 0 leaves the index
    // unchanged.
    if (count != 0 && ++iFrameIndex >= count) {
        iFrameIndex = 0;
    }
}

int CModel::AddClipPlane(const CPlane& plane)
{
    // The returned index is what SetClipPlane takes. There is no limit here; DrawMesh applies the
    // device's.
    clipPlanes.push_back(plane);
    return static_cast<int>(clipPlanes.size()) - 1;
}

void CModel::SetClipPlane(int index, const CPlane& plane)
{
    // Out-of-range indices are ignored.
    if (index >= 0 && static_cast<size_t>(index) < clipPlanes.size()) {
        clipPlanes[static_cast<size_t>(index)] = plane;
    }
}

bool CModel::IsPointInsideClipPlanes(float x, float y, float z) const
{
    if (clipPlanes.empty()) {
        return true;
    }
    // The point is taken through the inverse local transform and then the inverse file matrix,
    // into the space the planes are stated in. A point exactly on a plane counts as outside.
    CMatrix toMesh = InverseOrSelf(m4x4Local);
    if (m_pXFile) {
        toMesh = toMesh * InverseOrSelf(m_pXFile->GetMatrix());
    }
    const CVector4 r = Vec4Transform(CVector4(x, y, z, 1.0f), toMesh);
    for (const CPlane& p : clipPlanes) {
        if (p.a * r.x + p.b * r.y + p.c * r.z + p.d <= 0.0f) {
            return false;
        }
    }
    return true;
}

CBox CModel::GetWorldBoundingBox(const CMatrix& world) const
{
    // Local before world in row-vector order, the same placement Render uses. The custom mesh
    // takes precedence over the X file.
    const CMatrix m = bHasLocalTransform ? m4x4Local * world : world;
    if (m_pCustomMesh) {
        return m_pCustomMesh->GetBoundingBox(m);
    }
    return m_pXFile ? m_pXFile->GetBoundingBox(m, iFrameIndex) : EmptyBox();
}

void CModel::Render(CRenderDevice* device, const CMatrix& world)
{
    if (!device) {
        return;
    }
    const CMatrix placed = bHasLocalTransform ? m4x4Local * world : world;
    CDeferralRenderer& deferral = CDeferralRenderer::Instance();
    if (bDeferrable) {
        // Batched geometry cannot be clipped per model; a model the renderer
        // refuses once is never offered again.
        if (!clipPlanes.empty() || !deferral.Add(*device, m_renderStateRecord, *this, placed)) {
            // Once cleared, bDeferrable stays false for this model, so later frames go straight to
            // the direct path.
            bDeferrable = false;
        } else {
            return;
        }
    }
    // Whatever was batched before this model is drawn before it.
    deferral.Flush();
    ApplyRenderStates(*device);
    DrawMesh(*device, placed);
}

void CModel::DrawMesh(CRenderDevice& device, const CMatrix& world)
{
    // Capped by the device caps; the warning is logged only once per process, via the static flag.
    const size_t planes = std::min<size_t>(clipPlanes.size(), device.GetCaps().maxUserClipPlanes);
    if (planes < clipPlanes.size()) {
        static bool s_bLogged = false;
        if (!s_bLogged) {
            s_bLogged = true;
            CDebugLog::Instance().LogLevel(1, "Warning: a model has %i clip planes, the device takes %i; the rest are ignored.",
                                           static_cast<int>(clipPlanes.size()), static_cast<int>(planes));
        }
    }
    if (planes > 0) {
        // One enable bit per plane: 3 planes give mask 0b111 = 7.
        device.SetRenderState(RS_CLIPPLANEENABLE, (1u << planes) - 1);
        // Planes are stated in the mesh's own vertex space; the device wants
        // them where the vertices end up.
        const CMatrix full = m_pXFile ? world * m_pXFile->GetMatrix() : MirroredWorld(world);
        const CMatrix inverse = InverseOrSelf(full);
        for (size_t i = 0; i < planes; ++i) {
            const CPlane& p = clipPlanes[i];
            // M⁻¹ × plane as a column.
            float sent[4];
            for (int row = 0; row < 4; ++row) {
                sent[row] = inverse.m[row][0] * p.a + inverse.m[row][1] * p.b + inverse.m[row][2] * p.c +
                            inverse.m[row][3] * p.d;
            }
            device.SetClipPlane(static_cast<uint32_t>(i), sent);
        }
    }
    if (m_pCustomMesh) {
        m_pCustomMesh->Render(device, world);
    } else if (m_pXFile) {
        // A negative frame index draws frame 0.
        m_pXFile->Render(device, world, iFrameIndex < 0 ? 0 : iFrameIndex);
    }
    if (planes > 0) {
        // Clipping is turned off again so later draws are not clipped by this model's planes.
        device.SetRenderState(RS_CLIPPLANEENABLE, 0);
    }
}

tStatus CModel::InitDeviceObjects(CRenderDevice*)
{
    // The device argument is unused; only the state blocks are dropped.
    DeleteStateBlocks();
    return STATUS_OK;
}

tStatus CModel::RestoreDeviceObjects()
{
    DeleteStateBlocks();
    // Only an owned X file is restored here, and only if a device is available.
    if (m_bOwnsXFile && m_pXFile) {
        if (CRenderDevice* const device = CRenderServices::GetDevice()) {
            m_pXFile->RestoreDeviceObjects(*device);
        }
    }
    return m_pCustomMesh ? m_pCustomMesh->RestoreDeviceObjects(CRenderServices::GetDevice()) : STATUS_OK;
}

tStatus CModel::InvalidateDeviceObjects()
{
    DeleteStateBlocks();
    // Like restore, a shared X file is left to whoever owns it.
    if (m_bOwnsXFile && m_pXFile) {
        m_pXFile->InvalidateDeviceObjects();
    }
    return m_pCustomMesh ? m_pCustomMesh->InvalidateDeviceObjects() : STATUS_OK;
}

tStatus CModel::DeleteDeviceObjects()
{
    DeleteStateBlocks();
    // Ownership is cleared with the pointer, so a second call does nothing to the file. A shared
    // file pointer stays as it is.
    if (m_bOwnsXFile && m_pXFile) {
        m_pXFile->Destroy();
        delete m_pXFile;
        m_pXFile = nullptr;
        m_bOwnsXFile = false;
    }
    if (m_pCustomMesh) {
        // Invalidated before release, so its device objects are let go first.
        m_pCustomMesh->InvalidateDeviceObjects();
        m_pCustomMesh.reset();
    }
    m_pCustomShader.reset();
    return STATUS_OK;
}
