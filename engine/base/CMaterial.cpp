#include "engine/base/CMaterial.h"

// Builds a single-colour material with no specular, emission or power.
void InitMaterial(tMaterial& material, float r, float g, float b, float a)
{
    material         = tMaterial{};
    material.diffuse = tColorValue{r, g, b, a};
    material.ambient = tColorValue{r, g, b, a};
}
