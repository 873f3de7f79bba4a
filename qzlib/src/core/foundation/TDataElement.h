#pragma once

// An element of a loaded data file as its readers see it: its name, its children, its attributes'
// texts and where it stands in its file, but no conversion of a text to a number. Numbers, places
// and counts are read through the range readers that name a bad value with its file and element;
// the element offers nothing else, so a reader cannot convert a text past them. TinyXML itself is
// included only where documents are loaded, written or described.
//
// While a TDataReading lives on the thread, every name asked of an element (an attribute, a child
// element) is recorded, so what a file holds that no reader asked for can be named afterwards.
// Only the names asked are known: a reader whose element holds numbered names (grades, levels,
// kinds, indices) asks every one the game has when it reads the element, whichever it then uses,
// so "lvl11" beside "lvl1" is named, and a grade present that the player has not reached is not.

#include "core/foundation/TString.h"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TiXmlElement;
class TiXmlAttribute;
class TiXmlDocument;

namespace OC50 {

class TXmlDocument;

// One attribute of an element, met by going through all of them.
class TDataAttribute {
public:
    TDataAttribute() = default;
    TDataAttribute(std::nullptr_t) {}
    explicit TDataAttribute(const TiXmlAttribute* attribute) : m_attribute(attribute) {}

    explicit operator bool() const { return m_attribute != nullptr; }
    const TDataAttribute* operator->() const { return this; }

    const char* Name() const;
    // The attribute's text as the file has it.
    const char* Value() const;
    TDataAttribute Next() const;

private:
    const TiXmlAttribute* m_attribute = nullptr;
};

class TDataElement {
public:
    TDataElement() = default;
    TDataElement(std::nullptr_t) {}
    // Where a document is loaded: the element its readers are given.
    TDataElement(const TiXmlElement* element) : m_element(element) {}

    explicit operator bool() const { return m_element != nullptr; }
    bool operator!() const { return m_element == nullptr; }
    // So that code written against an element pointer reads the same.
    const TDataElement* operator->() const { return this; }
    bool operator==(const TDataElement& other) const { return m_element == other.m_element; }
    bool operator==(std::nullptr_t) const { return m_element == nullptr; }
    bool operator<(const TDataElement& other) const { return std::less<const void*>()(m_element, other.m_element); }

    // The element's name ("sound"); "" for no element.
    const char* Value() const;
    // The attribute's text, or null when it is missing; the name counts as asked.
    const char* Attribute(const char* name) const;
    // The first of all attributes. A reader that goes through them all knows every name it meets
    // (or names it itself): all count as asked.
    TDataAttribute FirstAttribute() const;
    // The names of its attributes in the file's order. Knowing a name asks for nothing: a reader
    // that looks for its keys among them (a price file walked for the steps of a sum) reads, and
    // so asks, only those it uses; a name no reader asks stays unknown.
    std::vector<TString> AttributeNames() const;
    // The first child element of the name; the name counts as asked.
    TDataElement FirstChildElement(const char* name) const;
    // The first child element whatever its name: every child counts as asked.
    TDataElement FirstChildElement() const;
    // The next sibling of the name, or of any name.
    TDataElement NextSiblingElement(const char* name) const;
    TDataElement NextSiblingElement() const;
    // The enclosing element; none for the root.
    TDataElement Parent() const;
    // The text the element encloses, or null.
    const char* GetText() const;
    // Whether anything (an element, a text) is inside the element.
    bool HasContent() const;

    // The name of the element's document (the file as it was loaded), or "".
    TString File() const;
    // The element names from the document's root down to the element. Marked (as every line about
    // a data file names its element), where an element shares its name with siblings, by its key
    // attribute (the first of "name", "id", "filename", "file" it has) when no sibling shares its
    // value, or else by its place among them from 1: "sounds/sound[filename="audio/sfx/coin.ogg"]",
    // "levels/level1/line1/customer[3]". An element alone of its name is not marked.
    TString Path(bool marked = true) const;
    // The start tag as the file has it, cut to maxBytes with "..." after a cut; line breaks as
    // spaces. Reading it asks for nothing.
    TString StartTag(size_t maxBytes) const;

    // Only for loaders and writers that hold the document.
    const TiXmlElement* Xml() const { return m_element; }

private:
    const TiXmlElement* m_element = nullptr;
};

// A data file its reader loads for itself (a description the engine reads once): its elements
// are data elements while the document lives, so the reader needs no TinyXML of its own.
class TDataDocument {
public:
    TDataDocument();
    ~TDataDocument();
    TDataDocument(const TDataDocument&) = delete;
    TDataDocument& operator=(const TDataDocument&) = delete;

    // Loads the file by its virtual name; its top element, or none when it cannot be read or does
    // not parse (whatever TinyXML kept of it).
    TDataElement Load(const TString& name);

private:
    std::unique_ptr<TXmlDocument> m_document;
};

// What the readers asked of the elements while the reading lives, on this thread (readings nest:
// an inner one's names count for the outer ones too).
class TDataReading {
public:
    TDataReading();
    ~TDataReading();
    TDataReading(const TDataReading&) = delete;
    TDataReading& operator=(const TDataReading&) = delete;

    // A name an element holds that no reader asked for: an attribute, or a child element (whose
    // own content is then not looked at). Only the exact names asked are known: "lvl11" beside an
    // asked "lvl1" is unknown.
    struct TUnknown {
        TDataElement element; // the attribute's element, or the child element itself
        TString name;
        bool attribute;
    };
    // Of each element that a reader asked something of, in the order they were first asked; with
    // `within`, only of that element and the elements inside it (a reading that also met other
    // files' elements, which are read by parts, for one variant or later).
    std::vector<TUnknown> Unknown(TDataElement within = nullptr) const;
    // The elements this reading met (within `within`, of those `of` answers true for, when given)
    // are said: every reading of the thread knows them whole from now on, so a reading that
    // encloses this one (a screen's, around a panel's or a session's) does not name them again,
    // even after a reader asks one part of them again.
    void Settle(TDataElement within = nullptr, bool (*of)(TDataElement element) = nullptr) const;

    // Record on every reading of the thread; nothing when there is none.
    static void AskedAttribute(const TiXmlElement* element, const char* name);
    static void AskedChild(const TiXmlElement* element, const char* name);
    static void AskedAll(const TiXmlElement* element, bool attributes, bool children);
    // The document is cleared or goes: every reading of the thread forgets what was asked of its
    // elements (a reading that lives across a level outlives the descriptions loaded in it).
    static void ForgetDocument(const TiXmlDocument* document);

private:
    struct TAsked {
        std::set<std::string> attributes;
        std::set<std::string> children;
        bool allAttributes = false;
        bool allChildren = false;
        const TiXmlDocument* document = nullptr;
    };
    // Null for an element of a document that is no TXmlDocument.
    TAsked* Of(const TiXmlElement* element);
    bool Inside(const TiXmlElement* element, TDataElement within) const;
    std::map<const TiXmlElement*, TAsked> m_asked;
    std::vector<const TiXmlElement*> m_order;
    TDataReading* m_outer = nullptr;
};

} // namespace OC50
