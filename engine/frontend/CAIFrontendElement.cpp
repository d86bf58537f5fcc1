/*
 * Loads and saves the element's identifier under the "sID" key, which is built once on first use
 * and shared by both; the base SetActive refuses every request.
 */
#include "engine/frontend/CAIFrontendElement.h"

#include "engine/xml/enXml.h"

namespace {

const hashstring& IDKey()
{
    static const hashstring s_key("sID");
    return s_key;
}

}  // namespace

CAIFrontendElement::CAIFrontendElement(const enXml& element)
{
    element.GetHashStringSubParameter(IDKey(), m_sID);
}

bool CAIFrontendElement::SaveState(enXml& element) const
{
    element.SetStringSubParameter(IDKey(), m_sID.c_str());
    return true;
}

bool CAIFrontendElement::SetActive(bool /*on*/)
{
    return false;
}
