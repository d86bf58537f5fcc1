#pragma once
#include <string>

class CModel;

// Where entities get their models (main model, 2D hit mask, 2D collision
// model): the model manager's CreateModelByFilename, with the absolute path
// of the model file and the template name (empty for none). The caller owns
// the result; null when the model cannot be made (the manager logs why).
// One seam, so tests and tools see every model an entity asks for.
CModel* CreateEntityModel(const std::string& path, const std::string& templateName);
