#include "core/shell/TDeviceSpecs.h"

#include <tinyxml.h>

namespace OC50 {

void AddSpecElement(TiXmlElement* parent, const char* name, const TString& text) {
    if (!parent)
        return;
    TiXmlElement element(name);
    element.InsertEndChild(TiXmlText(text.CStr()));
    parent->InsertEndChild(element);
}

void CopySpecElement(const TiXmlElement* source, TiXmlElement* parent) {
    if (!source || !parent)
        return;
    const TiXmlNode* first = source->FirstChild();
    // The first child's value: a text's content, or a nested element's name.
    AddSpecElement(parent, source->Value(), first ? TString(first->Value()) : TString("none"));
}

} // namespace OC50
