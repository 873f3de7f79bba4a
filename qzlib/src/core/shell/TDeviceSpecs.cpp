#include "core/shell/TDeviceSpecs.h"

#include "core/foundation/TXmlDocument.h"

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
    // Its text, or without one the name of an element nested in it.
    TString text = ElementText(source);
    if (text.IsEmpty())
        if (const TiXmlElement* inner = source->FirstChildElement())
            text = inner->Value();
    AddSpecElement(parent, source->Value(), text.IsEmpty() ? TString("none") : text);
}

} // namespace OC50
