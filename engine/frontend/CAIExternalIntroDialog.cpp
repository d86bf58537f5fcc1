/*
 * Plays a splash sequence. The constructor reads the timings and a list of image files from an ini
 * file, and each tick updates the current image. When an image is needed, the first loadable
 * texture from the current index is put on the owner's model. The model is then tinted with a grey
 * level from CAIIntroDialog::Level until the image's time runs out. When no image is left, or the
 * entity has no model, the sequence posts the scene start and kills the owner.
 */
#include "engine/frontend/CAIExternalIntroDialog.h"

#include "engine/entity/CEntity.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CAIIntroDialog.h"
#include "engine/frontend/CIniFile.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/model/CModel.h"
#include "engine/texture/CTextureCache.h"
#include "engine/xml/enXml.h"

CAIExternalIntroDialog::CAIExternalIntroDialog(CEntity& owner) : CAIDialog(owner) {}

CAIExternalIntroDialog::CAIExternalIntroDialog(const enXml& element) : CAIDialog(element)
{
    static const hashstring s_delay("iScreenDelay"), s_blank("iBlankDelay"), s_fade("iFadeTime"),
        s_scene("sSceneToStart"), s_ini("sIniPath");
    element.GetIntSubParameter(s_delay, m_iScreenDelay);
    element.GetIntSubParameter(s_blank, m_iBlankDelay);
    element.GetIntSubParameter(s_fade, m_iFadeTime);
    element.GetStringSubParameter(s_scene, m_sSceneToStart);
    std::string ini;
    // The ini path is resolved against the entity file's own location. Without that key, the list
    // stays empty and the first tick ends the sequence.
    if (element.GetStringSubParameter(s_ini, ini) && !ini.empty()) {
        m_images = ReadImageList(ResolveRelativePath(ini, element.GetFileName().str()));
    }
}

CAIExternalIntroDialog::~CAIExternalIntroDialog() = default;

std::vector<std::string> CAIExternalIntroDialog::ReadImageList(const std::string& iniPath)
{
    std::vector<std::string> images;
    CIniFile ini;
    if (!FileExists(iniPath) || !ini.Load(iniPath)) {
        return images;
    }
    // Keys are read as Image0, Image1 and so on until the first missing or empty one. A gap
    // therefore hides every later image. Each entry is resolved against the ini file's location.
    for (int n = 0;; ++n) {
        const std::string image = ini.GetString("Images", "Image" + std::to_string(n), "", 260);
        if (image.empty()) {
            break;
        }
        images.push_back(ResolveRelativePath(image, iniPath));
    }
    return images;
}

// The scene change is posted before the owner is killed.
void CAIExternalIntroDialog::EndSequence()
{
    CAIIntroDialog::PostSceneStart(m_sSceneToStart);
    if (CEntity* owner = GetOwner()) {
        owner->Kill();
    }
}

void CAIExternalIntroDialog::Tick()
{
    CAIDialog::Tick();
    CEntity* owner = GetOwner();
    CModel*  model = owner ? owner->GetModel() : nullptr;
    if (!model || !model->GetXFile() || m_images.empty()) {
        EndSequence();
        return;
    }
    // This counter is zeroed when a new image is loaded, so the loading tick itself runs at 0.
    ++m_iElapsed;
    if (m_bNextImage) {
        std::shared_ptr<CTexture> texture;
        // Images that fail to load are skipped, and the index is left on the one that loaded.
        for (; m_iImageIndex < m_images.size(); ++m_iImageIndex) {
            texture = CTextureCache::Instance().GetTexture(m_images[m_iImageIndex], tTextureDesc());
            if (texture && texture->EnsureLoaded()) {
                break;
            }
            texture.reset();
        }
        if (!texture) {
            EndSequence();
            return;
        }
        // Set black before the texture swap, so the new image does not flash at the previous tint.
        owner->SetColor(0, true);
        owner->SetVisible(true);
        owner->UpdateGlobalVisibility();
        model->SetTexture(texture);
        m_texture = texture;
        m_iElapsed = 0;
        m_bNextImage = false;
    }
    // One tick later than the screens of the intro dialog: the last tick of
    // an image shows it black.
    const int32_t fade = m_iFadeTime > 0 ? m_iFadeTime : 0;
    // Example: blank 0, fade 10 and screen 30 give an end of 50. The image shows while elapsed
    // runs from 0 to 50. At 51 the index moves on, and the next tick loads the following image.
    // The 64-bit sum cannot overflow for any 32-bit settings.
    const int64_t end = int64_t(m_iBlankDelay) + 2 * int64_t(fade) + m_iScreenDelay;
    if (m_iElapsed > end) {
        m_bNextImage = true;
        ++m_iImageIndex;
        return;
    }
    bool ended = false;
    const int32_t level = CAIIntroDialog::Level(m_iElapsed, m_iBlankDelay, m_iFadeTime, m_iScreenDelay, ended);
    const uint32_t grey = static_cast<uint32_t>(level);
    // The same grey is used for red, green and blue, with alpha kept full.
    owner->SetColor(0xFF000000u | (grey << 16) | (grey << 8) | grey, true);
    // Any active input moves the elapsed count forward through CAIIntroDialog::SkipTo, which cuts
    // the current phase short.
    if (CInputDeviceManager::Instance().IsAnyInputActive()) {
        m_iElapsed = CAIIntroDialog::SkipTo(m_iElapsed, m_iBlankDelay, m_iFadeTime, m_iScreenDelay);
    }
}
