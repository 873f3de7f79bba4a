#include "core/foundation/TDataElement.h"

#include "core/foundation/TXmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace OC50 {

namespace {

thread_local TDataReading* tReading = nullptr;

// The attributes that tell same-named siblings apart, first found first used. A kind ("type") is
// no key: several siblings share it.
constexpr const char* kKeyAttributes[] = {"name", "id", "filename", "file"};
// A key's text in a mark, cut like a quoted start tag: a hostile file's key does not fill a line.
constexpr size_t kMaxKeyBytes = 64;

std::string KeyText(const char* value) {
    std::string text(value);
    if (text.size() > kMaxKeyBytes) {
        size_t cut = kMaxKeyBytes;
        // Not inside a character of several bytes.
        while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut) + "...";
    }
    for (char& c : text)
        if (uint8_t(c) < 0x20)
            c = ' ';
    return text;
}

// Which of its same-named siblings the element is: "" when it has none, else its key attribute
// when no sibling shares that key's value ("[filename=\"audio/sfx/coin.ogg\"]"), else its place
// among them, from 1 ("[3]"). One walk over the siblings.
std::string SiblingMark(const TiXmlElement* element) {
    const TiXmlNode* parent = element->Parent();
    if (!parent || parent->ToDocument())
        return std::string();
    const char* name = element->Value();
    const char* key = nullptr;
    const char* keyValue = nullptr;
    for (const char* candidate : kKeyAttributes)
        if ((keyValue = element->Attribute(candidate)) != nullptr) {
            key = candidate;
            break;
        }
    int position = 0;
    int count = 0;
    bool keyShared = false;
    for (const TiXmlElement* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
        ++count;
        if (e == element) {
            position = count;
            continue;
        }
        if (key && !keyShared)
            if (const char* other = e->Attribute(key))
                keyShared = std::strcmp(other, keyValue) == 0;
    }
    if (count < 2)
        return std::string();
    if (key && !keyShared)
        return "[" + std::string(key) + "=\"" + KeyText(keyValue) + "\"]";
    return "[" + std::to_string(position) + "]";
}

} // namespace

const char* TDataAttribute::Name() const { return m_attribute ? m_attribute->Name() : ""; }

const char* TDataAttribute::Value() const { return m_attribute ? m_attribute->Value() : ""; }

TDataAttribute TDataAttribute::Next() const { return TDataAttribute(m_attribute ? m_attribute->Next() : nullptr); }

const char* TDataElement::Value() const { return m_element && m_element->Value() ? m_element->Value() : ""; }

const char* TDataElement::Attribute(const char* name) const {
    if (!m_element || !name)
        return nullptr;
    TDataReading::AskedAttribute(m_element, name);
    return m_element->Attribute(name);
}

TDataAttribute TDataElement::FirstAttribute() const {
    if (!m_element)
        return TDataAttribute();
    TDataReading::AskedAll(m_element, true, false);
    return TDataAttribute(m_element->FirstAttribute());
}

std::vector<TString> TDataElement::AttributeNames() const {
    std::vector<TString> names;
    for (const TiXmlAttribute* a = m_element ? m_element->FirstAttribute() : nullptr; a; a = a->Next())
        names.emplace_back(a->Name());
    return names;
}

TDataElement TDataElement::FirstChildElement(const char* name) const {
    if (!m_element || !name)
        return TDataElement();
    TDataReading::AskedChild(m_element, name);
    return TDataElement(m_element->FirstChildElement(name));
}

TDataElement TDataElement::FirstChildElement() const {
    if (!m_element)
        return TDataElement();
    TDataReading::AskedAll(m_element, false, true);
    return TDataElement(m_element->FirstChildElement());
}

TDataElement TDataElement::NextSiblingElement(const char* name) const {
    return TDataElement(m_element && name ? m_element->NextSiblingElement(name) : nullptr);
}

TDataElement TDataElement::NextSiblingElement() const {
    if (!m_element)
        return TDataElement();
    if (const TiXmlNode* parent = m_element->Parent(); parent && parent->ToElement())
        TDataReading::AskedAll(parent->ToElement(), false, true);
    return TDataElement(m_element->NextSiblingElement());
}

TDataElement TDataElement::Parent() const {
    const TiXmlNode* parent = m_element ? m_element->Parent() : nullptr;
    return TDataElement(parent ? parent->ToElement() : nullptr);
}

const char* TDataElement::GetText() const { return m_element ? m_element->GetText() : nullptr; }

bool TDataElement::HasContent() const { return m_element && m_element->FirstChild(); }

TString TDataElement::File() const {
    const TiXmlDocument* document = m_element ? m_element->GetDocument() : nullptr;
    return TString(document && document->Value() ? document->Value() : "");
}

