#pragma once

// The one live instance of a window class that other code must reach while
// it may not exist: every constructor makes the new object the instance and
// the destructor clears it when it is still this one. The class is its own
// factory (its static CreateInstance spawns the window's entity by name).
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
