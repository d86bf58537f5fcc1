#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/entity/C_AI.h"

// The component of the entity that draws the mouse cursor. Each tick it
// moves its entity to the pointer in the logical 1024 x 768 screen, publishes
// "Mouse\bVisible", "Mouse\fXPosition" and "Mouse\fYPosition" in the broker,
// and shows the child entity named by the request slot "Mouse\sCursor"
// (names compared ignoring case; "Arrow" when nobody asked), hiding the
// other pictures; then it empties the slot, so the first request of the next
// tick wins again.
//
// The pictures are the children the cursor has at its first tick. What is
// hung on it later (a window's dragged icon) rides along with its own
// visibility: hiding it with the pictures would leave the player dragging
// nothing.
//
// The most recently constructed instance is the live one (GetLiveInstance);
// destroying another leaves it alone.
class CAIMouseAbs : public C_AI
{
public:
    CAIMouseAbs();
    explicit CAIMouseAbs(CEntity& owner);
    explicit CAIMouseAbs(const enXml& element);
    ~CAIMouseAbs() override;

    void Tick() override;
    // The first half of the tick: the entity to the pointer and the broker's
    // "Mouse" values; false when nothing moved (no owner, no client area).
    // The entity manager asks the live instance for it before it picks
    // (FollowLivePointer), so the picking sees this frame's pointer.
    bool FollowPointer();
    static void FollowLivePointer();

    static CAIMouseAbs* GetLiveInstance() { return s_pLive; }

    // The window's client area in pixels: false when there is no window.
    // The default asks the application's window; tests set their own (an
    // empty function restores the default).
    using tClientSizeSource = std::function<bool(int& width, int& height)>;
    static void SetClientSizeSource(tClientSizeSource source);

private:
    bool IsPicture(const CEntity& child) const;

    static CAIMouseAbs* s_pLive;

    bool                     m_bPicturesKnown = false;
    std::vector<std::string> m_pictures;   // lower-case names
};
