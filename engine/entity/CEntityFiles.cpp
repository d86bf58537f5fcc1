// The entity's description (entity files) and its saved state.
#include "engine/base/MathTypes.h"
#include "engine/entity/CEntity.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "engine/components/CAICoreComponents.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/C_AI.h"
#include "engine/entity/EntityMath.h"
#include "engine/entity/EntityModelSource.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/files/Paths.h"
#include "engine/font/CD3DFont.h"
#include "engine/font/FontFlags.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "engine/xml/CXmlCache.h"

namespace
{
// Shared empty default for the ...Ret getters when a key is absent.
const std::string kNoText;
const std::string kDefaultClassID = "COstEntity";
// Keys of the description and the saved state, interned once.
struct tKeys
{
    hashstring Entity{"Entity"}, Name{"Name"}, bNeedsWorldBB{"bNeedsWorldBB"}, bFastWorldBBCalc{"bFastWorldBBCalc"};
    hashstring bVisible{"bVisible"}, bInheritVisibility{"bInheritVisibility"}, bViewOriented{"bViewOriented"};
    hashstring bParentRelativeTransform{"bParentRelativeTransform"};
    hashstring bLazyGlobalMatrixUpdate{"bLazyGlobalMatrixUpdate"}, bPausable{"bPausable"}, bTextLabel{"bTextLabel"};
    hashstring sFontName{"sFontName"}, dwTextColor{"dwTextColor"}, sDefaultText{"sDefaultText"}, Value{"Value"};
    hashstring sTextFlags{"sTextFlags"}, Model{"Model"}, FileName{"FileName"}, Template{"Template"};
    hashstring sHitGroup{"sHitGroup"}, sHitsWith{"sHitsWith"}, p3Position{"p3Position"}, p3Rotation{"p3Rotation"};
    hashstring p3Scale{"p3Scale"}, SubEntityList{"SubEntityList"}, SubEntity{"SubEntity"}, AIList{"AIList"};
    hashstring PrefixAIList{"PrefixAIList"}, AI{"AI"}, SuffixAIList{"SuffixAIList"}, AIPhysics{"AIPhysics"};
    hashstring AILifeTime{"AILifeTime"}, iRenderPriority{"iRenderPriority"};
    hashstring sClassID{"sClassID"}, iID{"iID"}, iSpawnerID{"iSpawnerID"}, bVisibleGlobal{"bVisibleGlobal"};
    hashstring bKilled{"bKilled"}, ap4TextClipPlanes{"ap4TextClipPlanes"}, b3LocalBB{"b3LocalBB"};
    hashstring b3WorldBB{"b3WorldBB"}, p3LocalBSphereOrigin{"p3LocalBSphereOrigin"};
    hashstring fLocalBSphereRadius{"fLocalBSphereRadius"}, p3WorldBSphereOrigin{"p3WorldBSphereOrigin"};
    hashstring fWorldBSphereRadius{"fWorldBSphereRadius"}, m4x4Matrix{"m4x4Matrix"};
    hashstring m4x4GlobalMatrix{"m4x4GlobalMatrix"}, m4x4TrajectoryMatrix{"m4x4TrajectoryMatrix"};
};

// The keys are built on the first call, as a function-local static, and shared afterwards.
const tKeys& Keys()
{
    static const tKeys keys;
    return keys;
}

bool ReadPoint(const enXml& element, const hashstring& key, CVector3& out)
{
    std::string text;
    if (!element.GetStringSubParameter(key, text)) {
        return false;
    }
    CVector3 p;
    // All three numbers must parse and be finite, or `out` is left as it was. "1,2,3" gives
    // (1,2,3); "1,2" returns false.
    if (std::sscanf(text.c_str(), "%f,%f,%f", &p.x, &p.y, &p.z) != 3 || !AllFinite(&p.x, 3)) {
        return false;
    }
    out = p;
    return true;
}

void WritePoint(enXml& element, const hashstring& key, const CVector3& p)
{
    char text[96];
    // %g writes the shortest form (1.5 as "1.5"), which ReadPoint parses back.
    std::snprintf(text, sizeof(text), "%g,%g,%g", p.x, p.y, p.z);
    element.SetStringSubParameter(key, text);
}

// Saved values from damaged files must not bring NaN into the tree: a value
// that does not parse or is not finite leaves the field as it was.
void ReadFiniteFloat(const enXml& element, const hashstring& key, float& field)
{
    float value = 0.0f;
    if (element.GetFloatSubParameter(key, value) && std::isfinite(value)) {
        field = value;
    }
}

void ReadFiniteBox(const enXml& element, const hashstring& key, CBox& field)
{
    CBox box;
    if (element.GetBoxSubParameter(key, box) && IsFinite(box)) {
        field = box;
    }
}

void ReadFiniteMatrix(const enXml& element, const hashstring& key, CMatrix& field)
{
    CMatrix m;
    // A matrix that does not parse or is not finite leaves the field as it was.
    if (element.GetMatrixSubParameter(key, m) && IsFiniteFast(m)) {
        field = m;
    }
}

// The program names documents "X.xml" and stores them as "X.lbm"; the cache
// knows a document by the file it read. Entities keep (and saves write) the
// name the program uses.
hashstring_filename DocumentName(const hashstring_filename& stored)
{
    const std::string& text = stored.str();
    const size_t n = text.size();
    // The extension test is case-sensitive. "Entities\\Tree.lbm" becomes "Entities\\Tree.xml",
    // while "Tree.LBM" and names without ".lbm" are returned unchanged.
    if (n >= 4 && text[n - 4] == '.' && text.compare(n - 3, 3, "lbm") == 0) {
        return hashstring_filename(text.substr(0, n - 3) + "xml");
    }
    return stored;
}

bool IsNearlyZero(const CVector3& v)
{
    // This compares the squared length with kFloatEpsilon, which avoids a square root.
    return Vec3Dot(v, v) <= kFloatEpsilon;
}

std::string StripClassPrefix(std::string name)
{
    static const std::string prefix = "class ";
    // Every occurrence is removed, each search starting from the front again. "class CEntity"
    // becomes "CEntity", and "Foo<class Bar>" becomes "Foo<Bar>".
    for (size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix)) {
        name.erase(at, prefix.size());
    }
    return name;
}

