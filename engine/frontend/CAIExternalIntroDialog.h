#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/frontend/CAIDialog.h"

class CTexture;

// Splash images named in an initialisation file outside the data ("Image0",
// "Image1", ... of section "Images", relative to that file), shown one after
// the other as the texture of the owner's model, fading in from black and
// out again. Any key or button cuts an image short. At the end it posts the
// scene change and kills its entity; without images (no file, no model) it
// does so on its first tick.
//
// A fade of 0 or less means no fade; a missing blank delay is 0.
class CAIExternalIntroDialog : public CAIDialog
{
public:
    explicit CAIExternalIntroDialog(CEntity& owner);
    explicit CAIExternalIntroDialog(const enXml& element);
    ~CAIExternalIntroDialog() override;

    void Tick() override;

    const std::vector<std::string>& GetImages() const { return m_images; }

    // The image list of an initialisation file: resolved paths, up to the
    // first key that is missing or empty. Empty when the file is missing.
    static std::vector<std::string> ReadImageList(const std::string& iniPath);

private:
    void EndSequence();

    std::vector<std::string> m_images;
    // The model holds its texture weakly: the image shown is kept here.
    std::shared_ptr<CTexture> m_texture;
    int32_t     m_iScreenDelay = 30;
    int32_t     m_iBlankDelay = 0;
    int32_t     m_iFadeTime = 10;
    std::string m_sSceneToStart = "StartUp.xml";
    size_t      m_iImageIndex = 0;
    bool        m_bNextImage = true;
    int32_t     m_iElapsed = 0;
};
