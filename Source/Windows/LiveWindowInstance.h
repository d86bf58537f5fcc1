#pragma once

// The one live instance of a window, dialog or heads-up display class that
// other code must reach while it may not exist: every constructor makes the
// new object the instance and the destructor clears it when it is still this
// one. Derive from it last, so the instance is set only once the other bases
// are built and cleared before they go. A window that may be missing often
// is its own factory (its static CreateInstance spawns its entity by name).
template <class tWindow>
class tmLiveWindowInstance
{
public:
    // Null while no such window lives.
    static tWindow* GetInstance() { return s_pLive; }

protected:
    explicit tmLiveWindowInstance(tWindow* self) : m_pSelf(self) { s_pLive = self; }
    ~tmLiveWindowInstance()
    {
        if (s_pLive == m_pSelf) {
            s_pLive = nullptr;
        }
    }
    tmLiveWindowInstance(const tmLiveWindowInstance&)            = delete;
    tmLiveWindowInstance& operator=(const tmLiveWindowInstance&) = delete;

private:
    tWindow*                       m_pSelf;
    static inline tWindow*         s_pLive = nullptr;
};