// A component element: "Name" and what the component writes.
bool SaveComponent(enXml& list, const hashstring& tag, const C_AI& component)
{
    enXml* element = list.AddChild(tag);
    // The "Name" attribute is the stripped class name. The component writes the rest of the
    // element, and its result is returned.
    element->SetStringAttribute(Keys().Name, StripClassPrefix(component.GetClassName()));
    return component.SaveState(*element);
}

// A "PrefixAIList" or "SuffixAIList" under `components`, when the list has
// components; false when one fails to save (the others are still written).
bool SaveAIList(enXml& components, const hashstring& tag, const std::vector<C_AI*>& list)
{
    // An empty list writes no element. On load, FindChild then finds none and ReadAIList adds no
    // components.
    if (list.empty()) {
        return true;
    }
    bool ok = true;
    enXml* element = components.AddChild(tag);
    for (const C_AI* component : list) {
        // The call comes before `&& ok`, so a failure does not short-circuit the saving of the
        // remaining components.
        ok = SaveComponent(*element, Keys().AI, *component) && ok;
    }
    return ok;
}

// The components of a prefix or suffix list (`which` names it in the
// warning), each made by `make` (creating or restoring) and appended with
// `append`; a null list adds none. Other tags are skipped with a warning
// naming `entityName`.
void ReadAIList(CEntity& entity, const enXml* list, const char* which, const char* entityName,
                C_AI* (*make)(const enXml*, CEntity*), void (CEntity::*append)(C_AI*))
{
    if (!list) {
        return;
    }
    // Only "AI" children are made. A `make` that returns null drops that component without a
    // warning here.
    for (const enXml* ai = list->GetFirstChild(); ai; ai = ai->GetNext()) {
        if (ai->GetTag() != Keys().AI) {
            CDebugLog::Instance().LogLevel(
                1, "Warning: wrong tag named \"%s\" found in the %s AI list of entity \"%s\". Skipping.",
                ai->GetTag().c_str(), which, entityName);
        } else if (C_AI* component = make(ai, &entity)) {
            (entity.*append)(component);
        }
    }
}
}

std::string CEntity::GetClassName() const
{
    // typeid on *this gives the dynamic class, so derived entities save their own name.
    return StripClassPrefix(GetRunTimeClassName(typeid(*this)));
}

CModel* CEntity::CreateModel(const enXml& modelElement)
{
    const tKeys& k = Keys();
    const enXmlAttribute* fileName = modelElement.FindAttribute(k.FileName);
    if (!fileName) {
        return nullptr;
    }
    const std::string& templateName = modelElement.GetStringAttributeRet(k.Template, kNoText);
    // The model path is "Models\\" under the module directory. A missing "Template" passes the
    // empty default.
    return CreateEntityModel(GetModuleDirectory() + "Models\\" + fileName->sValue, templateName);
}

// ---- description ----

