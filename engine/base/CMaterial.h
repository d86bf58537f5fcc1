#pragma once

struct tColorValue
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// The fixed-function material: colours and the specular power.
struct tMaterial
{
    tColorValue diffuse;
    tColorValue ambient;
    tColorValue specular;
    tColorValue emissive;
    float       power = 0.0f;
};

// Zeroes the material, then sets diffuse and ambient to the colour.
void InitMaterial(tMaterial& material, float r, float g, float b, float a);
