#pragma once

// An element of a loaded data file as its readers see it: its name, its children, the texts of its
// attributes each through a reader that says what the text is (a name, a file, a script, a list
// for the range readers, a text quoted in a line), and where it stands in its file, but no
// conversion of a text to a number and no text that is only "the attribute's". Numbers, places and
// counts are read through the range readers that name a bad value with its file and element; the
// text they convert is theirs alone (data_number.h). TinyXML itself is included only where
// documents are loaded, written or described.
//
// Every name asked of an element (an attribute, a child element, the siblings of a name) is recorded
// in its document, so what a file holds that no reader asked for is named when its reading ends
// (TDataReading). Only the names asked are known: a reader whose element holds numbered names
// (grades, levels, kinds, indices) asks every one the game has when it reads the element,
// whichever it then uses, so "lvl11" beside "lvl1" is named, and a grade present that the player
// has not reached is not. A reader that asks for the first child of a name and never goes on to
// its siblings leaves a second of the name to be named.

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
class TDataReading;

// One attribute of an element, met by going through all of them.
class TDataAttribute {
public:
    TDataAttribute() = default;
    TDataAttribute(std::nullptr_t) {}
    explicit TDataAttribute(const TiXmlAttribute* attribute) : m_attribute(attribute) {}

    explicit operator bool() const { return m_attribute != nullptr; }
    const TDataAttribute* operator->() const { return this; }

    // Only its name: its text is read from its element, by what it is.
    const char* Name() const;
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
    // The attribute's text, by what it is; "" when it is missing. Each counts the name as asked.
    // A name the game looks up or compares: an id, a kind, a point's, a sprite's, an effect's or
    // an animation's name, a key of the string table, a word of a set ("left", "gold").
    TString KeyText(const char* name) const;
    // A file the game loads by its virtual name ("characters/mirra/stand01.xml").
    TString FileText(const char* name) const;
    // Lua code the game runs as the file gives it.
    TString ScriptText(const char* name) const;
    // A list the reader cuts into pieces and reads piece by piece through the range readers
    // (RangedPairText, RangedPiece), which name a bad piece with the whole text.
    TString ListText(const char* name) const;
    // The text as the file has it, for a line that quotes it beside a range reader's answer.
    TString QuotedText(const char* name) const;
    // Whether the attribute is given (empty or not); given with a text.
    bool Has(const char* name) const;
    bool HasText(const char* name) const;
    // The first of all attributes. A reader that goes through them all knows every name it meets
    // (or names it itself): all count as asked.
    TDataAttribute FirstAttribute() const;
    // The names of its attributes in the file's order. Knowing a name asks for nothing: a reader
    // that looks for its keys among them (a price file walked for the steps of a sum) reads, and
    // so asks, only those it uses; a name no reader asks stays unknown.
    std::vector<TString> AttributeNames() const;
    // The names of its child elements in the file's order, each as often as it is given. As with
    // the attributes' names, knowing them asks for nothing: a reader that looks up the children
    // it knows among them asks only those, and the rest are the document's to name.
    std::vector<TString> ChildNames() const;
    // The first child element of the name; the name counts as asked.
    TDataElement FirstChildElement(const char* name) const;
    // The first child element whatever its name: every child counts as asked.
    TDataElement FirstChildElement() const;
    // The next sibling of the name (the parent's siblings of the name count as gone through), or
    // of any name (every child of the parent counts as asked).
    TDataElement NextSiblingElement(const char* name) const;
    TDataElement NextSiblingElement() const;
    // The enclosing element; none for the root.
    TDataElement Parent() const;
    // The Lua code the element encloses; "" for none.
    TString ScriptText() const;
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
    // The range readers' way to the texts they convert.
    friend struct TDataNumberText;
    // The attribute's text, or null when it is missing; the name counts as asked.
    const char* RawAttribute(const char* name) const;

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
    // The reader refuses the file whole with a line of its own: nothing of it is used, so the
    // names it stopped before reaching are not named as unknown besides.
    void Refuse();

private:
    std::unique_ptr<TXmlDocument> m_document;
};

