/*
 * Breaks marked-up text into lines of runs, each run in one font and style, and draws them as
 * vector glyphs. The constructor calls Layout, as do the setters when a value changes; it decodes
 * the text, parses tags, wraps and aligns, and the drawing, hit-test and scroll methods then read
 * the stored lines. Layout measures in quarter pixels, while run edges and line heights are kept
 * in whole pixels. DrawRun walks the same characters again and repeats the spacing, so a change to
 * spacing in one belongs in the other too. Runs hold plain pointers to fonts that a shared
 * registry owns.
 */
#include "core/render/TTextGraphic.h"

#include "core/foundation/TFile.h"
#include "core/foundation/data_ranges.h"
#include "core/foundation/log.h"
#include "core/render/TMiniVecFont.h"
#include "core/render/TQzMiniVecDraw.h"
#include "core/render/TRenderer.h"
#include "core/shell/TPlatform.h"
#include "core/shell/TPlatformData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

// The built-in default font, generated at build time by the font converter.
extern const char qz_builtin_font[];
extern const std::size_t qz_builtin_font_size;

namespace OC50 {

namespace {

const char* const kDefaultFontFile = "fonts/default.mvec";
// A name that stands for the image linked into the program; GetFont never looks for a file under
// it.
const char* const kBuiltinFont = "__DEFAULT";

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
int Trunc(double v) {
    // NaN is the one value unequal to itself. It has to go first, because it would fail both range
    // tests below and reach the cast, which is undefined for it.
    if (!(v == v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// Half away from zero.
int Round(double v) { return Trunc(v < 0 ? v - 0.5 : v + 0.5); }

// Layout units to pixels: rounded, then divided by 4 toward zero.
int ToPixels(float pen) { return Round(pen) / 4; }

int Saturate(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// Before the platform exists (tools, tests) the fonts live in a registry of this library.
std::map<TString, std::shared_ptr<void>>& Registry() {
    // Asked afresh on each call, so the platform's own registry is used as soon as the platform
    // has data.
    if (TPlatform* platform = TPlatform::GetInstance()) {
        if (TPlatformData* data = platform->GetData())
            return data->GetVectorFonts();
    }
    static std::map<TString, std::shared_ptr<void>> standalone;
    return standalone;
}

// `refused` (when given) tells a file that is there but not read, whose line is written here.
bool ReadFontFile(const TString& name, std::vector<std::uint8_t>* image, bool* refused = nullptr) {
    // Faces come from mark-up, which may be typed by the player: a raw "::" path could name any
    // file or device (a FIFO would block the game), so fonts are read from asset names only.
    if (std::strncmp(name.CStr(), "::", 2) == 0)
        return false;
    TFile* file = FileOpen(name, FileModeRead);
    if (!file)
        return false;
    // Set as soon as the file opens and cleared once its size is accepted, so a true value with a
    // false return means "there, but not read".
    if (refused)
        *refused = true;
    FileSeek(file, 0, FileSeekEnd);
    const long size = FileTell(file);
    FileSeek(file, 0, FileSeekStart);
    // The negative test comes first: a failed FileTell gives a negative size, which the unsigned
    // cast would turn into a huge one.
    if (size < 0 || static_cast<unsigned long>(size) > TMiniVecFont::kMaxImageSize) {
        if (size > 0) {
            WriteLog(TString::Format(UnescapePercent("ERROR: Font file %s is larger than %d bytes; not read."), name,
                                     static_cast<int>(TMiniVecFont::kMaxImageSize)));
        }
        FileClose(file);
        return false;
    }
    if (refused)
        *refused = false;
    image->resize(static_cast<std::size_t>(size));
    // An empty file skips the read and still counts as read, with an empty image. A short read
    // trims the image to the bytes that arrived, so no zero padding is taken for font data.
    const unsigned got = size > 0 ? FileRead(file, image->data(), static_cast<unsigned>(size)) : 0;
    image->resize(got);
    FileClose(file);
    return true;
}

std::vector<std::uint8_t> BuiltinImage() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(qz_builtin_font);
    return std::vector<std::uint8_t>(bytes, bytes + qz_builtin_font_size);
}

}  // namespace

// Loads a font on first use and answers from the registry afterwards. The result is stored under
// the name asked for, even when it holds a substitute, so a missing file is looked for only once
// until ClearFonts. The registry owns the font; callers get a plain pointer that is never null.
TMiniVecFont* TTextGraphic::GetFont(const TString& name) {
    auto& fonts = Registry();
    const auto found = fonts.find(name);
    if (found != fonts.end())
        return static_cast<TMiniVecFont*>(found->second.get());
    std::vector<std::uint8_t> image;
    bool refused = false;
    // The file the image came from, which a line about its damage names.
    const char* file = name.CStr();
    // Tries the named file, then the default file, then the built-in image. `file` ends up null
    // exactly when the built-in image is used, and the isDefault test below relies on that.
    if (name != kBuiltinFont && !ReadFontFile(name, &image, &refused)) {
        const bool fallback = name != kDefaultFontFile && ReadFontFile(kDefaultFontFile, &image);
        file = fallback ? kDefaultFontFile : nullptr;
        // Named once a name (the registry keeps what it answered); a face left empty asks for the
        // default, and a file refused has its own line.
        if (name.IsNotEmpty() && !refused)
            WriteWarningOnce(TString::Format("Warning: no font file \"%s\"; %s is used", name,
                                             fallback ? TString::Format("\"%s\"", kDefaultFontFile)
                                                      : TString("the built-in font")));
        if (!fallback)
            image = BuiltinImage();
    } else if (name == kBuiltinFont) {
        image = BuiltinImage();
        file = nullptr;
    }
    auto font = std::make_shared<TMiniVecFont>();
    // Every face draws what it lacks in the default font, so a default font that cannot be read is
    // the built-in one: else no text of any face would be drawn.
    const bool isDefault = file != nullptr && std::strcmp(file, kDefaultFontFile) == 0;
    font->Load(std::move(image), file, isDefault ? "the built-in font" : "the default font");
    // The first image was moved away by Load, so the built-in one is copied anew here.
    if (isDefault && font->GetGlyphCount() == 0)
        font->Load(BuiltinImage());
    TMiniVecFont* raw = font.get();
    fonts[name] = std::move(font);
    return raw;
}

// Drops the fonts together with the glyph cache that points into them. Graphics laid out earlier
// keep pointers to the dropped fonts in their runs, so they have to be laid out again before they
// are drawn.
void TTextGraphic::ClearFonts() {
    // The glyph cache knows glyphs by the address of their outline in the font image.
    if (TQzMiniVecDraw* drawer = TQzMiniVecDraw::PeekInstance())
        drawer->ClearCache();
    Registry().clear();
}

// Copies the markup state as it stands when the run begins, so later tags do not change runs
// already made. faceFont is set only while a substitute stands in; Layout uses it to return to the
// face's own font at the first character that font has.
TTextRun::TTextRun(const TTextMarkupState& state, int index, TMiniVecFont* substitute) {
    const TFontState& face = state.CurrentFont();
    TMiniVecFont* own = TTextGraphic::GetFont(face.face);
    font = substitute ? substitute : own;
    faceFont = substitute ? own : nullptr;
    size = face.size;
    color = face.color;
    const float height = font->GetAscent() + font->GetDescent();
    // A font without height has no glyphs either; its runs take no room.
    scale = height > 0.0f ? 0.8f * static_cast<float>(size) * 4.0f / height : 0.0f;
    // Kept in quarter pixels, unlike size, which counts in pixels; DrawRun multiplies it by 0.25.
    ascent = Trunc((font->GetLineMargin(true) + font->GetAscent()) * scale);
    bold = state.m_bold;
    italic = state.m_italic;
    underline = state.m_underline;
    first = index;
    linkId = state.m_linkId;
    linkColor = state.m_linkColor;
    outlineWidth = state.m_outlineWidth;
    outlineColor = state.m_outlineColor;
    outlineTrack = state.m_outlineTrack;
    fontDepth = state.m_fontDepth;
}

TTextGraphic::TTextGraphic(const TString& text, int width, int height, std::uint32_t flags, const TString& font,
                           int size, const TColor& color)
    : m_text(text),
      m_markup(std::make_unique<TTextMarkupState>()),
      m_width(width),
      m_height(height),
      m_font(font.IsEmpty() ? TString(kBuiltinFont) : font),
      m_size(size),
      m_color(color),
      m_flags(flags) {
    Layout();
}

TTextGraphic::~TTextGraphic() = default;

// The caller owns the returned object. Without a colour the text is black.
TTextGraphic* TTextGraphic::Create(const TString& text, int width, int height, std::uint32_t flags,
                                   const TString& font, int size, const TColor* color) {
    return new TTextGraphic(text, width, height, flags, font, size, color ? *color : TColor(0, 0, 0, 1));
}

// An unchanged value returns early, here and in the setters below, so the lines and the revision
// stay as they are.
void TTextGraphic::SetText(const TString& text) {
    if (text == m_text)
        return;
    m_text = text;
    Layout();
}

// An empty name becomes the built-in font before the comparison, as in the constructor, so setting
// an empty name twice does not lay out again.
void TTextGraphic::SetFont(const TString& font) {
    const TString name = font.IsEmpty() ? TString(kBuiltinFont) : font;
    if (name == m_font)
        return;
    m_font = name;
    Layout();
}

void TTextGraphic::SetFontSize(int size) {
    if (size == m_size)
        return;
    m_size = size;
    Layout();
}

void TTextGraphic::SetAlignment(std::uint32_t flags) {
    if (flags == m_flags)
        return;
    m_flags = flags;
    Layout();
}

void TTextGraphic::SetColor(const TColor& color) {
    if (color.r == m_color.r && color.g == m_color.g && color.b == m_color.b && color.a == m_color.a)
        return;
    m_color = color;
    Layout();
}

void TTextGraphic::SetRotation(float degrees, int originX, int originY) {
    const double radians = double(degrees) * std::numbers::pi / 180.0;
    float c = static_cast<float>(std::cos(radians));
    float s = static_cast<float>(std::sin(radians));
    // Snaps angles next to a full turn to exactly none. The sine computed for 360 degrees is tiny
    // but not 0, and DrawRun skips its rotation only when the sine is exactly 0.
    if (std::fabs(c - 1.0f) < 0.0001f && std::fabs(s) < 0.0001f) {
        c = 1.0f;
        s = 0.0f;
    }
    if (c == m_cos && s == m_sin && originX == m_originX && originY == m_originY)
        return;
    m_cos = c;
    m_sin = s;
    m_originX = originX;
    m_originY = originY;
    Layout();
}

namespace {

// Takes runs back from the line until the one that holds the index `at`: runs that begin after
// it are dropped, and the run holding it becomes the open run again. The line's height and
// ascent then count only the runs it keeps.
TTextRun TakeBack(TTextLine& line, const TTextRun& open, int at, bool* content) {
    if (open.first <= at) {
        *content = true;
        return open;
    }
    // With closed runs beginning at 0 and 5, an open run at 9 and `at` 6, the open run is dropped
    // and the run at 5 is taken out and returned. The line then keeps only the run at 0, until the
    // caller closes the returned run again.
    while (!line.runs.empty() && line.runs.back().first > at)
        line.runs.pop_back();
    TTextRun run = open;
    *content = false;
    if (!line.runs.empty()) {
        // The run comes off the line because closeRun will push it back with its new end. closeRun
        // zeroes size and ascent of a run without content, so these two tell whether it had any.
        run = line.runs.back();
        line.runs.pop_back();
        *content = run.size != 0 || run.ascent != 0;
    } else {
        // No closed run reaches back that far, so the open one is reused as an empty run at the
        // break.
        run.first = at;
    }
    // Heights are maxima and cannot be lowered by subtracting, so they are worked out again from
    // the runs that remain.
    line.height = 0;
    line.ascent = 0;
    for (const TTextRun& kept : line.runs) {
        line.height = std::max(line.height, kept.size);
        line.ascent = std::max(line.ascent, kept.ascent);
    }
    return run;
}

}  // namespace

// Rebuilds all lines from the text and moves the revision on. The outer loop makes one line a
// turn, the middle loop one run, and the inner loop takes one tag or character. A run ends at a
// tag, a soft hyphen, a change between face and default font, or the line's end.
void TTextGraphic::Layout() {
    ++m_revision;
    m_lines.clear();
    TTextMarkupState& markup = *m_markup;
    markup.Reset();
    markup.SetBaseFont(TFontState{m_font, m_size, m_color});
    // Negative means that no tag has set an alignment yet and the flags decide.
    int alignOverride = -1;
    TMiniVecFont* defaultFont = GetFont(kDefaultFontFile);
    // Lives outside the line loop, so the default font goes on standing in across runs and lines
    // until the face has a character again.
    bool substitute = false;
    double total = 0.0;
    bool loggedMissingFont = false;
    m_chars = DecodeText(m_text);
    const std::u32string& text = m_chars;
    const int count = static_cast<int>(text.size());
    int index = 0;

    // Empty text gives no lines, and a line feed at the very end adds no empty line: "a\n" is one
    // line, "a\n\nb" is three.
    while (index < count) {
        auto line = std::make_shared<TTextLine>();
        float pen = 0.0f;
        float carry = 0.0f;
        int pad = 0;
        bool firstGlyph = true;
        bool lastItalic = false;
        // Starts at the line's first index, so a soft hyphen in that place fails the test
        // hyphenIndex > lastBlank and is no place to break.
        int lastBlank = index;
        float penAtBlank = 0.0f;
        int hyphenIndex = -1;
        float penAtHyphen = 0.0f;
        float hyphenWidth = 0.0f;
        bool alignChanged = false;
        float startOffset = 0.0f;
        int charsInLine = 0;
        int hyphenRunFirst = -1;  // the next run begins at a soft hyphen already read
        bool lineDone = false;

        // Ends a run at the current pen, so the pen has to be set back before a run is closed at
        // an earlier break. A run without content gets no size or ascent and thus adds nothing to
        // the line's height.
        auto closeRun = [&](TTextRun& run, bool content) {
            run.endX = ToPixels(pen);
            if (!content) {
                run.size = 0;
                run.ascent = 0;
            }
            line->height = std::max(line->height, run.size);
            if (markup.m_outlineTrack == 1)
                line->outline = std::max(line->outline, run.outlineWidth);
            line->ascent = std::max(line->ascent, run.ascent);
            line->runs.push_back(run);
        };

        while (!lineDone) {
            const bool startsAtHyphen = hyphenRunFirst >= 0;
            // After a soft hyphen the run begins at the hyphen, though index is already past it. A
            // break at the hyphen can then drop this run and go back to the one before.
            TTextRun run(markup, startsAtHyphen ? hyphenRunFirst : index, substitute ? defaultFont : nullptr);
            hyphenRunFirst = -1;
            run.startX = ToPixels(pen);
            float italicShift = 0.0f;
            // Upright and slanted glyphs would collide or gape where they meet, so the pen moves
            // by a third of the descent on entering italics and of the ascent on leaving. DrawRun
            // makes the same kind of move.
            if ((run.italic != 0) != lastItalic) {
                italicShift = run.scale / 3.0f * (lastItalic ? run.font->GetAscent() : run.font->GetDescent());
                pen += italicShift;
                lastItalic = run.italic != 0;
            }
            bool content = startsAtHyphen;
            bool runDone = false;
            while (!runDone) {
                if (index >= count) {
                    run.last = count - 1;
                    closeRun(run, content);
                    lineDone = true;
                    break;
                }

                int tagLength = 0;
                std::uint8_t lineBreak = 0, cursor = 0, alignment = 0;
                int tab = 0;
                if (markup.ParseTag(text, index, tagLength, lineBreak, pad, cursor, alignment, tab)) {
                    if (cursor && !content)
                        pen -= italicShift;
                    // The tag's own characters belong to no run: this one ends before the tag and
                    // the next starts after it, with the new markup state.
                    run.last = index - 1;
                    run.cursor = cursor;
                    // Makes a line that holds only a break tag or a cursor keep the height of its
                    // font.
                    if (cursor || lineBreak)
                        content = true;
                    index += tagLength;
                    if (alignment)
                        alignChanged = true;
                    if (tab != 0) {
                        // A tab is a position from the line's start, not a distance; 0 means the
                        // tag has none.
                        pen = static_cast<float>(tab);
                        run.tab = tab;
                    }
                    closeRun(run, content);
                    // An alignment tag ends the line, and the new alignment holds from the next
                    // line on. At the start of the text it leaves a first line whose run has no
                    // size, so the visible text begins with the new alignment.
                    if (lineBreak || alignment || index >= count)
                        lineDone = true;
                    runDone = true;
                    continue;
                }

                // Remembers where the character began, backslash included. Going back to charIndex
                // reads an escaped pair again as a whole, where index would lose the escape.
                const int charIndex = index;
                char32_t c = text[static_cast<std::size_t>(index)];
                if (c == U'\\' && index + 1 < count)
                    c = text[static_cast<std::size_t>(++index)];
                const float penBefore = pen;
                const float carryBefore = carry;
                const bool contentBefore = content;
                if (c == U' ') {
                    // Noted before the blank's own width is added, so a line broken here ends at
                    // the last word. A blank that itself overflows the line can be the break too.
                    penAtBlank = pen;
                    lastBlank = index;
                    hyphenIndex = -1;
                }
                if (run.faceFont && run.faceFont->FindGlyph(c) >= 0) {
                    // Back to the face's own font for a character it has.
                    run.last = charIndex - 1;
                    // The character is read again by the next run. That run has the face's own
                    // font, which holds the glyph, so the two fonts cannot hand it back and forth.
                    index = charIndex;
                    substitute = false;
                    closeRun(run, content);
                    runDone = true;
                    continue;
                }
                content = true;
                if (c == 0xAD)
                    hyphenWidth = 0.0f;
                const int glyph = run.font->FindGlyph(c);
                if (glyph >= 0) {
                    pen += carry;
                    float advance = run.font->GetAdvance(glyph);
                    // Room for the outline on both sides, turned into font units because the sum
                    // is multiplied by the scale below. An outline of 1.5 adds 12 quarter pixels,
                    // or 3 pixels, whatever the scale.
                    if (markup.m_outlineTrack == 1 && run.scale > 0.0f)
                        advance += 2.0f * markup.m_outlineWidth * 4.0f / run.scale;
                    const float extent = run.font->GetRight(glyph);
                    if (firstGlyph) {
                        // Puts the left edge of the line's first glyph one pixel in, whatever its
                        // side bearing. The same offset goes into xOffset below, since DrawLine
                        // starts its pen at 0.
                        startOffset = 4.0f - run.font->GetLeft(glyph) * run.scale;
                        pen += startOffset;
                        firstGlyph = false;
                    }
                    // The wrap test has to see the glyph's real right edge, so the wider of
                    // advance and extent counts, and carry takes the excess back before the next
                    // glyph. With advance 10, extent 12 and scale 0.5 the pen moves 6 and carry is
                    // -1, so the next glyph starts at 5.
                    const float width = std::max(advance, extent) * run.scale;
                    pen += width;
                    carry = advance < extent ? (advance - extent) * run.scale : 0.0f;
                    if (c == 0xAD)
                        hyphenWidth = width;
                } else if (defaultFont != run.font && defaultFont->FindGlyph(c) >= 0) {
                    // The default font stands in from here on.
                    run.last = index;
                    index = charIndex;
                    substitute = true;
                    closeRun(run, content);
                    runDone = true;
                    continue;
                } else if (run.font->GetGlyphCount() == 0 && defaultFont->GetGlyphCount() == 0 &&
                           !loggedMissingFont) {
                    WriteLog(TString::Format(
                        UnescapePercent("ERROR: FONT missing in text when attempting to render string %s."), m_text));
                    loggedMissingFont = true;
                }
                const bool firstChar = charsInLine == 0;
                ++charsInLine;

                if (c == U'\n') {
                    // The line feed is left out of the run. Content is already true here, so an
                    // empty line still gets the height of its font.
                    run.last = charIndex - 1;
                    closeRun(run, content);
                    ++index;
                    lineDone = true;
                    runDone = true;
                    continue;
                }
                // Keeps one pixel free at the right, in 64 bits so that a large width cannot
                // overflow. For a width of 100 the limit is 400: a pen at 396 still fits, one at
                // 397 breaks the line.
                if (!(m_flags & kNoWrap) && std::int64_t(Round(double(pen) + 4.0)) > std::int64_t(m_width) * 4) {
                    if (hyphenIndex >= 0 && hyphenIndex > lastBlank) {
                        // Break at the soft hyphen, which is drawn at the end of the line.
                        pen = penAtHyphen;
                        bool kept = false;
                        // Looks for the run that holds the character before the hyphen, then
                        // stretches it by one to take in the hyphen.
                        TTextRun current = TakeBack(*line, run, hyphenIndex - 1, &kept);
                        current.last = hyphenIndex;
                        // Text after the break is parsed again for the next line, so the font
                        // depth returns to what it was when the kept run began.
                        markup.m_fontDepth = current.fontDepth;
                        closeRun(current, kept);
                        index = hyphenIndex + 1;
                        lineDone = runDone = true;
                        continue;
                    }
                    // Zero means no blank was met, or only one with the pen still at the start;
                    // breaking there would give an empty line.
                    if (penAtBlank != 0.0f) {
                        // Break at the last blank, which belongs to neither line.
                        pen = penAtBlank;
                        bool kept = false;
                        TTextRun current = TakeBack(*line, run, lastBlank, &kept);
                        current.last = lastBlank - 1;
                        markup.m_fontDepth = current.fontDepth;
                        closeRun(current, kept);
                        index = lastBlank + 1;
                        lineDone = runDone = true;
                        continue;
                    }
                    // Only later characters are pushed to the next line. If the first were pushed
                    // as well, index would never advance and the loop would not end.
                    if (!firstChar) {
                        // The character opens the next line.
                        pen = penBefore;
                        carry = carryBefore;
                        run.last = charIndex - 1;
                        closeRun(run, contentBefore);
                        index = charIndex;
                        lineDone = runDone = true;
                        continue;
                    }
                    // A line's first character stays, however wide.
                } else if (c == 0xAD) {
                    // Takes no room unless the line breaks here.
                    penAtHyphen = pen;
                    // The pen noted above includes the hyphen's width, for a line that ends with
                    // it; the width is then taken off for a line that goes on.
                    hyphenIndex = index;
                    pen -= hyphenWidth;
                    run.last = charIndex - 1;
                    closeRun(run, contentBefore);
                    hyphenRunFirst = charIndex;
                    ++index;
                    runDone = true;
                    continue;
                }
                ++index;
            }
        }

        // Size, padding from tags and the outline above and below: 20, 3 and an outline of 1.5
        // give 26. The sum is made in 64 bits and saturated.
        const std::int64_t height =
            std::int64_t(line->height) + pad + Trunc(2.0 * double(line->outline));
        line->height = Saturate(height);
        const int lineWidth = Round(pen) / 4;
        // A tag's alignment goes before the flags, and kCenter before kRight when both are set.
        const int align = alignOverride >= 0 ? alignOverride : (m_flags & kCenter) ? 1 : (m_flags & kRight) ? 2 : 0;
        if (align == 1) {
            // The anchor stays fixed when Draw scales, and only the offset grows. A 60 pixel line
            // centred in 200 has anchor 100 and offset -30; at scale 2 it starts at 40, before the
            // start offset is added.
            line->anchorX = m_width / 2;
            line->xOffset = -static_cast<float>(lineWidth) * 0.5f;
        } else if (align == 2) {
            line->anchorX = m_width - 1;
            line->xOffset = -static_cast<float>(lineWidth);
        }
        line->xOffset += startOffset / 4.0f + 0.5f;
        // Set only after this line has been placed, so the tag that ended it does not move it.
        if (alignChanged)
            alignOverride = markup.CurrentAlignment();
        total += line->height;
        m_lines.push_back(std::move(line));
    }

    // Anchor and offset are split as for the lines: Draw scales the offset but not the anchor.
    // kVCenter goes before kBottom.
    if (m_flags & kVCenter) {
        m_yAnchor = m_height / 2;
        m_verticalOffset = static_cast<float>(-total * 0.5);
    } else if (m_flags & kBottom) {
        m_yAnchor = m_height;
        m_verticalOffset = static_cast<float>(-total);
    } else {
        m_yAnchor = 0;
        m_verticalOffset = 0.0f;
    }
}

// Adds up line heights from the end and returns the first line from which the rest fits. Five
// lines of 20 in a height of 50, without padding and at factor 1, give 3. The result is 0 when
// everything fits, and the line count when not even the last line does.
int TTextGraphic::GetBottomScrollLine(float factor) const {
    float sum = 0.0f;
    for (int i = GetLineCount() - 1; i >= 0; --i) {
        sum += static_cast<float>(m_lines[static_cast<std::size_t>(i)]->height + m_padding) * factor;
        if (sum > static_cast<float>(m_height))
            return i + 1;
    }
    return 0;
}

// Works in the graphic's own unscaled, unrotated pixels and counts only whole scrolled lines. A
// run without a link gives an empty string, as does a point beside the runs.
TString TTextGraphic::GetTextAtPoint(const TPoint& point) const {
    float y = static_cast<float>(m_yAnchor) + m_verticalOffset;
    const int first = std::max(0, Trunc(m_scroll));
    const float px = static_cast<float>(point.x);
    const float py = static_cast<float>(point.y);
    for (std::size_t i = static_cast<std::size_t>(first); i < m_lines.size(); ++i) {
        const TTextLine& line = *m_lines[i];
        // The padding above a line belongs to it, so there is no dead strip between two lines of a
        // link.
        if (y - static_cast<float>(m_padding) <= py && py < y + static_cast<float>(line.height)) {
            const float origin = static_cast<float>(line.anchorX) + line.xOffset;
            for (const TTextRun& run : line.runs) {
                if (origin + static_cast<float>(run.startX) <= px && px < origin + static_cast<float>(run.endX))
                    return run.linkId;
            }
        }
        y += static_cast<float>(m_padding + line.height);
    }
    return TString();
}

// Null clears the hover. No layout is needed because a link differs only in colour, which DrawRun
// picks; the return value tells whether the link changed.
bool TTextGraphic::UpdateHover(const TPoint* point) {
    const TString link = point ? GetTextAtPoint(*point) : TString();
    if (link == m_hoverLink)
        return false;
    m_hoverLink = link;
    ++m_revision;
    return true;
}

bool TTextGraphic::CanDisplayChar(std::uint32_t character, bool allowDefault) const {
    if (GetFont(m_font)->FindGlyph(character) >= 0)
        return true;
    return allowDefault && GetFont(kDefaultFontFile)->FindGlyph(character) >= 0;
}

namespace {

// Moves the pen along the rotated baseline.
void MovePen(TTextDrawState& state, float distance, float cosine, float sine) {
    state.penX += cosine * distance;
    state.penY += sine * distance;
}

}  // namespace

bool TTextGraphic::Draw(const TVec2& position, int clipHeight, float scale, float alpha,
                        std::shared_ptr<TTexture> target) {
    // Zero, negative, infinite and NaN scales draw nothing; lineY below is divided by the scale.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return true;
    TTextDrawState state;
    state.graphic = this;
    state.clipHeight = clipHeight;
    state.alpha = alpha;
    state.scale = scale;
    state.position = position;
    state.effectiveScale = scale;
    // Viewport and letterbox offsets apply only when drawing goes through the renderer; a target
    // texture takes the position as given.
    if (!target) {
        if (TRenderer* renderer = TRenderer::PeekInstance()) {
            const TRect& viewport = renderer->GetViewport();
            state.position.x += static_cast<float>(viewport.left);
            state.position.y += static_cast<float>(viewport.top);
            TRendererImpl* impl = renderer->GetImpl();
            if (renderer->IsDrawingToScreen()) {
                state.position.x += static_cast<float>(impl->GetLetterboxOffset().x);
                state.position.y += static_cast<float>(impl->GetLetterboxOffset().y);
            }
            state.displayScaling = impl->IsViewportScaleOn();
            state.displayFactor = impl->GetViewportScaleFactor();
            if (state.displayScaling)
                state.effectiveScale = scale * state.displayFactor;
        }
    }
    state.target = std::move(target);

    TQzMiniVecDraw* drawer = TQzMiniVecDraw::GetInstance();
    drawer->m_cos = m_cos;
    drawer->m_sin = m_sin;
    // Divided here because DrawRun multiplies lineY by the scale: the anchor comes out unscaled
    // and the offset scaled.
    state.lineY = static_cast<float>(m_yAnchor) / scale + m_verticalOffset;
    const float scroll = std::isfinite(m_scroll) ? std::max(m_scroll, 0.0f) : 0.0f;
    const int first = Trunc(scroll);
    state.position.y -= (scroll - static_cast<float>(first)) * static_cast<float>(m_size) * scale;

    // A negative clip height becomes a huge unsigned one, so -1 in effect means no clipping.
    const double clip = static_cast<double>(static_cast<std::uint32_t>(clipHeight));
    for (std::size_t i = static_cast<std::size_t>(first); i < m_lines.size(); ++i) {
        const double bottom = (double(m_size) + double(state.lineY)) * double(scale);
        if (!(bottom >= 0.0 && bottom <= clip))
            break;
        DrawLine(state, *m_lines[i]);
    }
    drawer->Flush();
    return true;
}

void TTextGraphic::DrawLine(TTextDrawState& state, const TTextLine& line) {
    state.line = &line;
    state.penX = state.penY = 0.0f;
    state.lastItalic = false;
    // Each run is drawn twice from the same pen: pass 0 for the outline, pass 1 for the fill on
    // top. Pen and italic state are put back in between, or the fill would start where the outline
    // ended.
    for (const TTextRun& run : line.runs) {
        const float penX = state.penX, penY = state.penY;
        const bool lastItalic = state.lastItalic;
        DrawRun(state, run, 0);
        state.penX = penX;
        state.penY = penY;
        state.lastItalic = lastItalic;
        DrawRun(state, run, 1);
    }
    state.lineY += static_cast<float>(m_padding + line.height);
}

void TTextGraphic::DrawRun(TTextDrawState& state, const TTextRun& run, int pass) {
    if (pass == 0 && run.outlineWidth == 0.0f)
        return;
    TQzMiniVecDraw* drawer = TQzMiniVecDraw::GetInstance();
    const float cosine = m_cos, sine = m_sin;
    const float eff = state.effectiveScale;
    const bool wide = run.outlineTrack == 1;

    float fillAlpha = state.alpha;
    drawer->m_penWidth[0] = drawer->m_penWidth[1] = 0.0f;
    if (pass == 0) {
        drawer->SetColor(255, run.outlineColor, state.alpha);
        drawer->m_penWidth[0] = run.outlineWidth;
        // Leaves only the outline visible in pass 0; the fill follows in pass 1.
        fillAlpha = 0.0f;
    }
    // Every run with the hovered link's id changes colour, also on other lines. Without the empty
    // test, all runs outside links would match while nothing is hovered.
    const TColor& fill = (!m_hoverLink.IsEmpty() && m_hoverLink == run.linkId) ? run.linkColor : run.color;
    if (run.bold) {
        // Bold is a stroke round the glyph: 0.5 for size 40 at scale 1. In the outline pass it
        // widens the outline as well, 2 becoming 2.5, so the outline still shows outside the
        // bolder shape.
        const float bold = static_cast<float>(run.size) * state.scale * 0.0125f;
        if (pass == 0) {
            drawer->SetColor(254, fill, 0.0f);
            drawer->m_penWidth[1] = bold;
            drawer->m_penWidth[0] += bold;
        } else {
            drawer->SetColor(255, fill, fillAlpha);
            drawer->m_penWidth[0] = bold;
        }
    }
    drawer->SetColor(1, fill, fillAlpha);
    if (state.displayScaling) {
        drawer->m_penWidth[0] *= state.displayFactor;
        drawer->m_penWidth[1] *= state.displayFactor;
    }
    drawer->m_italic = run.italic != 0;

    const TTextLine& line = *state.line;
    float ox = static_cast<float>(line.anchorX) + line.xOffset * state.scale;
    // The line's ascent, not the run's, puts runs of different sizes on one baseline. With
    // tracking the outline adds its height: ascent 64 and outline 1.5 give 70 quarter pixels, or
    // 17.5 pixels.
    const float ascent = static_cast<float>(line.ascent) + (wide ? static_cast<float>(Trunc(4.0 * line.outline)) : 0.0f);
    float oy = (ascent * 0.25f + state.lineY) * state.scale;
    if (sine != 0.0f) {
        const float cx = static_cast<float>(m_originX), cy = static_cast<float>(m_originY);
        const float dx = ox - cx, dy = oy - cy;
        // Turns the line's start about the origin, which is relative to the drawing position; the
        // pen then follows the rotated baseline through MovePen.
        ox = cx + dx * cosine - dy * sine;
        oy = cy + dx * sine + dy * cosine;
    }
    float sx = state.position.x + ox, sy = state.position.y + oy;
    if (state.displayScaling) {
        // Only the position is rounded to a whole device pixel. With x 10.3, factor 1.5 and ox 4
        // it becomes 15, plus 6, so 21.
        sx = std::trunc(state.displayFactor * state.position.x + 0.5f) + state.displayFactor * ox;
        sy = std::trunc(state.displayFactor * state.position.y + 0.5f) + state.displayFactor * oy;
    }
    if (!drawer->BeginText(sx, sy, state.target))
        return;

    if ((run.italic != 0) != state.lastItalic) {
        const float metric = state.lastItalic ? run.font->GetAscent() : run.font->GetDescent();
        MovePen(state, run.scale * state.scale / 3.0f * metric, cosine, sine);
        state.lastItalic = run.italic != 0;
    }

    const float startX = state.penX, startY = state.penY;
    // Added before and after each glyph, which together make the extra advance that Layout
    // reserved.
    const float track = wide && run.outlineWidth > 0.0f ? run.outlineWidth * 4.0f * eff : 0.0f;
    float advances = 0.0f;
    const int count = static_cast<int>(m_chars.size());
    // An empty run has its last index before its first, so nothing is drawn, though a cursor may
    // follow.
    for (int i = std::max(run.first, 0); i <= run.last && i < count; ++i) {
        char32_t c = m_chars[static_cast<std::size_t>(i)];
        if (c == U'\\' && i + 1 <= run.last && i + 1 < count)
            c = m_chars[static_cast<std::size_t>(++i)];
        const int glyph = run.font->FindGlyph(c);
        // Characters without a glyph do not move the pen, as in Layout.
        if (glyph < 0)
            continue;
        drawer->m_scaleX = run.scale * eff;
        drawer->m_scaleY = drawer->m_scaleX * run.font->GetGlyphHeightScale(glyph);
        MovePen(state, track, cosine, sine);
        drawer->DrawGlyph(run.font->GetGlyphData(glyph), run.font->GetGlyphDataSize(glyph), Round(state.penX),
                          Trunc(state.penY));
        const float advance = run.font->GetAdvance(glyph);
        MovePen(state, advance * run.scale * eff + track, cosine, sine);
        // Summed in font units for the underline, which scales the total once.
        advances += advance;
        if (wide && run.scale > 0.0f)
            advances += 2.0f * run.outlineWidth * 4.0f / run.scale;
    }

    if (run.tab != 0) {
        state.penX = cosine * static_cast<float>(run.tab);
        state.penY = sine * static_cast<float>(run.tab);
    }
    if (run.cursor) {
        // The cursor keeps its width at any font size, while its height follows the font from
        // descent to ascent.
        drawer->m_scaleX = 1.0f;
        drawer->m_scaleY = run.scale * eff;
        DrawRectangleGlyph(drawer, 0.0f, 3.0f, static_cast<float>(Round(run.font->GetDescent())),
                           static_cast<float>(Round(-run.font->GetAscent())), Round(state.penX), Trunc(state.penY));
    }
    if (run.underline) {
        // Stretches a rectangle one unit wide over the whole run: advances of 100 at run scale 0.5
        // give 50 quarter pixels. Strokes and slant are switched off for it and need no restoring,
        // since the next DrawRun sets them again.
        drawer->m_scaleX = run.scale * eff * advances;
        drawer->m_scaleY = 1.0f;
        drawer->m_penWidth[0] = drawer->m_penWidth[1] = 0.0f;
        drawer->m_italic = false;
        DrawRectangleGlyph(drawer, 0.0f, 1.0f, 8.0f, 11.0f, Round(startX), Trunc(startY));
    }
}

}  // namespace OC50