bool CEntity::CreateFromXML(const enXml& element)
{
    const tKeys& k = Keys();
    // Any tag other than "Entity" fails before a field is touched.
    if (element.GetTag() != k.Entity) {
        return false;
    }
    CDebugLog& log = CDebugLog::Instance();
    // Stored as the program's ".xml" name so that saves write that name. `file` below points into
    // it for the log messages.
    m_sourceFileName = DocumentName(element.GetFileName());
    const char* file = m_sourceFileName.c_str();

    element.GetStringAttribute(k.Name, m_sName);
    element.GetBoolSubParameter(k.bVisible, m_bVisible);
    element.GetBoolSubParameter(k.bInheritVisibility, m_bInheritVisibility);
    element.GetBoolSubParameter(k.bViewOriented, m_bViewOriented);
    element.GetBoolSubParameter(k.bParentRelativeTransform, m_bParentRelativeTransform);
    element.GetBoolSubParameter(k.bLazyGlobalMatrixUpdate, m_bLazyGlobalMatrixUpdate);
    element.GetIntSubParameter(k.iRenderPriority, m_iRenderPriority);
    element.GetBoolSubParameter(k.bPausable, m_bPausable);
    element.GetBoolSubParameter(k.bTextLabel, m_bTextLabel);

    const enXml* modelElement = nullptr;
    // A label's font is cleared first, so an unknown "sFontName" leaves it with none rather than a
    // previous font.
    if (m_bTextLabel) {
        m_pFont = nullptr;
        SetTextLabelFont(element.GetStringSubParameterRet(k.sFontName, kNoText));
        element.GetDwordSubParameter(k.dwTextColor, m_dwTextColor);
        m_sDefaultText.clear();
        // Each "sDefaultText" child is translated and joined with newlines in document order.
        // Children "A" and "B" give "A\nB".
        for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
            if (child->GetTag() != k.sDefaultText) {
                continue;
            }
            if (!m_sDefaultText.empty()) {
                m_sDefaultText += '\n';
            }
            m_sDefaultText += CLocalisation::Instance().TranslateString(
                child->GetStringAttributeRet(k.Value, kNoText));
        }
        std::string flags;
        if (element.GetStringSubParameter(k.sTextFlags, flags)) {
            m_dwTextFlags = ParseFontFlags(flags);
        }
        // Labels default to needing no world box and using the fast calculation. Both can still be
        // overridden by the flags read just below.
        m_bNeedsWorldBB = false;
        m_bFastWorldBBCalc = true;
    } else {
        modelElement = element.FindChild(k.Model);
        // An entity without "Model" only warns and goes on. A "Model" without "FileName" fails the
        // whole description.
        if (!modelElement) {
            log.LogLevel(4, "Warning: Entity XML \"%s\" does not contain Model tag.", file);
        } else if (!modelElement->FindAttribute(k.FileName)) {
            log.LogLevel(1, "Failed to create Entity by XML: %s -- Model tag does not contain FileName attribute.",
                         file);
            return false;
        }
    }

    element.GetBoolSubParameter(k.bNeedsWorldBB, m_bNeedsWorldBB);
    element.GetBoolSubParameter(k.bFastWorldBBCalc, m_bFastWorldBBCalc);
    // The flags above feed the world bounds, so the cached bounds are marked stale.
    InvalidateWorldBB();
    std::string groups;
    if (element.GetStringSubParameter(k.sHitGroup, groups)) {
        m_dwHitGroup = gaHitManager::Instance().HitGroupNamesToMask(groups);
    }
    if (element.GetStringSubParameter(k.sHitsWith, groups)) {
        m_dwHitsWith = gaHitManager::Instance().HitGroupNamesToMask(groups);
    }
    CVector3 p{0.0f, 0.0f, 0.0f}, r{0.0f, 0.0f, 0.0f}, s{1.0f, 1.0f, 1.0f};
    const bool hasP = ReadPoint(element, k.p3Position, p);
    const bool hasR = ReadPoint(element, k.p3Rotation, r);
    const bool hasS = ReadPoint(element, k.p3Scale, s);
    // The local matrix is replaced only when at least one of the three parts parsed. Missing parts
    // default to position 0, rotation 0 and scale 1, so "p3Scale" alone scales the entity about
    // the origin.
    if (hasP || hasR || hasS) {
        m_m4x4Matrix = MakeEntityTransform(p, r, s);
    }

    if (const enXml* list = element.FindChild(k.SubEntityList)) {
        enEntityManager& manager = gaEntityManager::Instance();
        for (const enXml* item = list->GetFirstChild(); item; item = item->GetNext()) {
            if (item->GetTag() != k.SubEntity) {
                continue;
            }
            CEntity* sub = nullptr;
            if (const enXmlAttribute* subFile = item->FindAttribute(k.FileName)) {
                // "FileName" is resolved against this entity's own file. "Name" is the fallback. A
                // sub-entity that cannot be made is skipped.
                sub = manager.CreateEntityFromFile(ResolveRelativePath(subFile->sValue, m_sourceFileName.str()));
            } else if (const enXmlAttribute* subName = item->FindAttribute(k.Name)) {
                sub = manager.CreateEntityByName(hashstring_entityname(subName->sValue));
            }
            if (!sub) {
                continue;
            }
            // The child joins before its placement, so ApplyPlacement and UpdateGlobalMatrix see
            // this entity as parent.
            AddChild(sub);
            CVector3 sp{0.0f, 0.0f, 0.0f}, sr{0.0f, 0.0f, 0.0f}, ss{1.0f, 1.0f, 1.0f};
            ReadPoint(*item, k.p3Position, sp);
            ReadPoint(*item, k.p3Rotation, sr);
            ReadPoint(*item, k.p3Scale, ss);
            // A placement close to the identity (no move, no rotation, unit scale) is not applied.
            if (IsNearlyZero(sp) && IsNearlyZero(sr) && IsNearlyZero(ss - CVector3{1.0f, 1.0f, 1.0f})) {
                continue;
            }
            sub->ApplyPlacement(MakeEntityTransform(sp, sr, ss));
            sub->UpdateGlobalMatrix(true);
        }
    }

    if (modelElement) {
        CModel* model = CreateModel(*modelElement);
        if (!model) {
            // Sub-entities are made before the model. When the model fails, the children already
            // added go with the entity the caller deletes, since the entity owns them.
            return false;
        }
        SetModel(model);
        UpdateBoundsFromModel();
    }
    if (!m_pModel) {
        // Without a model, the entity takes the 2D flag of the first child that has a model (that
        // model's flag) or is a label (true). Other children are passed over.
        for (const CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            if (child->m_pModel) {
                m_b2D = child->m_pModel->b2D;
                break;
            }
            if (child->m_bTextLabel) {
                m_b2D = true;
                break;
            }
        }
    }

    const enXml* aiList = element.FindChild(k.AIList);
    // Unlike a missing "Model", a missing "AIList" fails the description.
    if (!aiList) {
        log.LogLevel(1, "Error: entity XML %s does not contain AIList tag.", file);
        return false;
    }
    // Append keeps document order, so the first "AI" in each list is ticked first.
    ReadAIList(*this, aiList->FindChild(k.PrefixAIList), "prefix", file, &CAIBoot::CreateAI,
               &CEntity::AppendPrefixAI);
    ReadAIList(*this, aiList->FindChild(k.SuffixAIList), "suffix", file, &CAIBoot::CreateAI,
               &CEntity::AppendSuffixAI);
    if (m_bViewOriented) {
        SetBillboardAI(new CAIBillBoard(*this));
    }
    C_AI* physics = nullptr;
    if (const enXml* physicsElement = aiList->FindChild(k.AIPhysics)) {
        physics = CAIBoot::CreateAI(physicsElement, this);
        if (!physics) {
            log.LogLevel(1, "Warning: can't create physics AI for entity \"%s\". Creating default Physics AI.", file);
        }
    } else {
        log.LogLevel(4, "Warning: entity \"%s\" does not contain AIPhysics tag. Creating default Physics AI.", file);
    }
    // A missing or failed "AIPhysics" gets default physics instead.
    if (!physics) {
        physics = new CAIDefaultPhysics(*this);
    }
    // A no-physics component empties the physics slot, so such an entity has no physics component
    // at all.
    if (dynamic_cast<CAINoPhysics*>(physics)) {
        delete physics;
        physics = nullptr;
    }
    SetPhysicsAI(physics);
    // The lifetime component is optional. A failure to make it only warns.
    if (const enXml* lifetime = aiList->FindChild(k.AILifeTime)) {
        C_AI* component = CAIBoot::CreateAI(lifetime, this);
        if (component) {
            SetLifeTimeAI(component);
        } else {
            log.LogLevel(1, "Warning: can't create LifeTime AI for entity \"%s\".", file);
        }
    }

    UpdateGlobalVisibility();
    // A view direction of (0,0,1) makes a 3D entity's key the z of its world box centre.
    UpdateSortKey(CVector3{0.0f, 0.0f, 1.0f});
    // The priority is derived here only when "iRenderPriority" left it at -1.
    UpdateRenderPriority(false);
    return true;
}