// What the readers asked of one document's elements; the document holds it (TXmlDocument), so a
// reader cannot forget it: the names asked are recorded whatever reading lives, and the document
// names the rest when its reading ends.
struct TDataAsked {
    struct TElement {
        std::set<std::string> attributes;
        std::set<std::string> children;
        // The names whose siblings a reader went through (NextSiblingElement of the name).
        std::set<std::string> walked;
        bool allAttributes = false;
        bool allChildren = false;
        // Named (or found whole) by a sweep: known whole from then on.
        bool said = false;
    };
    std::map<const TiXmlElement*, TElement> elements;
    // The elements in the order they were first asked.
    std::vector<const TiXmlElement*> order;
    // The reading that ends this round of the document's reading; none while no reading takes it.
    TDataReading* holder = nullptr;
    // A cache keeps the document across readings: its rounds end with the level or screen that
    // read them. Any other document is read by its own reader, whose round ends with the document.
    bool kept = false;
};

// Where the reading of the documents it holds ends. A document asked while readings live is held
// by the innermost of them that takes its file; when that reading ends the document names, once,
// what no reader asked of the elements read since its last sweep: an attribute, a child element
// (whose own content is then not looked at), and a child after the first of an asked name whose
// siblings no reader went through and that no reader reached ("is given more than once; the first
// counts"), also where a reader went through every child of its parent. A document no
// reading takes is named when it goes (its reader is done); a cached one (kept) then forgets.
// A document none of whose readers ran holds nothing to name. Readings nest on their thread.
class TDataReading {
public:
    // Whether the reading holds the document of this top element; null takes every document.
    using TTakes = bool (*)(TDataElement root);
    // `sweepsAtEnd`: the reading names what it holds as it ends. A session that names its files at
    // its result passes false: ended before it (left, or a store's view of the bar), it read only
    // what it showed, and what it held is forgotten unnamed.
    explicit TDataReading(TTakes takes = nullptr, bool sweepsAtEnd = true);
    ~TDataReading();
    TDataReading(const TDataReading&) = delete;
    TDataReading& operator=(const TDataReading&) = delete;

    struct TUnknown {
        enum EKind { kAttribute, kElement, kSecond };
        TDataElement element; // the attribute's element, the child element, or the later sibling
        TString name;
        EKind kind;
        TDataElement first;   // kSecond: the first of the name, which counts
        bool attribute() const { return kind == kAttribute; }
    };
    // What the documents this reading holds do not know, element by element in the order they
    // were first asked; with `within`, of that element and those inside it alone (in its document,
    // whoever holds it).
    std::vector<TUnknown> Unknown(TDataElement within = nullptr) const;
    // Names them now (of the elements `of` answers true for, when given), each once, and settles
    // the elements swept: known whole from then on, whatever is asked of them later.
    void Sweep(TDataElement within = nullptr, bool (*of)(TDataElement element) = nullptr);

    // Recorded in the element's document (a TXmlDocument; nothing of another document).
    static void AskedAttribute(const TiXmlElement* element, const char* name);
    static void AskedChild(const TiXmlElement* element, const char* name);
    static void AskedSiblings(const TiXmlElement* parent, const char* name);
    static void AskedAll(const TiXmlElement* element, bool attributes, bool children);
    // The document is cleared or goes: its round ends with it (named, unless a cache keeps it or
    // its holder names only at a result), and nothing of it is left to any reading.
    static void DocumentEnds(TXmlDocument* document);
    // The document is edited by hand (a test's) or refused by its reader: what was asked of it is
    // forgotten unnamed.
    static void ForgetDocument(TXmlDocument* document);

private:
    bool Takes(const TXmlDocument* document) const;
    static TDataAsked::TElement* Record(const TiXmlElement* element);
    static std::vector<TUnknown> UnknownOf(const TXmlDocument* document, TDataElement within);
    static void SweepDocument(TXmlDocument* document, TDataElement within, bool (*of)(TDataElement element));
    static void ForgetRound(TXmlDocument* document);
    void Release(TXmlDocument* document);

    TTakes m_takes = nullptr;
    bool m_sweepsAtEnd = true;
    std::vector<TXmlDocument*> m_held;
    TDataReading* m_outer = nullptr;
};

} // namespace OC50
