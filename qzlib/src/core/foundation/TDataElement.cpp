/*
 * Wraps TinyXML elements for readers and notes in the document's record which attributes and
 * children they ask for. Lookups pass the question to the TDataReading statics, which store it per
 * element. Live readings form a chain per thread, and a kept document is held by the innermost one
 * that takes it. When the reading or the document ends, or on demand, a sweep compares the record
 * with what the document holds and warns of what nobody asked for. Records are keyed by raw
 * element pointers, so they must be dropped before the elements go.
 */
#include "core/foundation/TDataElement.h"

#include "core/foundation/TXmlDocument.h"
#include "core/foundation/data_ranges.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace OC50 {

namespace {

// Head of this thread's chain of live readings, newest first, linked through m_outer.
thread_local TDataReading* tReading = nullptr;

// The attributes that tell same-named siblings apart, first found first used. A kind ("type") is
// no key: several siblings share it.
constexpr const char* kKeyAttributes[] = {"name", "id", "filename", "file"};
// A key's text in a mark, cut like a quoted start tag: a hostile file's key does not fill a line.
constexpr size_t kMaxKeyBytes = 64;

// Makes a key's value fit for a one-line mark: cut to kMaxKeyBytes plus "...", with control
// characters turned into spaces.
std::string MarkText(const char* value) {
    std::string text(value);
    if (text.size() > kMaxKeyBytes) {
        // text[cut] is the first byte dropped. If a two-byte character fills bytes 63 and 64, byte
        // 64 is a continuation byte, so the cut moves back to 63 and the whole character goes.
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
    // A root element has no siblings worth telling apart and gets no mark.
    if (!parent || parent->ToDocument())
        return std::string();
    const char* name = element->Value();
    const char* key = nullptr;
    const char* keyValue = nullptr;
    // Stops at the first key attribute the element has. If its value turns out to be shared, the
    // place is used; the later keys are not tried. For three siblings named "a", "b", "a" the
    // marks are [1], [name="b"] and [3].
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
        // Compares the full values, not the shortened mark text. After a match the comparing
        // stops, but the walk goes on because the position and the count are still needed.
        if (key && !keyShared)
            if (const char* other = e->Attribute(key))
                keyShared = std::strcmp(other, keyValue) == 0;
    }
    // The walk counts the element itself, so 1 means it is the only one of its name.
    if (count < 2)
        return std::string();
    if (key && !keyShared)
        return "[" + std::string(key) + "=\"" + MarkText(keyValue) + "\"]";
    return "[" + std::to_string(position) + "]";
}

} // namespace

const char* TDataAttribute::Name() const { return m_attribute ? m_attribute->Name() : ""; }

TDataAttribute TDataAttribute::Next() const { return TDataAttribute(m_attribute ? m_attribute->Next() : nullptr); }

const char* TDataElement::Value() const { return m_element && m_element->Value() ? m_element->Value() : ""; }

// The question is recorded before the lookup and whether or not the attribute exists. The text
// readers below, Has and HasText go through here, so merely testing for an attribute makes it
// known to the sweep.
const char* TDataElement::RawAttribute(const char* name) const {
    if (!m_element || !name)
        return nullptr;
    TDataReading::AskedAttribute(m_element, name);
    return m_element->Attribute(name);
}

// The named readers differ in what their callers may do with the text, not in how it is read.
TString TDataElement::KeyText(const char* name) const {
    const char* text = RawAttribute(name);
    return TString(text ? text : "");
}

TString TDataElement::FileText(const char* name) const { return KeyText(name); }

TString TDataElement::ScriptText(const char* name) const { return KeyText(name); }

TString TDataElement::ListText(const char* name) const { return KeyText(name); }

TString TDataElement::QuotedText(const char* name) const { return KeyText(name); }

bool TDataElement::Has(const char* name) const { return RawAttribute(name) != nullptr; }

// False both for a missing attribute and for one that is present but empty; Has tells those apart.
bool TDataElement::HasText(const char* name) const {
    const char* text = RawAttribute(name);
    return text && *text;
}

TDataAttribute TDataElement::FirstAttribute() const {
    if (!m_element)
        return TDataAttribute();
    // The caller steps on with TDataAttribute::Next, which records nothing, so the whole attribute
    // list counts as asked from the start.
    TDataReading::AskedAll(m_element, true, false);
    return TDataAttribute(m_element->FirstAttribute());
}