// ---- saved state ----

bool CEntity::SaveState(enXml& element, bool withSubEntities) const
{
    const tKeys& k = Keys();
    element.SetTag(k.Entity);
    element.SetStringAttribute(k.Name, m_sName);
    element.SetStringAttribute(k.sClassID, GetClassName());
    element.SetIntAttribute(k.iID, m_iID);
    // The path is saved relative. LoadState makes it absolute again through ResolveSavedFileName.
    element.SetStringAttribute(k.FileName, MakeRelativePath(m_sourceFileName.str()));
    element.SetIntSubParameter(k.iSpawnerID, m_iSpawnerID);
    element.SetBoolSubParameter(k.bVisible, m_bVisible);
    element.SetBoolSubParameter(k.bVisibleGlobal, m_bVisibleGlobal);
    element.SetBoolSubParameter(k.bInheritVisibility, m_bInheritVisibility);
    element.SetBoolSubParameter(k.bViewOriented, m_bViewOriented);
    element.SetBoolSubParameter(k.bParentRelativeTransform, m_bParentRelativeTransform);
    element.SetBoolSubParameter(k.bLazyGlobalMatrixUpdate, m_bLazyGlobalMatrixUpdate);
    element.SetIntSubParameter(k.iRenderPriority, m_iRenderPriority);
    element.SetBoolSubParameter(k.bPausable, m_bPausable);
    element.SetBoolSubParameter(k.bKilled, m_bKilled);
    element.SetBoolSubParameter(k.bTextLabel, m_bTextLabel);
    if (m_bTextLabel) {
        if (m_pFont) {
            element.SetStringSubParameter(k.sFontName, m_pFont->GetName().str());
        }
        element.SetDwordSubParameter(k.dwTextColor, m_dwTextColor);
        element.SetStringSubParameter(k.sDefaultText, m_sDefaultText);
        element.SetStringSubParameter(k.sTextFlags, FontFlagsToString(m_dwTextFlags));
        // Planes are joined with ';', e.g. "0,1,0,0;1,0,0,-2". LoadState splits them the same way.
        if (!m_ap4TextClipPlanes.empty()) {
            std::string planes;
            for (const CPlane& plane : m_ap4TextClipPlanes) {
                char text[128];
                std::snprintf(text, sizeof(text), "%g,%g,%g,%g", plane.a, plane.b, plane.c, plane.d);
                planes += planes.empty() ? "" : ";";
                planes += text;
            }
            element.SetStringSubParameter(k.ap4TextClipPlanes, planes);
        }
    }
    element.SetBoolSubParameter(k.bNeedsWorldBB, m_bNeedsWorldBB);
    element.SetBoolSubParameter(k.bFastWorldBBCalc, m_bFastWorldBBCalc);
    element.SetBoxSubParameter(k.b3LocalBB, m_b3LocalBB);
    element.SetBoxSubParameter(k.b3WorldBB, m_b3WorldBB);
    WritePoint(element, k.p3LocalBSphereOrigin, m_localSphere.p3Origin);
    element.SetFloatSubParameter(k.fLocalBSphereRadius, m_localSphere.fRadius);
    WritePoint(element, k.p3WorldBSphereOrigin, m_worldSphere.p3Origin);
    element.SetFloatSubParameter(k.fWorldBSphereRadius, m_worldSphere.fRadius);
    // A zero mask writes no names, so loading keeps the entity's current mask.
    if (m_dwHitGroup != 0) {
        element.SetStringSubParameter(k.sHitGroup, gaHitManager::Instance().HitGroupMaskToNames(m_dwHitGroup));
    }
    if (m_dwHitsWith != 0) {
        element.SetStringSubParameter(k.sHitsWith, gaHitManager::Instance().HitGroupMaskToNames(m_dwHitsWith));
    }
    element.SetMatrixSubParameter(k.m4x4Matrix, m_m4x4Matrix);
    element.SetMatrixSubParameter(k.m4x4GlobalMatrix, m_m4x4GlobalMatrix);
    element.SetMatrixSubParameter(k.m4x4TrajectoryMatrix, m_m4x4TrajectoryMatrix);

    // "AIList" is always written, even with no components. The billboard is not saved, because
    // LoadState rebuilds it from "bViewOriented".
    enXml* aiList = element.AddChild(k.AIList);
    bool ok = SaveAIList(*aiList, k.PrefixAIList, m_prefixAIs);
    ok = SaveAIList(*aiList, k.SuffixAIList, m_suffixAIs) && ok;
    if (m_pPhysicsAI) {
        ok = SaveComponent(*aiList, k.AIPhysics, *m_pPhysicsAI) && ok;
    }
    if (m_pLifeTimeAI) {
        ok = SaveComponent(*aiList, k.AILifeTime, *m_pLifeTimeAI) && ok;
    }
    if (withSubEntities && GetFirstChild()) {
        enXml* list = element.AddChild(k.SubEntityList);
        for (const CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            // Each child is saved whole, with its own sub-entities, under an "Entity" element. `&&
            // ok` comes last so every child is saved.
            ok = child->SaveState(*list->AddChild(k.Entity), true) && ok;
        }
    }
    return ok;
}

