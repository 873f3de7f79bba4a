// XML documents over the file API: plain and compressed ("ZXML") files, damaged compressed
// files, line ends, printing.
#include "core/foundation/TAssetPackWriter.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TXmlDocument.h"
#include "core/foundation/log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OC50;

namespace {

// Feeds byte strings to TXmlDocument and checks what comes out: the printed tree, the error id and
// location, and the log. Compressed packs a text, LoadBytes puts any bytes into an in-memory file
// and loads them, and Printed turns a tree into a string so that two trees can be compared. The
// later tests build very deep or deceptive texts with Repeated and measure the result with
// TreeDepth. Tests that read the log point it at a temporary folder first and set it back before
// they end.
const char* const kDocument =
    "<?xml version=\"1.0\" ?>\n"
    "<settings>\n"
    "    <gamename>Orchard</gamename>\n"
    "    <kestrel>1</kestrel>\n"
    "    <list a=\"1\"><item>x</item><item>y &amp; z</item></list>\n"
    "</settings>\n";

// Writes the low byte first whatever the host's byte order, as the lengths after the "ZXML" marker
// need: 258 becomes the bytes 02 01 00 00.
std::string Le32(std::uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

std::string Compressed(const std::string& text) {
    std::string out;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void; on
    // failure the test goes on with whatever is in out.
    EXPECT_TRUE(TAssetPackWriter::CompressXml(text, &out));
    return out;
}

// Loads bytes through a "buffer:" file: the loader sees them as it sees any file.
bool LoadBytes(TXmlDocument& doc, const std::string& bytes) {
    TFile file;
    EXPECT_TRUE(file.Open("buffer:", FileModeWrite));
    // With no bytes the file stays empty, which is how the empty-document case is made.
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
    // Writing leaves the position behind the last byte, so it has to go back for the load to begin
    // at the first one.
    file.Seek(0, FileSeekStart);
    return doc.LoadFile(&file);
}

std::string Printed(const TXmlDocument& doc) {
    // The copy into std::string is made before the temporary returned by PrintToString is
    // destroyed at the end of the statement.
    return doc.PrintToString().CStr();
}

} // namespace

TEST(TXmlDocumentTest, CompressedFormLoadsToTheSameTreeAsThePlainText) {
    TXmlDocument plain;
    ASSERT_TRUE(LoadBytes(plain, kDocument));
    TXmlDocument packed;
    ASSERT_TRUE(LoadBytes(packed, Compressed(kDocument)));
    EXPECT_EQ(Printed(packed), Printed(plain));
    // Two empty trees would also print alike, so one known value is checked by itself.
    EXPECT_STREQ(packed.RootElement()->FirstChildElement("gamename")->GetText(), "Orchard");
}

TEST(TXmlDocumentTest, LoadingByNameFindsFilesAndNamesTheDocument) {
    qztest::TempDir dir("qzxml");
    ASSERT_TRUE(qztest::WriteFile(dir.File("doc.zxml"), Compressed(kDocument)));
    const std::string name = "::" + dir.File("doc.zxml");

    TXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(name.c_str()));
    // The document's value is the name exactly as passed, with its "::" prefix.
    EXPECT_EQ(std::string(doc.Value()), name);
    EXPECT_STREQ(doc.RootElement()->Value(), "settings");

