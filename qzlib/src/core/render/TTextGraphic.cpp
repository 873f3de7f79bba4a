#include "core/render/TTextGraphic.h"

#include "core/foundation/TFile.h"
#include "core/foundation/log.h"
#include "core/render/TMiniVecFont.h"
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
const char* const kBuiltinFont = "__DEFAULT";

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
int Trunc(double v) {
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
    if (TPlatform* platform = TPlatform::GetInstance()) {
        if (TPlatformData* data = platform->GetData())
            return data->GetVectorFonts();
    }
    static std::map<TString, std::shared_ptr<void>> standalone;
    return standalone;
}

bool ReadFontFile(const TString& name, std::vector<std::uint8_t>* image) {
    // Faces come from mark-up, which may be typed by the player: a raw "::" path could name any
    // file or device (a FIFO would block the game), so fonts are read from asset names only.
    if (std::strncmp(name.CStr(), "::", 2) == 0)
        return false;
    TFile* file = FileOpen(name, FileModeRead);
    if (!file)
        return false;
    FileSeek(file, 0, FileSeekEnd);
    const long size = FileTell(file);
    FileSeek(file, 0, FileSeekStart);
    if (size < 0 || static_cast<unsigned long>(size) > TMiniVecFont::kMaxImageSize) {
        if (size > 0) {
            WriteLog(TString::Format(UnescapePercent("ERROR: Font file %s is larger than %d bytes; not read."), name,
                                     static_cast<int>(TMiniVecFont::kMaxImageSize)));
        }
        FileClose(file);
        return false;
    }
    image->resize(static_cast<std::size_t>(size));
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

TMiniVecFont* TTextGraphic::GetFont(const TString& name) {
    auto& fonts = Registry();
    const auto found = fonts.find(name);
    if (found != fonts.end())
        return static_cast<TMiniVecFont*>(found->second.get());
    std::vector<std::uint8_t> image;
    if (name == kBuiltinFont || (!ReadFontFile(name, &image) && !ReadFontFile(kDefaultFontFile, &image)))
        image = BuiltinImage();
    auto font = std::make_shared<TMiniVecFont>();
    font->Load(std::move(image));
    TMiniVecFont* raw = font.get();
    fonts[name] = std::move(font);
    return raw;
}

void TTextGraphic::ClearFonts() { Registry().clear(); }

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

TTextGraphic* TTextGraphic::Create(const TString& text, int width, int height, std::uint32_t flags,
                                   const TString& font, int size, const TColor* color) {
    return new TTextGraphic(text, width, height, flags, font, size, color ? *color : TColor(0, 0, 0, 1));
}

void TTextGraphic::SetText(const TString& text) {
    if (text == m_text)
        return;
    m_text = text;
    Layout();
}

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
    while (!line.runs.empty() && line.runs.back().first > at)
        line.runs.pop_back();
    TTextRun run = open;
    *content = false;
    if (!line.runs.empty()) {
        run = line.runs.back();
        line.runs.pop_back();
        *content = run.size != 0 || run.ascent != 0;
    } else {
        run.first = at;
    }
    line.height = 0;
    line.ascent = 0;
    for (const TTextRun& kept : line.runs) {
        line.height = std::max(line.height, kept.size);
        line.ascent = std::max(line.ascent, kept.ascent);
    }
    return run;
}

}  // namespace