bool CEntity::ResolveSavedFileName(const std::string& saved, const std::string& entityName,
                                   hashstring_filename& out)
{
    if (saved.empty()) {
        // Entities made in code have no file; a label needs none.
        out = hashstring_filename();
        return true;
    }
    std::string absolute;
    // The path must stay inside the program folder. Otherwise the entity is dropped.
    const bool  inside = MakeAbsolutePathInsideProgramFolder(saved, absolute);
    if (!inside) {
        CDebugLog::Instance().LogLevel(1, "Warning: saved entity \"%s\" names the file \"%s\" outside the program "
                                          "folder -- entity dropped.", entityName.c_str(), saved.c_str());
        return false;
    }
    out = hashstring_filename(absolute);
    return true;
}

bool CEntity::LoadState(const enXml& element, bool withSubEntities)
{
    const tKeys& k = Keys();
    CDebugLog& log = CDebugLog::Instance();
    element.GetStringAttribute(k.Name, m_sName);
    // A "FileName" that fails to resolve fails the load. Without the attribute, the current source
    // file is kept.
    if (const enXmlAttribute* fileName = element.FindAttribute(k.FileName)) {
        if (!ResolveSavedFileName(fileName->sValue, m_sName, m_sourceFileName)) {
            return false;
        }
    }
    element.GetIntSubParameter(k.iSpawnerID, m_iSpawnerID);
    element.GetBoolSubParameter(k.bVisible, m_bVisible);
    element.GetBoolSubParameter(k.bVisibleGlobal, m_bVisibleGlobal);
    element.GetBoolSubParameter(k.bInheritVisibility, m_bInheritVisibility);
    element.GetBoolSubParameter(k.bViewOriented, m_bViewOriented);
    element.GetBoolSubParameter(k.bParentRelativeTransform, m_bParentRelativeTransform);
    element.GetBoolSubParameter(k.bLazyGlobalMatrixUpdate, m_bLazyGlobalMatrixUpdate);
    element.GetIntSubParameter(k.iRenderPriority, m_iRenderPriority);
    element.GetBoolSubParameter(k.bPausable, m_bPausable);
    element.GetBoolSubParameter(k.bKilled, m_bKilled);
    element.GetBoolSubParameter(k.bTextLabel, m_bTextLabel);

    if (m_bTextLabel) {
        m_pFont = nullptr;
        SetTextLabelFont(element.GetStringSubParameterRet(k.sFontName, kNoText));
        element.GetDwordSubParameter(k.dwTextColor, m_dwTextColor);
        // The saved text is read whole, since SaveState wrote it already joined and translated.
        element.GetStringSubParameter(k.sDefaultText, m_sDefaultText);
        // The flags are parsed even when absent, from the empty default.
        m_dwTextFlags = ParseFontFlags(element.GetStringSubParameterRet(k.sTextFlags, kNoText));
        m_ap4TextClipPlanes.clear();
        const std::string& planes = element.GetStringSubParameterRet(k.ap4TextClipPlanes, kNoText);
        for (size_t start = 0; start < planes.size();) {
            // The last piece has no ';'. npos is clamped to the size, and start = size + 1 ends
            // the loop.
            const size_t end = std::min(planes.find(';', start), planes.size());
            const std::string piece = planes.substr(start, end - start);
            start = end + 1;
            // Empty pieces, as in "a;;b", are skipped.
            if (piece.empty()) {
                continue;
            }
            CPlane plane;
            if (std::sscanf(piece.c_str(), "%f,%f,%f,%f", &plane.a, &plane.b, &plane.c, &plane.d) != 4 ||
                !AllFinite(&plane.a, 4)) {
                // The first piece that does not parse or is not finite stops the reading. Planes
                // before it are kept, so "0,1,0,0;x" gives one plane.
                break;
            }
            m_ap4TextClipPlanes.push_back(plane);
        }
    } else {
        // The model is rebuilt from the entity file, not the saved element. An entity file without
        // "Model" gives no model and is not an error.
        const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(m_sourceFileName.str());
        if (!document) {
            log.LogLevel(0, "Failed to load xml %s", m_sourceFileName.c_str());
            return false;
        }
        if (const enXml* modelElement = document->FindChild(k.Model)) {
            if (!modelElement->FindAttribute(k.FileName)) {
                log.LogLevel(1, "Failed to create Entity by XML: %s -- Model tag does not contain FileName attribute.",
                             m_sourceFileName.c_str());
                return false;
            }
            CModel* model = CreateModel(*modelElement);
            if (!model) {
                return false;
            }
            SetModel(model);
            UpdateBoundsFromModel();
        }
    }

    element.GetBoolSubParameter(k.bNeedsWorldBB, m_bNeedsWorldBB);
    element.GetBoolSubParameter(k.bFastWorldBBCalc, m_bFastWorldBBCalc);
    InvalidateWorldBB();
    ReadFiniteBox(element, k.b3LocalBB, m_b3LocalBB);
    ReadFiniteBox(element, k.b3WorldBB, m_b3WorldBB);
    // A bad origin keeps the old one, as ReadPoint leaves it.
    ReadPoint(element, k.p3LocalBSphereOrigin, m_localSphere.p3Origin);
    ReadFiniteFloat(element, k.fLocalBSphereRadius, m_localSphere.fRadius);
    // The squared radii are not saved, so they are recomputed from the radius read.
    m_localSphere.fRadiusSq = m_localSphere.fRadius * m_localSphere.fRadius;
    ReadPoint(element, k.p3WorldBSphereOrigin, m_worldSphere.p3Origin);
    ReadFiniteFloat(element, k.fWorldBSphereRadius, m_worldSphere.fRadius);
    m_worldSphere.fRadiusSq = m_worldSphere.fRadius * m_worldSphere.fRadius;
    std::string groups;
    if (element.GetStringSubParameter(k.sHitGroup, groups)) {
        m_dwHitGroup = gaHitManager::Instance().HitGroupNamesToMask(groups);
    }
    if (element.GetStringSubParameter(k.sHitsWith, groups)) {
        m_dwHitsWith = gaHitManager::Instance().HitGroupNamesToMask(groups);
    }
    ReadFiniteMatrix(element, k.m4x4Matrix, m_m4x4Matrix);
    ReadFiniteMatrix(element, k.m4x4GlobalMatrix, m_m4x4GlobalMatrix);
    // The matrices are bound-bounds inputs too, so the bounds are marked stale again. The saved
    // world box and sphere count only until the next bounds walk.
    InvalidateWorldBB();
    ReadFiniteMatrix(element, k.m4x4TrajectoryMatrix, m_m4x4TrajectoryMatrix);

    if (withSubEntities) {
        if (const enXml* list = element.FindChild(k.SubEntityList)) {
            enEntityManager& manager = gaEntityManager::Instance();
            for (const enXml* item = list->GetFirstChild(); item; item = item->GetNext()) {
                // Each failed sub-entity is logged with its saved iID. The parent still loads.
                if (CEntity* sub = manager.LoadEntity(*item)) {
                    AddChild(sub);
                    continue;
                }
                int32_t savedID = -1;
                item->GetIntAttribute(k.iID, savedID);
                log.LogLevel(0, "Failed to load sub-entity \"%s\" (iID=%i) of entity \"%s\".",
                             item->GetStringAttributeRet(k.Name, kNoText).c_str(), savedID, m_sName.c_str());
            }
        }
    }

    // A saved element without "AIList" (never written so) leaves the entity
    // without components.
    if (const enXml* aiList = element.FindChild(k.AIList)) {
        ReadAIList(*this, aiList->FindChild(k.PrefixAIList), "prefix", m_sName.c_str(), &CAIBoot::LoadAI,
                   &CEntity::AppendPrefixAI);
        ReadAIList(*this, aiList->FindChild(k.SuffixAIList), "suffix", m_sName.c_str(), &CAIBoot::LoadAI,
                   &CEntity::AppendSuffixAI);
        if (m_bViewOriented) {
            SetBillboardAI(new CAIBillBoard(*this));
        }
        if (const enXml* physics = aiList->FindChild(k.AIPhysics)) {
            // A component that fails to load clears the slot. A missing "AIPhysics" leaves the
            // fresh entity's slot as it was.
            SetPhysicsAI(CAIBoot::LoadAI(physics, this));
        }
        if (const enXml* lifetime = aiList->FindChild(k.AILifeTime)) {
            SetLifeTimeAI(CAIBoot::LoadAI(lifetime, this));
        }
    } else if (m_bViewOriented) {
        SetBillboardAI(new CAIBillBoard(*this));
    }

    if (!m_pModel) {
        for (const CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            if (child->m_pModel || child->m_bTextLabel) {
                m_b2D = child->m_pModel ? child->m_pModel->b2D : true;
                break;
            }
        }
    }
    UpdateRenderFlags();
    // This matches UpdateSortKey seen along (0,0,1): the z translation for 2D, else the world box
    // centre's z.
    m_fDist = m_b2D ? m_m4x4GlobalMatrix.m[3][2] : (m_b3WorldBB.vMin.z + m_b3WorldBB.vMax.z) * 0.5f;
    return true;
}