// Reads the attributes directly without recording, so listing the names does not hide an unread
// attribute from the sweep. ChildNames does the same for children.
std::vector<TString> TDataElement::AttributeNames() const {
    std::vector<TString> names;
    for (const TiXmlAttribute* a = m_element ? m_element->FirstAttribute() : nullptr; a; a = a->Next())
        names.emplace_back(a->Name());
    return names;
}

std::vector<TString> TDataElement::ChildNames() const {
    std::vector<TString> names;
    for (const TiXmlElement* child = m_element ? m_element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
        names.emplace_back(child->Value());
    return names;
}

TDataElement TDataElement::FirstChildElement(const char* name) const {
    if (!m_element || !name)
        return TDataElement();
    // Noted on this element, under the child's name. The child gets a record of its own only once
    // something is asked of it.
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
    if (!m_element || !name)
        return TDataElement();
    // The step is noted on the parent as a walk over that name, which keeps further elements of
    // the name from being reported as seconds. A root element's parent is the document, not an
    // element, so nothing is noted there.
    if (const TiXmlNode* parent = m_element->Parent(); parent && parent->ToElement())
        TDataReading::AskedSiblings(parent->ToElement(), name);
    return TDataElement(m_element->NextSiblingElement(name));
}

TDataElement TDataElement::NextSiblingElement() const {
    if (!m_element)
        return TDataElement();
    // Stepping without a name means the reader meets every child, so the parent is marked as
    // FirstChildElement() marks it.
    if (const TiXmlNode* parent = m_element->Parent(); parent && parent->ToElement())
        TDataReading::AskedAll(parent->ToElement(), false, true);
    return TDataElement(m_element->NextSiblingElement());
}

// Empty for a root element, because ToElement gives null for the document above it.
TDataElement TDataElement::Parent() const {
    const TiXmlNode* parent = m_element ? m_element->Parent() : nullptr;
    return TDataElement(parent ? parent->ToElement() : nullptr);
}

TString TDataElement::ScriptText() const { return ElementText(m_element); }

bool TDataElement::HasContent() const { return m_element && m_element->FirstChild(); }

TString TDataElement::File() const {
    // TinyXML uses a document's value for its file name.
    const TiXmlDocument* document = m_element ? m_element->GetDocument() : nullptr;
    return TString(document && document->Value() ? document->Value() : "");
}

// Collects names from the element up to the root, then joins them in reverse, giving for example
// "level/layer[2]/sprite". With marked set, each element also carries its SiblingMark, which walks
// its siblings again.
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

// Rebuilds the tag from the parsed attributes without recording them as asked. The result can be
// three bytes longer than maxBytes because of the "...".
TString TDataElement::StartTag(size_t maxBytes) const {
    if (!m_element)
        return TString();
    std::string text = "<" + std::string(Value());
    // Stops adding once the limit is passed; the surplus is cut below.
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
    // A failed load answers an empty element, on which the lookups answer empty as well, so
    // callers may test just the result.
    return m_document->Error() ? TDataElement() : TDataElement(m_document->FirstChildElement());
}

// Drops what was asked of the document so far, so that its end does not report the rest as
// unknown.
void TDataDocument::Refuse() { TDataReading::ForgetDocument(m_document.get()); }

TDataReading::TDataReading(TTakes takes, bool sweepsAtEnd)
    : m_takes(takes), m_sweepsAtEnd(sweepsAtEnd), m_outer(tReading) {
    // The new reading becomes the innermost, asked before the outer ones when a document looks for
    // a holder.
    tReading = this;
}

TDataReading::~TDataReading() {
    // Unlinked wherever it stands: a reading held by an object may end while a shorter one lives.
    for (TDataReading** link = &tReading; *link; link = &(*link)->m_outer)
        if (*link == this) {
            *link = m_outer;
            break;
        }
    // Taken out of m_held first, so the loop runs over a list that nothing else changes.
    std::vector<TXmlDocument*> held;
    held.swap(m_held);
    for (TXmlDocument* document : held) {
        // The document can outlive this reading. With the pointer left in place, Record would
        // treat it as still held and DocumentEnds would call into a destroyed reading.
        document->Asked().holder = nullptr;
        if (m_sweepsAtEnd)
            SweepDocument(document, nullptr, nullptr);
        else
            ForgetRound(document);
    }
}

// A reading without a predicate takes any document; otherwise the predicate judges by the root
// element.
bool TDataReading::Takes(const TXmlDocument* document) const {
    return !m_takes || m_takes(TDataElement(document->FirstChildElement()));
}

void TDataReading::Release(TXmlDocument* document) {
    m_held.erase(std::remove(m_held.begin(), m_held.end(), document), m_held.end());
}

// Finds or creates the record of an element, and on the way gives a kept document its holder. Null
// means there is nowhere to record, and the callers then skip it.
TDataAsked::TElement* TDataReading::Record(const TiXmlElement* element) {
    // Only the engine's documents (every one the game and the engine load) hold a record.
    auto* document = dynamic_cast<TXmlDocument*>(const_cast<TiXmlDocument*>(element->GetDocument()));
    if (!document)
        return nullptr;
    TDataAsked& asked = document->Asked();
    // Only kept documents need a holder to end their round. Others are swept when they end, in
    // DocumentEnds. If no live reading takes the document, the question is still recorded, and the
    // search is repeated at the next one.
    if (asked.kept && !asked.holder)
        for (TDataReading* r = tReading; r; r = r->m_outer)
            if (r->Takes(document)) {
                // The round begins with its holder: what readers no reading names asked before
                // (a store's view of a station) is no part of it.
                ForgetRound(document);
                asked.holder = r;
                r->m_held.push_back(document);
                break;
            }
    auto found = asked.elements.find(element);
    if (found == asked.elements.end()) {
        found = asked.elements.emplace(element, TDataAsked::TElement()).first;
        // The order of first asking, which is the order in which UnknownOf reports.
        asked.order.push_back(element);
    }
    return &found->second;
}

void TDataReading::AskedAttribute(const TiXmlElement* element, const char* name) {
    if (TDataAsked::TElement* asked = Record(element))
        asked->attributes.insert(name);
}

void TDataReading::AskedChild(const TiXmlElement* element, const char* name) {
    if (TDataAsked::TElement* asked = Record(element))
        asked->children.insert(name);
}

void TDataReading::AskedSiblings(const TiXmlElement* parent, const char* name) {
    if (TDataAsked::TElement* asked = Record(parent))
        asked->walked.insert(name);
}

// The flags only ever turn on here: a call about children leaves an earlier mark for attributes
// standing.
void TDataReading::AskedAll(const TiXmlElement* element, bool attributes, bool children) {
    if (TDataAsked::TElement* asked = Record(element)) {
        asked->allAttributes = asked->allAttributes || attributes;
        asked->allChildren = asked->allChildren || children;
    }
}

// Starts a document afresh but keeps elements already reported on, so a later round does not
// repeat their warnings.
void TDataReading::ForgetRound(TXmlDocument* document) {
    TDataAsked& asked = document->Asked();
    for (auto it = asked.elements.begin(); it != asked.elements.end();)
        it = it->second.said ? std::next(it) : asked.elements.erase(it);
    // Must follow the erasing above: UnknownOf looks up each ordered element with at(), which
    // throws if its record is gone.
    asked.order.erase(std::remove_if(asked.order.begin(), asked.order.end(),
                                     [&asked](const TiXmlElement* e) { return asked.elements.count(e) == 0; }),
                      asked.order.end());
}

// Has to run while the document's elements still exist, since the sweep reads them. A held
// document is reported only if its holder sweeps at its end; a kept one without a holder is
// dropped silently.
void TDataReading::DocumentEnds(TXmlDocument* document) {
    TDataAsked& asked = document->Asked();
    if (asked.elements.empty() && !asked.holder)
        return;
    if (TDataReading* holder = asked.holder) {
        // Both links are cut before the sweep, so the reading's destructor will not touch a
        // document that is gone.
        asked.holder = nullptr;
        holder->Release(document);
        if (holder->m_sweepsAtEnd)
            SweepDocument(document, nullptr, nullptr);
    } else if (!asked.kept) {
        // Its reader is done with it.
        SweepDocument(document, nullptr, nullptr);
    }
    asked.elements.clear();
    asked.order.clear();
}

// Unlike DocumentEnds this never reports, and unlike ForgetRound it also forgets which elements
// were already reported on.
void TDataReading::ForgetDocument(TXmlDocument* document) {
    TDataAsked& asked = document->Asked();
    if (TDataReading* holder = asked.holder)
        holder->Release(document);
    asked.holder = nullptr;
    asked.elements.clear();
    asked.order.clear();
}

namespace {

// An empty within stands for the whole document, and an element counts as inside itself.
bool Inside(const TiXmlElement* element, TDataElement within) {
    if (!within)
        return true;
    for (const TiXmlNode* node = element; node; node = node->Parent())
        if (node == within.Xml())
            return true;
    return false;
}

// Null for an empty element and for a document that is not a TXmlDocument, which has no record to
// consult.
TXmlDocument* DocumentOf(TDataElement element) {
    return element ? dynamic_cast<TXmlDocument*>(const_cast<TiXmlDocument*>(element.Xml()->GetDocument())) : nullptr;
}

} // namespace

// Compares each asked element with its actual contents. For a level with width, foo, two layer
// children and one bogus child, where only width and the child "layer" were asked, it lists foo as
// an attribute, the second layer as a second and bogus as an element. An element nobody asked of
// is not in the order, so an unread branch is reported once at its top rather than for everything
// below it.
std::vector<TDataReading::TUnknown> TDataReading::UnknownOf(const TXmlDocument* document, TDataElement within) {
    std::vector<TUnknown> unknown;
    const TDataAsked& record = document->Asked();
    for (const TiXmlElement* element : record.order) {
        const TDataAsked::TElement& asked = record.elements.at(element);
        if (asked.said || !Inside(element, within))
            continue;
        // With the whole list asked for, the loop starts at null and reports nothing.
        for (const TiXmlAttribute* a = asked.allAttributes ? nullptr : element->FirstAttribute(); a; a = a->Next())
            if (asked.attributes.count(a->Name()) == 0)
                unknown.push_back({TDataElement(element), TString(a->Name()), TUnknown::kAttribute, nullptr});
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            // A child a reader reached (and so asked of) is known, whatever way it was reached.
            if (record.elements.count(child) != 0)
                continue;
            const char* name = child->Value();
            if (asked.children.count(name) == 0) {
                // A reader that went through every child met each name it knows.
                if (!asked.allChildren)
                    unknown.push_back({TDataElement(child), TString(name), TUnknown::kElement, nullptr});
                continue;
            }
            // A name looked up is the first of it. Where a reader went through every child, one of
            // the name it passed by holding what it never asked (a chapter's second scenery) was
            // left unread; one holding nothing is all there is of it, and was read by being met.
            const TiXmlElement* first = element->FirstChildElement(name);
            const bool passedUnread = !asked.allChildren || child->FirstAttribute() || child->FirstChild();
            if (first != child && asked.walked.count(name) == 0 && passedUnread)
                unknown.push_back({TDataElement(child), TString(name), TUnknown::kSecond, TDataElement(first)});
        }
    }
    return unknown;
}

