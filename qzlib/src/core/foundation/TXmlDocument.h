#pragma once

// XML documents read and written through the engine's file API, so they are found through the
// file map (asset folder, packed containers, "user:" ...) like every other file.
//
// A document file is either plain text or the compressed form "ZXML": the four characters
// "ZXML", the compressed length and the text's length (uint32 LE each), then the text as one
// zlib stream.

#include "core/foundation/TDataElement.h"
#include "core/foundation/TString.h"

#include <tinyxml.h>

#include <cstdint>

namespace OC50 {

class TFile;

class TXmlDocument : public TiXmlDocument {
public:
    using TiXmlDocument::TiXmlDocument;
    // The document's reading ends with its content (TDataReading::DocumentEnds).
    ~TXmlDocument() override;
    void Clear();

    // What its readers asked of its elements (TDataElement records it).
    TDataAsked& Asked() { return m_asked; }
    const TDataAsked& Asked() const { return m_asked; }
    // A cache that keeps the document across levels and screens says so: its reading ends with
    // the level or screen that read it, and its own end names nothing.
    void KeepAcrossReadings() { m_asked.kept = true; }

    // Longest text accepted, plain or compressed; also caps the compressed form's lengths.
    static constexpr std::uint32_t MaxTextLength = 64u * 1024u * 1024u;
    // Deepest element nesting read; a deeper document fails with a log line, unparsed.
    static constexpr int MaxNestingDepth = 1000;

    // Loads a document by virtual name; the document's value becomes the name. A name that
    // cannot be opened sets TinyXML's "Failed to open file".
    bool LoadFile(const char* name, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
    bool LoadFile(const TString& name, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING) {
        return LoadFile(name.CStr(), encoding);
    }
    // Loads from an open file, plain or compressed. A damaged compressed form fails with a log
    // line naming the document.
    bool LoadFile(TFile* file, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

    // The document as TinyXML prints it (after a UTF-8 BOM when the loaded text had one).
    TString PrintToString() const;
    // Prints into an open file; true when the handle is still open afterwards.
    bool SaveFile(TFile* file) const;

    // Parses a copy followed by NUL padding: TinyXML reads up to three bytes past a text that
    // ends inside a UTF-8 sequence. Also notes a BOM, whose flag TinyXML keeps private.
    const char* Parse(const char* p, TiXmlParsingData* data = nullptr,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING) override;

    // Reads a whole document file, plain or "ZXML", into *text with its line ends made '\n'
    // and cut at the first NUL byte; the string table reads its files the same way (and parses
    // the text through a TXmlDocument, never TinyXML's own Parse: see above). On
    // failure *errorId is TinyXML's code (2 cannot read or damaged, 12 empty) or 0 for a
    // compressed header cut short. `name` only labels log lines.
    static bool ReadText(TFile* file, TString* text, int* errorId, const TString& name);

private:
    // Parses text already followed by NUL padding.
    const char* ParsePadded(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding);

    bool m_writeBom = false;
    TDataAsked m_asked;
};

// The text inside an element, read whole: its text and CDATA pieces joined in document order,
// comments and anything else between them skipped, the texts of elements inside it left out; ""
// for none. TinyXML's own GetText answers only a first child that is text, so a comment before a
// value ("<vsync><!-- on -->1</vsync>") would read as nothing: every reader of an element's text
// reads it here. Whitespace is TinyXML's: each piece is condensed and trimmed at its ends.
TString ElementText(const TiXmlElement* element);

} // namespace OC50