void CEntity::MergeLocalBounds(const CModel& model)
{
    InvalidateWorldBB();
    const CBox& box = model.b3LocalBB;
    // Min ≤ max on every axis. An inverted or empty box on either side is not merged.
    const auto valid = [](const CBox& b) {
        return b.vMin.x <= b.vMax.x && b.vMin.y <= b.vMax.y && b.vMin.z <= b.vMax.z;
    };
    if (valid(box)) {
        m_b3LocalBB = valid(m_b3LocalBB) ? UnionBoxes(m_b3LocalBB, box) : box;
    }
    const float rM = model.localSphere.fRadius;
    // Written as a negation so that NaN radii also stop here.
    if (!(rM >= FLT_MIN)) {
        return;
    }
    const CVector3& cM = model.localSphere.p3Centre;
    const float rE = m_localSphere.fRadius;
    if (!(rE >= FLT_MIN)) {
        m_localSphere = {cM, rM, rM * rM};
        return;
    }
    const CVector3 between = cM - m_localSphere.p3Origin;
    const float d = Vec3Length(between);
    // The model's sphere lies inside the entity's, so nothing changes. When d is 0, this test or
    // the next always holds, so the division below never divides by 0.
    if (d + rM <= rE) {
        return;
    }
    if (d + rE <= rM) {
        m_localSphere = {cM, rM, rM * rM};
        return;
    }
    // This is the smallest sphere holding both: the far points along the line between the centres,
    // with their midpoint as centre. Entity (0,0,0) r1 and model (4,0,0) r1 give d 4, centre
    // (2,0,0) and radius 3.
    const CVector3 u = between * (1.0f / d);
    const CVector3 farE = m_localSphere.p3Origin - u * rE;
    const CVector3 farM = cM + u * rM;
    const float radius = (d + rE + rM) * 0.5f;
    m_localSphere = {(farE + farM) * 0.5f, radius, radius * radius};
}

