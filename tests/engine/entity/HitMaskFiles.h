#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/render/CNullRenderDevice.h"
#include "tests/support/CTempFolder.h"

class CModel;

// A program folder and a null device of their own, for 2D hit-mask models
// read from files: each mask is a unit quad .x textured with a 4x4 TGA.
class HitMaskFiles
{
public:
    HitMaskFiles();
    ~HitMaskFiles();

    // `holes` lists the (column, row) texels left transparent; texture
    // coordinates are shifted by `uvShift`. Null when the model did not load.
    std::unique_ptr<CModel> MakeMask(const std::vector<std::pair<int, int>>& holes, float uvShift = 0.0f);

private:
    CTempFolder       m_folder;
    CNullRenderDevice m_device{tPresentParams{}};
    int               m_iMasks = 0;
};
