#pragma once
// A block of mark-up text laid out in a box: lines of runs measured with the vector fonts,
// wrapped at blanks and soft hyphens, aligned left, centred or right and as a block top, centred
// or bottom. Every change of text, font, size, colour, alignment or rotation lays the text out
// again at once; drawing only walks the stored lines. Layout works in quarter pixels (layout
// units); positions handed out are in pixels.
//
// The font registry lives here too: fonts by name, kept in the platform data for the whole run,
// with the fall-backs "fonts/default.mvec" and the built-in "__DEFAULT".
#include "core/foundation/TColor.h"
#include "core/foundation/TPoint.h"
#include "core/foundation/TString.h"
#include "core/foundation/TVec2.h"
#include "core/render/TTextMarkupState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OC50 {

class TMiniVecFont;
class TTextGraphic;
class TTexture;
struct TTextLine;

// A stretch of one line drawn with one font and one look.
struct TTextRun {
    // Made from the mark-up state at a character index. With a substitute, the substitute
    // draws the run and the face's own font is remembered as the face font.
    TTextRun(const TTextMarkupState& state, int index, TMiniVecFont* substitute);

    TMiniVecFont* font = nullptr;
    float scale = 0.0f;       // layout units per font unit
    std::int32_t size = 0;    // pixels; 0 for a run without characters
    std::int32_t ascent = 0;  // layout units; 0 for a run without characters
    TMiniVecFont* faceFont = nullptr;
    TColor color;
    std::uint8_t bold = 0, italic = 0, underline = 0, cursor = 0;
    std::int32_t first = 0;
    std::int32_t last = -2;   // -2 while open
    std::int32_t startX = 0;  // pixels
    std::int32_t endX = 0;
    TString linkId;
    TColor linkColor;
    float outlineWidth = 0.0f;
    TColor outlineColor;
    std::int32_t outlineTrack = 0;
    std::int32_t tab = 0;     // layout units
    std::int32_t fontDepth = 0;
};

struct TTextLine {
    std::int32_t height = 0;  // pixels
    float outline = 0.0f;
    std::int32_t ascent = 0;  // layout units
    std::int32_t anchorX = 0;
    float xOffset = 0.0f;
    std::vector<TTextRun> runs;
};

// What Draw hands to DrawLine and DrawRun.
struct TTextDrawState {
    TTextGraphic* graphic = nullptr;
    int clipHeight = 0;
    float alpha = 1.0f;
    float scale = 1.0f;
    std::shared_ptr<TTexture> target;
    float lineY = 0.0f;  // unscaled pixels
    bool displayScaling = false;
    float displayFactor = 1.0f;
    float effectiveScale = 1.0f;
    bool lastItalic = false;
    float penX = 0.0f, penY = 0.0f;  // layout units from the line origin
    TVec2 position;
    const TTextLine* line = nullptr;
};

class TTextGraphic {
public:
    // Alignment flags.
    enum : std::uint32_t {
        kCenter = 0x1,
        kRight = 0x2,
        kVCenter = 0x4,
        kBottom = 0x8,
        kNoWrap = 0x10,
    };

    TTextGraphic(const TString& text, int width, int height, std::uint32_t flags, const TString& font, int size,
                 const TColor& color);
    virtual ~TTextGraphic();
    TTextGraphic(const TTextGraphic&) = delete;
    TTextGraphic& operator=(const TTextGraphic&) = delete;

    // A new graphic the caller owns; a null colour is opaque black.
    static TTextGraphic* Create(const TString& text, int width, int height, std::uint32_t flags,
                                const TString& font, int size, const TColor* color);

    void SetText(const TString& text);
    // An empty name is the default font.
    void SetFont(const TString& font);
    void SetFontSize(int size);
    void SetAlignment(std::uint32_t flags);
    void SetColor(const TColor& color);
    void SetRotation(float degrees, int originX, int originY);
    // Kept for the drawing; changes nothing here.
    void SetRotationAlign(int align) {
        m_rotationAlign = align;
        ++m_revision;
    }
    void SetPadding(int padding) {
        m_padding = padding;
        ++m_revision;
    }

    const TString& GetText() const { return m_text; }
    const TString& GetFontName() const { return m_font; }
    int GetFontSize() const { return m_size; }
    const TColor& GetColor() const { return m_color; }
    std::uint32_t GetAlignment() const { return m_flags; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetPadding() const { return m_padding; }
    int GetRotationAlign() const { return m_rotationAlign; }
    float GetRotationCos() const { return m_cos; }
    float GetRotationSin() const { return m_sin; }
    int GetYAnchor() const { return m_yAnchor; }
    float GetVerticalOffset() const { return m_verticalOffset; }
    const TString& GetHoverLink() const { return m_hoverLink; }
    const std::vector<std::shared_ptr<TTextLine>>& GetLines() const { return m_lines; }
    // Changes with everything that changes what Draw draws, except the scroll field.
    std::uint32_t GetRevision() const { return m_revision; }

    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    // The 1-based position of the first line that shows the end of the text when lines are
    // `factor` times their height; 0 when all lines fit.
    int GetBottomScrollLine(float factor) const;
    // The link id under a point of the box (pixels from its top-left corner); empty when none.
    TString GetTextAtPoint(const TPoint& point) const;
    // The hover link becomes the link under the point (none for null); true when it changed.
    bool UpdateHover(const TPoint* point);
    // Whether the graphic's font, or with allowDefault "fonts/default.mvec", has the character.
    bool CanDisplayChar(std::uint32_t character, bool allowDefault) const;

    // The font registry: the font of a name, loading it on first use ("__DEFAULT" is the
    // built-in font; a file that cannot be read falls back to "fonts/default.mvec", then to the
    // built-in font), stored under the name asked for. Never null.
    static TMiniVecFont* GetFont(const TString& name);
    // Deletes every font; the platform data does the same when it ends.
    static void ClearFonts();

    // Draws the laid-out lines with the box's top-left corner at position (pixels), on the
    // current target inside a 2D block or, with a target texture, into its pixels. Lines whose
    // bottom lies below clipHeight are left out, and so is every line after them. A scale that
    // is not above 0 draws nothing.
    virtual bool Draw(const TVec2& position, int clipHeight, float scale, float alpha,
                      std::shared_ptr<TTexture> target);
    // One line, then the line position moves on.
    void DrawLine(TTextDrawState& state, const TTextLine& line);
    // One run in the outline pass (0) or the fill pass (1).
    void DrawRun(TTextDrawState& state, const TTextRun& run, int pass);

    // First line shown plus a fraction of a line; written by the owner to scroll.
    float m_scroll = 0.0f;

private:
    void Layout();

    TString m_text;
    std::u32string m_chars;  // the text decoded, as the runs index it
    std::unique_ptr<TTextMarkupState> m_markup;
    std::int32_t m_yAnchor = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    float m_cos = 1.0f;
    float m_sin = 0.0f;
    std::int32_t m_originX = 0;
    std::int32_t m_originY = 0;
    std::int32_t m_padding = 0;
    std::vector<std::shared_ptr<TTextLine>> m_lines;
    TString m_font;
    std::int32_t m_size = 0;
    TColor m_color;
    float m_verticalOffset = 0.0f;
    TString m_hoverLink;
    std::uint32_t m_flags = 0;
    std::int32_t m_rotationAlign = 0;
    std::uint32_t m_revision = 0;
};

}  // namespace OC50