void CEntity::Load2DModels(const enXml& element, std::unique_ptr<CModel>& hitMask,
                           std::unique_ptr<CModel>& collision)
{
    static const hashstring hitMaskTag("s2DHitMaskModel"), collisionTag("s2DCollisionModel");
    const tKeys& k = Keys();
    const auto make = [&](const hashstring& tag) -> CModel* {
        const enXml* child = element.FindChild(tag);
        const enXmlAttribute* fileName = child ? child->FindAttribute(k.FileName) : nullptr;
        // A missing element, a missing "FileName" or an empty one gives no model.
        if (!fileName || fileName->sValue.empty()) {
            return nullptr;
        }
        return CreateEntityModel(GetModuleDirectory() + "Models\\" + fileName->sValue,
                                 child->GetStringAttributeRet(k.Template, kNoText));
    };
    // reset deletes whatever model the slot held before.
    hitMask.reset(make(hitMaskTag));
    if (hitMask) {
        // Only the hit mask's bounds are merged into the entity's. The collision model adds none.
        MergeLocalBounds(*hitMask);
    }
    collision.reset(make(collisionTag));
}

bool CEntity::Load2DModelsFromSavedSource(const enXml& element, std::unique_ptr<CModel>& hitMask,
                                          std::unique_ptr<CModel>& collision)
{
    const tKeys& k = Keys();
    if (const enXmlAttribute* fileName = element.FindAttribute(k.FileName)) {
        // This resolves "FileName" like LoadState does, updating the source file the 2D models are
        // read from.
        if (!ResolveSavedFileName(fileName->sValue, element.GetStringAttributeRet(k.Name, kNoText), m_sourceFileName)) {
            return false;
        }
    }
    if (m_sourceFileName.empty()) {
        // Made in code: no description to take 2D models from. A label
        // restores without one; anything else fails in the entity part.
        return true;
    }
    const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(m_sourceFileName.str());
    if (!document) {
        CDebugLog::Instance().LogLevel(0, "Failed to load xml %s", m_sourceFileName.c_str());
        return false;
    }
    // The 2D models come from the entity file's description, not from the saved element.
    Load2DModels(*document, hitMask, collision);
    return true;
}