// Warns of what is unknown inside within, limited to elements that of accepts when it is given.
// For an attribute, of sees the element that carries it; for a child, the child itself.
void TDataReading::SweepDocument(TXmlDocument* document, TDataElement within, bool (*of)(TDataElement element)) {
    for (const TUnknown& unknown : UnknownOf(document, within)) {
        if (of && !of(unknown.element))
            continue;
        switch (unknown.kind) {
        case TUnknown::kAttribute: WarnUnknownAttribute(unknown.element, unknown.name.CStr()); break;
        case TUnknown::kElement: WarnUnknownElement(unknown.element); break;
        case TUnknown::kSecond: WarnSecondOfName(unknown.first, unknown.element); break;
        }
    }
    // Said once: whatever is asked of them later, they are known whole.
    TDataAsked& record = document->Asked();
    // Uses the same two filters as the warnings, so elements outside this sweep stay open for a
    // later one. The mark makes UnknownOf skip an element and ForgetRound keep it.
    for (const TiXmlElement* element : record.order)
        if (Inside(element, within) && (!of || of(TDataElement(element))))
            record.elements.at(element).said = true;
}

// Only lists: nothing is marked as said, so a later Sweep still warns of the same things. With
// within given, its document is looked at even if this reading does not hold it.
std::vector<TDataReading::TUnknown> TDataReading::Unknown(TDataElement within) const {
    if (within) {
        const TXmlDocument* document = DocumentOf(within);
        return document ? UnknownOf(document, within) : std::vector<TUnknown>();
    }
    std::vector<TUnknown> unknown;
    for (const TXmlDocument* document : m_held)
        for (TUnknown& one : UnknownOf(document, nullptr))
            unknown.push_back(std::move(one));
    return unknown;
}

void TDataReading::Sweep(TDataElement within, bool (*of)(TDataElement element)) {
    if (within) {
        if (TXmlDocument* document = DocumentOf(within))
            SweepDocument(document, within, of);
        return;
    }
    // A copy keeps the loop valid even if m_held changes while of or the warnings run.
    const std::vector<TXmlDocument*> held = m_held;
    for (TXmlDocument* document : held)
        SweepDocument(document, nullptr, of);
}

} // namespace OC50
