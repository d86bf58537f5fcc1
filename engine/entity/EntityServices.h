#pragma once

// The entity core's seam to the broker, the message board and the options,
// which are not on this branch yet. On their merge these calls become
// CMessagesBroker::Update, the broker's "Mouse" values and the options'
// bRenderBoundingBoxes / bRenderBoundingSpheres; the setters go away.
namespace EntityServices
{
struct tMouse
{
    bool  bVisible = false;
    float fX = 0.0f;
    float fY = 0.0f;
};

// First step of the entity update: the next message becomes current.
void AdvanceMessageBoard();
// The broker's "Mouse" element; false when it or a value is missing.
bool ReadMouse(tMouse& mouse);
bool RenderBoundingBoxes();
bool RenderBoundingSpheres();

// Setters of the stand-in (test and start-up code).
using tAdvance = void (*)();
void SetMessageBoardAdvance(tAdvance advance);
// Null: the mouse element is missing.
void SetMouse(const tMouse* mouse);
void SetDebugBounds(bool boxes, bool spheres);
}
