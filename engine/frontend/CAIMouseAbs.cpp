/*
 * Moves the cursor entity to the pointer, publishes the pointer in the broker's Mouse branch and
 * shows the requested cursor picture. Each constructor makes the new instance live and registers
 * FollowLivePointer with the entity manager, which forwards to FollowPointer on the live instance.
 * Tick runs FollowPointer again, then picks the picture. The client size comes from the
 * application's window unless a test installs its own source.
 */
#include "engine/frontend/CAIMouseAbs.h"

#include <strings.h>

#include <algorithm>
#include <string>

#include "engine/app/CD3DApplication.h"
#include "engine/app/GameFrame.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/platform/render/CPlatformWindow.h"
#include "engine/xml/enXml.h"

CAIMouseAbs* CAIMouseAbs::s_pLive = nullptr;

namespace {


// False when there is no live application or it has no window.
bool ApplicationClientSize(int& width, int& height)
{
    const CD3DApplication* application = CD3DApplication::GetLive();
    const CPlatformWindow* window = application ? application->GetWindow() : nullptr;
    if (!window) {
        return false;
    }
    width  = static_cast<int>(window->GetClientWidth());
    height = static_cast<int>(window->GetClientHeight());
    return true;
}

CAIMouseAbs::tClientSizeSource& ClientSizeSource()
{
    // Created on first use; an empty function in it means the application's window is asked.
    static CAIMouseAbs::tClientSizeSource s_source;
    return s_source;
}

}  // namespace

bool CAIMouseAbs::IsPicture(const CEntity& child) const
{
    // Lower-cases the child's name and looks it up in the list recorded at the first Tick.
    return std::find(m_pictures.begin(), m_pictures.end(), ToLowerAscii(child.GetName())) != m_pictures.end();
}

void CAIMouseAbs::SetClientSizeSource(tClientSizeSource source)
{
    ClientSizeSource() = std::move(source);
}

CAIMouseAbs::CAIMouseAbs()
{
    // Every constructor registers the same static follower, so whichever instance is live gets
    // followed.
    s_pLive = this;    enEntityManager::SetPointerFollower(&CAIMouseAbs::FollowLivePointer);
}

CAIMouseAbs::CAIMouseAbs(CEntity& owner) : C_AI(&owner)
{
    s_pLive = this;    enEntityManager::SetPointerFollower(&CAIMouseAbs::FollowLivePointer);
}

CAIMouseAbs::CAIMouseAbs(const enXml& /*element*/)
{
    s_pLive = this;    enEntityManager::SetPointerFollower(&CAIMouseAbs::FollowLivePointer);
}

CAIMouseAbs::~CAIMouseAbs()
{
    // Marks the broker's Mouse branch invisible when it is found, so readers that require bVisible
    // stop acting on this cursor.
    if (enXml* mouse = CBroker::Instance().FindNode("Mouse", false)) {
        static const hashstring s_visibleKey("bVisible");
        mouse->SetBoolSubParameter(s_visibleKey, false);
    }
    // Only the live instance clears the pointer; destroying an older one leaves the newer live one
    // in place.
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

void CAIMouseAbs::FollowLivePointer()
{
    if (s_pLive) {
        s_pLive->FollowPointer();
    }
}

void CAIMouseAbs::Tick()
{
    CEntity* owner = GetOwner();
    // Nothing below runs on a tick where the pointer could not be followed, such as with a
    // minimised window.
    if (!owner || !FollowPointer()) {
        return;
    }
    enXml* branch = CBroker::Instance().FindNode("Mouse", true);
    if (!branch) {
        return;
    }
    static const hashstring s_cursorKey("sCursor");
    std::string cursor;
    branch->GetStringSubParameter(s_cursorKey, cursor);
    // An empty slot means nobody made a request this tick.
    if (cursor.empty()) {
        cursor = "Arrow";
    }
    // The picture list is fixed at the first Tick; children added later are never shown or hidden
    // here.
    if (!m_bPicturesKnown) {
        m_bPicturesKnown = true;
        for (const CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
            m_pictures.push_back(ToLowerAscii(child->GetName()));
        }
    }
    for (CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
        if (IsPicture(*child)) {
            // Only pictures whose name matches the request, ignoring case, are visible; if none
            // matches, all pictures are hidden.
            child->SetVisible(strcasecmp(child->GetName().c_str(), cursor.c_str()) == 0);
            child->UpdateGlobalVisibility();
        }
    }
    // Emptied so that requests made during the next tick start afresh.
    branch->SetStringSubParameter(s_cursorKey, "");
}

bool CAIMouseAbs::FollowPointer()
{
    CEntity* owner = GetOwner();
    if (!owner) {
        return false;
    }
    int clientWidth = 0, clientHeight = 0;
    const tClientSizeSource& source = ClientSizeSource();
    // An installed source takes precedence over the application's window.
    const bool haveWindow = source ? source(clientWidth, clientHeight) : ApplicationClientSize(clientWidth, clientHeight);
    // A minimised window has no client area: nothing moves this tick.
    if (!haveWindow || clientWidth < 1 || clientHeight < 1) {
        return false;
    }
    // The pointer as the mouse device last saw it, so that replayed input
    // moves the cursor too. Before the first sighting the cursor stays put.
    const CInputDeviceMouse* mouse = CInputDeviceMouse::Current();
    int cx = 0, cy = 0;
    if (mouse && mouse->GetCursorPosition(cx, cy)) {
        // Truncating integer division, not clamped: a pointer outside the
        // window lies outside the logical screen.
        const int32_t x = static_cast<int32_t>(static_cast<int64_t>(kVirtualScreenWidth) * cx / clientWidth);
        const int32_t y =
            static_cast<int32_t>(static_cast<int64_t>(kVirtualScreenHeight) * cy / clientHeight);
        CMatrix& local = owner->Matrix();
        local.m[3][0] = static_cast<float>(x);
        local.m[3][1] = static_cast<float>(y);
    }

    CBroker& broker = CBroker::Instance();
    enXml* branch = broker.FindNode("Mouse", true);
    if (!branch) {
        return false;
    }
    static const hashstring s_visibleKey("bVisible");
    static const hashstring s_xKey("fXPosition");
    static const hashstring s_yKey("fYPosition");
    // Published from the local matrix, so when the pointer position is unknown the previous values
    // are published again; bVisible follows the entity's global visibility.
    branch->SetBoolSubParameter(s_visibleKey, owner->IsVisibleGlobal());
    branch->SetFloatSubParameter(s_xKey, owner->GetMatrix().m[3][0]);
    branch->SetFloatSubParameter(s_yKey, owner->GetMatrix().m[3][1]);
    return true;
}
