#include "Source/Windows/CAINewBonusWindows.h"

#include "engine/xml/enXml.h"

namespace
{
const hashstring kShownID("sShownID");
}  // namespace

template <class tWindow>
bool tmLiveBonusWindow<tWindow>::SaveState(enXml& element) const
{
    element.SetStringSubParameter(kShownID, m_sID);
    return true;
}

template <class tWindow>
bool tmLiveBonusWindow<tWindow>::LoadState(const enXml& element)
{
    element.GetStringSubParameter(kShownID, m_sID);
    return true;
}

template class tmLiveBonusWindow<CAINewToolWindow>;
template class tmLiveBonusWindow<CAINewAbilityWindow>;
template class tmLiveBonusWindow<CAINewCollectionItemWindow>;
template class tmLiveBonusWindow<CAINewTrophyWindow>;
