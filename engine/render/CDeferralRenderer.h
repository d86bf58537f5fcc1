#pragma once
#include "engine/base/tmSingleton.h"

// Stand-in for the deferral renderer: batched models are drawn by Flush. The
// stand-in batches nothing and counts flushes. The rendering work replaces it.
class CDeferralRenderer : public tmSingleton<CDeferralRenderer>
{
public:
    void Flush(bool /*unused*/) { ++m_iFlushes; }
    int  GetFlushCount() const { return m_iFlushes; }

private:
    int m_iFlushes = 0;
};
