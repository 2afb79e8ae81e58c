#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The gold field's behaviour as decisions on its text, for whichever
// widget shows it: each face hands in the text the player sees and applies
// what comes back (a new text, a beep, a size). The field's only state is
// its text; the settings below are plain values that never touch it.
namespace hoardwright::goldfield {

// Holding an arrow steps 400 ms after the press, then every 100 ms.
inline constexpr int kRepeatDelayMs = 400;
inline constexpr int kRepeatIntervalMs = 100;

// The arrow pair's width at the layout's design metrics (a 13-pixel text);
// it grows and shrinks with the form's measured text height like every
// other size of the form.
inline constexpr int kDesignArrowWidth = 15;

// The edit's frame and margins above and below its text: 22 pixels for a
// 13-pixel text.
inline constexpr int kHeightAroundText = 9;

// The arrows' width for the field's measured text height.
int arrowWidth(int textHeight);

// The least height the field's font needs.
int neededHeight(int textHeight);

// The black triangle on an arrow of the given width: 7 pixels wide and 4
// high on the 15 pixels of the design metrics, and as much larger as the
// arrow is, always an odd number of pixels wide so that its tip is one
// pixel in the middle. Drawn row by row, so it stays sharp at every scale
// and needs no picture.
struct ArrowTriangle {
    int width = 0;
    int height = 0;
    // How far row (0 at the top) starts from the triangle's left edge, and
    // how many pixels it covers.
    struct Row {
        int inset = 0;
        int length = 0;
    };
    Row row(int index, bool pointsUp) const;
};
ArrowTriangle arrowTriangle(int arrowWidth);

// What a typed character does: the edit takes it (a digit, a sign, or a
// control character such as Backspace or a Ctrl shortcut), or it is
// refused with a beep. Only ASCII digits count: a digit of another script
// would be shown, then read as invalid.
enum class TypedKey { Edit, Refuse };
TypedKey typedKey(char32_t c);

struct SpinRules {
    std::int32_t minValue = 0;
    std::int32_t maxValue = 0;
    std::int32_t increment = 1;
    bool readOnly = false;

    // Reading the value: the number the text holds, unlimited. An invalid
    // text reads as the minimum and is replaced by its text (reset).
    struct Read {
        std::int32_t value = 0;
        std::optional<std::string> reset;
    };
    Read read(std::string_view text) const;

    // What read would give, leaving the text as it is.
    std::int32_t peek(std::string_view text) const;

    // Writing a value: limited, shown as plain decimal text. Nothing when
    // the field already shows exactly that text, so nothing is redrawn.
    std::optional<std::string> set(std::string_view text, std::int32_t value) const;

    // One arrow step up (+1) or down (-1) by the increment from the value
    // read, limited. With readOnly on, a step only beeps.
    struct Step {
        bool beep = false;
        std::optional<std::string> text;
    };
    Step step(std::string_view text, int direction) const;

    // The leave rule: an invalid text becomes the minimum, a number outside
    // the bounds the nearer bound; anything else stays exactly as typed
    // (nothing).
    std::optional<std::string> leave(std::string_view text) const;
};

}  // namespace hoardwright::goldfield