TString TDataElement::Path(bool marked) const {
    std::vector<std::string> names;
    // Documents nest at most TXmlDocument's depth; the walk stops at the document.
    for (const TiXmlNode* node = m_element; node && !node->ToDocument(); node = node->Parent()) {
        const TiXmlElement* element = node->ToElement();
        names.push_back(std::string(node->Value() ? node->Value() : "") + (element && marked ? SiblingMark(element) : ""));
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += (path.empty() ? "" : "/") + *it;
    return TString(path.c_str());
}

TString TDataElement::StartTag(size_t maxBytes) const {
    if (!m_element)
        return TString();
    std::string text = "<" + std::string(Value());
    for (const TiXmlAttribute* a = m_element->FirstAttribute(); a && text.size() <= maxBytes; a = a->Next())
        text += " " + std::string(a->Name()) + "=\"" + a->Value() + "\"";
    text += m_element->FirstChild() ? ">" : "/>";
    if (text.size() > maxBytes) {
        size_t cut = maxBytes;
        // Not inside a character of several bytes.
        while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut) + "...";
    }
    for (char& c : text)
        if (uint8_t(c) < 0x20)
            c = ' ';
    return TString(text.c_str());
}

TDataDocument::TDataDocument() : m_document(std::make_unique<TXmlDocument>()) {}

TDataDocument::~TDataDocument() = default;

TDataElement TDataDocument::Load(const TString& name) {
    m_document->LoadFile(name);
    return m_document->Error() ? TDataElement() : TDataElement(m_document->FirstChildElement());
}

TDataReading::TDataReading() : m_outer(tReading) { tReading = this; }

TDataReading::~TDataReading() {
    // Unlinked wherever it stands: a reading held by an object may end while a shorter one lives.
    for (TDataReading** link = &tReading; *link; link = &(*link)->m_outer)
        if (*link == this) {
            *link = m_outer;
            break;
        }
}

TDataReading::TAsked* TDataReading::Of(const TiXmlElement* element) {
    auto found = m_asked.find(element);
    if (found == m_asked.end()) {
        // Only a document that tells the readings as it goes (every one the game and the engine
        // load) is recorded: a reading that outlives another document never reaches its elements.
        const TiXmlDocument* document = element->GetDocument();
        if (!dynamic_cast<const TXmlDocument*>(document))
            return nullptr;
        found = m_asked.emplace(element, TAsked()).first;
        found->second.document = document;
        m_order.push_back(element);
    }
    return &found->second;
}

void TDataReading::AskedAttribute(const TiXmlElement* element, const char* name) {
    for (TDataReading* r = tReading; r; r = r->m_outer)
        if (TAsked* asked = r->Of(element))
            asked->attributes.insert(name);
}

void TDataReading::AskedChild(const TiXmlElement* element, const char* name) {
    for (TDataReading* r = tReading; r; r = r->m_outer)
        if (TAsked* asked = r->Of(element))
            asked->children.insert(name);
}

void TDataReading::AskedAll(const TiXmlElement* element, bool attributes, bool children) {
    for (TDataReading* r = tReading; r; r = r->m_outer) {
        TAsked* found = r->Of(element);
        if (!found)
            continue;
        TAsked& asked = *found;
        asked.allAttributes = asked.allAttributes || attributes;
        asked.allChildren = asked.allChildren || children;
    }
}

void TDataReading::ForgetDocument(const TiXmlDocument* document) {
    for (TDataReading* r = tReading; r; r = r->m_outer) {
        if (r->m_asked.empty())
            continue;
        for (auto it = r->m_asked.begin(); it != r->m_asked.end();)
            it = it->second.document == document ? r->m_asked.erase(it) : std::next(it);
        r->m_order.erase(std::remove_if(r->m_order.begin(), r->m_order.end(),
                                        [r](const TiXmlElement* e) { return r->m_asked.count(e) == 0; }),
                         r->m_order.end());
    }
}

bool TDataReading::Inside(const TiXmlElement* element, TDataElement within) const {
    if (!within)
        return true;
    for (const TiXmlNode* node = element; node; node = node->Parent())
        if (node == within.Xml())
            return true;
    return false;
}

void TDataReading::Settle(TDataElement within, bool (*of)(TDataElement element)) const {
    std::vector<const TiXmlElement*> said;
    for (const TiXmlElement* element : m_order)
        if (Inside(element, within) && (!of || of(TDataElement(element))))
            said.push_back(element);
    // Every reading that met them knows them whole from now on (this one too, while it lives): a
    // part asked again later leaves no other part unknown.
    for (TDataReading* r = tReading; r; r = r->m_outer)
        for (const TiXmlElement* element : said)
            if (const auto found = r->m_asked.find(element); found != r->m_asked.end()) {
                found->second.allAttributes = true;
                found->second.allChildren = true;
            }
}

std::vector<TDataReading::TUnknown> TDataReading::Unknown(TDataElement within) const {
    std::vector<TUnknown> unknown;
    for (const TiXmlElement* element : m_order) {
        if (!Inside(element, within))
            continue;
        const TAsked& asked = m_asked.at(element);
        for (const TiXmlAttribute* a = asked.allAttributes ? nullptr : element->FirstAttribute(); a; a = a->Next())
            if (asked.attributes.count(a->Name()) == 0)
                unknown.push_back({TDataElement(element), TString(a->Name()), true});
        for (const TiXmlElement* child = asked.allChildren ? nullptr : element->FirstChildElement(); child;
             child = child->NextSiblingElement())
            if (asked.children.count(child->Value()) == 0 && m_asked.count(child) == 0)
                unknown.push_back({TDataElement(child), TString(child->Value()), false});
    }
    return unknown;
}

} // namespace OC50