    TXmlDocument missing;
    EXPECT_FALSE(missing.LoadFile(("::" + dir.File("none.xml")).c_str()));
    EXPECT_EQ(missing.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_STREQ(missing.ErrorDesc(), "Failed to open file");
}

TEST(TXmlDocumentTest, DamagedCompressedFilesFailWithALogLine) {
    const std::string text = kDocument;
    const std::string good = Compressed(text);
    // The header takes 12 bytes: the marker, the compressed length and the text length, four bytes
    // each. What follows is the stream, which the cases below put behind headers of their own.
    const std::string stream = good.substr(12);
    const auto packedLength = static_cast<std::uint32_t>(stream.size());
    const auto textLength = static_cast<std::uint32_t>(text.size());
    std::string flipped = good;
    // XOR with a mask that is not zero is sure to change the byte, and the middle of the file lies
    // beyond the header, inside the stream.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);

    struct Case {
        const char* what;
        std::string bytes;
        int errorId; // 0: no TinyXML error is set
    };
    // Each case breaks one rule. The first has 8 of the 12 header bytes, and is the one that logs
    // without setting an error id. With "JUNK" the announced length does fit the file, but the
    // stream ends 4 bytes before it; with +100 the file itself is too short. Deflate expands at
    // most about 1032 to 1, so a text 2000 times the packed size is impossible. "garbage!" is
    // exactly the 8 bytes announced, so only its content is wrong.
    const std::vector<Case> cases = {
        {"header cut inside the lengths", "ZXML" + Le32(packedLength), 0},
        {"stream cut short", good.substr(0, good.size() - 3), TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {"text longer than announced", "ZXML" + Le32(packedLength) + Le32(textLength - 1) + stream,
         TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {"text shorter than announced", "ZXML" + Le32(packedLength) + Le32(textLength + 1) + stream,
         TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {"compressed length past the file", "ZXML" + Le32(packedLength + 100) + Le32(textLength) + stream,
         TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {"stream shorter than its length", "ZXML" + Le32(packedLength + 4) + Le32(textLength) + stream + "JUNK",
         TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {"huge lengths", "ZXML" + Le32(0xFFFFFFF0u) + Le32(0xFFFFFFF0u) + stream, TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {"text beyond what deflate can give", "ZXML" + Le32(packedLength) + Le32(packedLength * 2000) + stream,
         TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {"broken stream", flipped, TiXmlBase::TIXML_ERROR_OPENING_FILE},
        {"not a zlib stream", "ZXML" + Le32(8) + Le32(10) + "garbage!", TiXmlBase::TIXML_ERROR_OPENING_FILE},
    };

    qztest::TempDir dir("qzxml");
    for (const Case& c : cases) {
        SetLogDirectory(dir.Path().c_str());
        TXmlDocument doc;
        // A load from an open file passes no name, so the value set here is what the log line is
        // expected to show.
        doc.SetValue("settings.xml");
        EXPECT_FALSE(LoadBytes(doc, c.bytes)) << c.what;
        EXPECT_EQ(doc.ErrorId(), c.errorId) << c.what;
        // A refused file must leave no partly built tree behind.
        EXPECT_EQ(doc.FirstChild(), nullptr) << c.what;
        const std::string log = qztest::ReadFile(dir.File("logfile.txt"));
        EXPECT_NE(log.find("XML document settings.xml: "), std::string::npos) << c.what;
    }
    // Done while dir still exists, so that later log lines are not sent to a folder that has gone
    // out of scope.
    SetLogDirectory(nullptr);
}

TEST(TXmlDocumentTest, PlainFilesAreParsedFromTheirFirstByte) {
    // The same document takes every load here, so a success after a failure also shows that the
    // old error does not stick.
    TXmlDocument doc;
    // "ZXM" is not the marker: the text is parsed as it stands (and fails as XML).
    EXPECT_FALSE(LoadBytes(doc, "ZXM<a/>"));
    EXPECT_NE(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);

    // Files of one to three bytes are read as plain text.
    EXPECT_TRUE(LoadBytes(doc, "<a/>"));
    EXPECT_FALSE(LoadBytes(doc, "<a"));
    EXPECT_NE(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);

    EXPECT_FALSE(LoadBytes(doc, ""));
    EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    EXPECT_STREQ(doc.ErrorDesc(), "Error document empty.");

    // The text stops at its first NUL byte.
    EXPECT_TRUE(LoadBytes(doc, std::string("<a/>\0<b", 7)));
    // The explicit length of 7 keeps the NUL and the unfinished "<b" in the input; parsing on into
    // that tag would have failed the load.
    EXPECT_STREQ(doc.RootElement()->Value(), "a");
}

TEST(TXmlDocumentTest, LineEndsGiveTheSameErrorLocations) {
    // The elements b and c are never closed, so the end tag of a is the fault, some lines into the
    // text.
    const std::string lf = "<a>\n<b>\n\n<c>\n</a>\n";
    std::string crlf;
    std::string cr;
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    int row = 0;
    int col = 0;
    // The packed text has CRLF ends, so line ends must be treated alike after unpacking too.
    for (const std::string& text : {lf, crlf, cr, Compressed(crlf)}) {
        TXmlDocument doc;
        EXPECT_FALSE(LoadBytes(doc, text));
        // Row 0 means that no location is recorded yet: the LF text sets the reference and the
        // other three are compared with it. The check for a row above 1 rules out a location stuck
        // at the start.
        if (row == 0) {
            row = doc.ErrorRow();
            col = doc.ErrorCol();
            EXPECT_GT(row, 1);
        }
        EXPECT_EQ(doc.ErrorRow(), row);
        EXPECT_EQ(doc.ErrorCol(), col);
    }
}

TEST(TXmlDocumentTest, PrintedDocumentsLoadAgainToTheSameTree) {
    TXmlDocument doc;
    ASSERT_TRUE(LoadBytes(doc, kDocument));
    const std::string printed = Printed(doc);
    TXmlDocument again;
    ASSERT_TRUE(LoadBytes(again, printed));
    // Compared with the first printing and not with the source text, whose layout the printer need
    // not keep.
    EXPECT_EQ(Printed(again), printed);

    // A document read with a BOM prints with one.
    TXmlDocument bom;
    ASSERT_TRUE(LoadBytes(bom, "\xEF\xBB\xBF<a>\xC3\xA9</a>"));
    const std::string withBom = Printed(bom);
    EXPECT_EQ(withBom.substr(0, 3), "\xEF\xBB\xBF");
    // The counterpart: a document read without a BOM must not gain one.
    EXPECT_EQ(printed.substr(0, 3), "<?x");

    // Printing into an open file leaves it open.
    TFile file;
    ASSERT_TRUE(file.Open("buffer:", FileModeWrite));
    EXPECT_TRUE(doc.SaveFile(&file));
    // Asking for the size works on the file after saving, and the match shows that nothing was
    // added to the printed text.
    EXPECT_EQ(static_cast<std::size_t>(file.GetSize()), printed.size());
    EXPECT_FALSE(doc.SaveFile(nullptr));
}

TEST(TXmlDocumentTest, TextEndingInsideAUtf8SequenceIsNotReadPastItsEnd) {
    // TinyXML steps over a whole UTF-8 sequence from its lead byte; at the end of the text that
    // carries it past the terminator. Whatever lies behind the terminator must never reach the
    // document.
    const std::string text = "<?xml version=\"1.0\" ?><s>\n<g>Orc\xE7";
    // The byte E7 leads a three-byte sequence, so a step of three from it passes the NUL and lands
    // on the second z. The tail then closes both elements, so a parser that ran on would find a
    // well-formed end and take the z's in as text.
    const std::string behind = text + std::string("\0zzzzzzz>", 9) + "</g></s>";
    TXmlDocument doc;
    doc.Parse(behind.c_str());
    EXPECT_TRUE(doc.Error());
    TiXmlPrinter printer;
    doc.Accept(&printer);
    EXPECT_EQ(std::string(printer.CStr()).find("zzz"), std::string::npos) << printer.CStr();

    // Each tail lacks one or two continuation bytes. The elements are left open, so every load has
    // to fail, packed or plain.
    for (const char* tail : {"\xC3", "\xE7", "\xE7\x80", "\xF0\x9F\x98"}) {
        TXmlDocument fromFile;
        EXPECT_FALSE(LoadBytes(fromFile, "<?xml version=\"1.0\" ?><s><g>Orc" + std::string(tail)));
        EXPECT_FALSE(LoadBytes(fromFile, Compressed("<?xml version=\"1.0\" ?><s><g>Orc" + std::string(tail))));
    }
}

namespace {

std::string Repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Follows the first child element at each level, so siblings are not looked at and the node passed
// in is not counted: a document holding one empty element gives 1.
int TreeDepth(const TiXmlNode* node) {
    int depth = 0;
    for (const TiXmlElement* e = node->FirstChildElement(); e; e = e->FirstChildElement())
        ++depth;
    return depth;
}

} // namespace

TEST(TXmlDocumentTest, DocumentsNestedTooDeeplyAreRefusedWithALogLine) {
    const std::string head = "<?xml version=\"1.0\" ?>\n";
    auto nested = [&head](int depth) {
        return head + Repeated("<a>", depth) + Repeated("</a>", depth);
    };
    qztest::TempDir dir("qzxml");
    SetLogDirectory(dir.Path().c_str());

    // 40,000 levels (240 KB): read as a file, plain and compressed, and parsed from a string.
    const std::string deep = nested(40000);
    for (const std::string& bytes : {deep, Compressed(deep)}) {
        TXmlDocument doc;
        doc.SetValue("level.xml");
        EXPECT_FALSE(LoadBytes(doc, bytes));
        EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
        EXPECT_EQ(doc.FirstChild(), nullptr);
    }
    TXmlDocument parsed;
    EXPECT_EQ(parsed.Parse(deep.c_str()), nullptr);
    EXPECT_TRUE(parsed.Error());
    const std::string log = qztest::ReadFile(dir.File("logfile.txt"));
    EXPECT_NE(log.find("XML document level.xml: elements nested deeper than 1000, not read"), std::string::npos)
        << log;

    // The limit itself reads, one more level does not.
    TXmlDocument atLimit;
    ASSERT_TRUE(LoadBytes(atLimit, nested(1000)));
    EXPECT_EQ(TreeDepth(&atLimit), 1000);
    TXmlDocument past;
    EXPECT_FALSE(LoadBytes(past, nested(1001)));
    SetLogDirectory(nullptr);
}

// Each piece below opens one element for TinyXML but carries something that looks like an end
// tag or an empty element; the depth counted must be TinyXML's own.
TEST(TXmlDocumentTest, NestingIsCountedAsTinyXmlReadsIt) {
    struct Case {
        const char* what;
        std::string head;
        std::string piece;
    };
    const std::string utf8 = "<?xml version=\"1.0\" ?>";
    // In the lead-byte cases E0 announces three bytes and so takes "</" with it; the "a>" left
    // over is text and the element stays open.
    const std::vector<Case> deepCases = {
        {"end tag in a quoted value", utf8, "<a x=\"</a>\">"},
        {"empty-element mark in a quoted value", utf8, "<a x='/>'>"},
        {"end tag in a comment", utf8, "<a><!-- </a> -->"},
        {"end tag in a CDATA section", utf8, "<a><![CDATA[</a>]]>"},
        {"end tag in a quoted declaration value", utf8, "<a><?xml version=\"></a>\"?>"},
        {"end tag swallowed by a UTF-8 lead byte", utf8, "<a>\xE0</a>"},
        {"end tag swallowed after a byte-order mark", "\xEF\xBB\xBF", "<a>\xE0</a>"},
    };
    for (const Case& c : deepCases) {
        // What TinyXML itself builds from a few pieces: one level each.
        TiXmlDocument tiny;
        const std::string few = c.head + Repeated(c.piece, 20);
        tiny.Parse(few.c_str());
        EXPECT_EQ(TreeDepth(&tiny), 20) << c.what;

        TXmlDocument doc;
        // 2000 pieces are twice the limit of 1000, provided that the lookalike end tags are not
        // counted as closing anything.
        EXPECT_FALSE(LoadBytes(doc, c.head + Repeated(c.piece, 2000))) << c.what;
        EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT) << c.what;
    }

    // Wide documents, and end tags that only a UTF-8 reading would swallow, stay shallow.
    const std::vector<Case> shallowCases = {
        {"many empty elements", utf8, "<b/><c x=\"/>\" />"},
        {"many closed elements", utf8, "<b>t</b><c><!-- <d> --></c>"},
        {"latin-1 bytes before end tags", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>", "<b>\xE0</b>"},
        {"bytes before end tags with no declaration", "", "<b>\xE0</b>"},
    };
    for (const Case& c : shallowCases) {
        TXmlDocument doc;
        // The 3000 pieces are siblings under r, giving a depth of 2. A count that missed their
        // ends would climb past 1000 and refuse the file.
        EXPECT_TRUE(LoadBytes(doc, c.head + "<r>" + Repeated(c.piece, 3000) + "</r>")) << c.what;
        EXPECT_EQ(TreeDepth(&doc), 2) << c.what;
    }
}