void TTextGraphic::Layout() {
    m_lines.clear();
    TTextMarkupState& markup = *m_markup;
    markup.Reset();
    markup.SetBaseFont(TFontState{m_font, m_size, m_color});
    int alignOverride = -1;
    TMiniVecFont* defaultFont = GetFont(kDefaultFontFile);
    bool substitute = false;
    double total = 0.0;
    bool loggedMissingFont = false;
    const std::u32string text = DecodeText(m_text);
    const int count = static_cast<int>(text.size());
    int index = 0;

    while (index < count) {
        auto line = std::make_shared<TTextLine>();
        float pen = 0.0f;
        float carry = 0.0f;
        int pad = 0;
        bool firstGlyph = true;
        bool lastItalic = false;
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
            TTextRun run(markup, startsAtHyphen ? hyphenRunFirst : index, substitute ? defaultFont : nullptr);
            hyphenRunFirst = -1;
            run.startX = ToPixels(pen);
            float italicShift = 0.0f;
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
                    run.last = index - 1;
                    run.cursor = cursor;
                    if (cursor || lineBreak)
                        content = true;
                    index += tagLength;
                    if (alignment)
                        alignChanged = true;
                    if (tab != 0) {
                        pen = static_cast<float>(tab);
                        run.tab = tab;
                    }
                    closeRun(run, content);
                    if (lineBreak || alignment || index >= count)
                        lineDone = true;
                    runDone = true;
                    continue;
                }

                const int charIndex = index;
                char32_t c = text[static_cast<std::size_t>(index)];
                if (c == U'\\' && index + 1 < count)
                    c = text[static_cast<std::size_t>(++index)];
                const float penBefore = pen;
                const float carryBefore = carry;
                const bool contentBefore = content;
                if (c == U' ') {
                    penAtBlank = pen;
                    lastBlank = index;
                    hyphenIndex = -1;
                }
                if (run.faceFont && run.faceFont->FindGlyph(c) >= 0) {
                    // Back to the face's own font for a character it has.
                    run.last = charIndex - 1;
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
                    if (markup.m_outlineTrack == 1 && run.scale > 0.0f)
                        advance += 2.0f * markup.m_outlineWidth * 4.0f / run.scale;
                    const float extent = run.font->GetRight(glyph);
                    if (firstGlyph) {
                        startOffset = 4.0f - run.font->GetLeft(glyph) * run.scale;
                        pen += startOffset;
                        firstGlyph = false;
                    }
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
                    run.last = charIndex - 1;
                    closeRun(run, content);
                    ++index;
                    lineDone = true;
                    runDone = true;
                    continue;
                }
                if (!(m_flags & kNoWrap) && std::int64_t(Round(double(pen) + 4.0)) > std::int64_t(m_width) * 4) {
                    if (hyphenIndex >= 0 && hyphenIndex > lastBlank) {
                        // Break at the soft hyphen, which is drawn at the end of the line.
                        pen = penAtHyphen;
                        bool kept = false;
                        TTextRun current = TakeBack(*line, run, hyphenIndex - 1, &kept);
                        current.last = hyphenIndex;
                        markup.m_fontDepth = current.fontDepth;
                        closeRun(current, kept);
                        index = hyphenIndex + 1;
                        lineDone = runDone = true;
                        continue;
                    }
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

        const std::int64_t height =
            std::int64_t(line->height) + pad + Trunc(2.0 * double(line->outline));
        line->height = Saturate(height);
        const int lineWidth = Round(pen) / 4;
        const int align = alignOverride >= 0 ? alignOverride : (m_flags & kCenter) ? 1 : (m_flags & kRight) ? 2 : 0;
        if (align == 1) {
            line->anchorX = m_width / 2;
            line->xOffset = -static_cast<float>(lineWidth) * 0.5f;
        } else if (align == 2) {
            line->anchorX = m_width - 1;
            line->xOffset = -static_cast<float>(lineWidth);
        }
        line->xOffset += startOffset / 4.0f + 0.5f;
        if (alignChanged)
            alignOverride = markup.CurrentAlignment();
        total += line->height;
        m_lines.push_back(std::move(line));
    }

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

int TTextGraphic::GetBottomScrollLine(float factor) const {
    float sum = 0.0f;
    for (int i = GetLineCount() - 1; i >= 0; --i) {
        sum += static_cast<float>(m_lines[static_cast<std::size_t>(i)]->height + m_padding) * factor;
        if (sum > static_cast<float>(m_height))
            return i + 1;
    }
    return 0;
}

TString TTextGraphic::GetTextAtPoint(const TPoint& point) const {
    float y = static_cast<float>(m_yAnchor) + m_verticalOffset;
    const int first = std::max(0, Trunc(m_scroll));
    const float px = static_cast<float>(point.x);
    const float py = static_cast<float>(point.y);
    for (std::size_t i = static_cast<std::size_t>(first); i < m_lines.size(); ++i) {
        const TTextLine& line = *m_lines[i];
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

bool TTextGraphic::UpdateHover(const TPoint* point) {
    const TString link = point ? GetTextAtPoint(*point) : TString();
    if (link == m_hoverLink)
        return false;
    m_hoverLink = link;
    return true;
}

bool TTextGraphic::CanDisplayChar(std::uint32_t character, bool allowDefault) const {
    if (GetFont(m_font)->FindGlyph(character) >= 0)
        return true;
    return allowDefault && GetFont(kDefaultFontFile)->FindGlyph(character) >= 0;
}

}  // namespace OC50
