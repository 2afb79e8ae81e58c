/*
 * Works out the field's sizes and its answers to typing, stepping and leaving. SpinRules hands
 * parsing, limiting and formatting to the goldvalue functions with its own settings, and gives
 * back a text only where the shown one has to change.
 */
#include "spinrules.h"

#include "core/forms/formrules.h"
#include "goldvalue.h"

namespace hoardwright::goldfield {

int arrowWidth(int textHeight)
{
    return forms::scaled(kDesignArrowWidth, textHeight);
}

int neededHeight(int textHeight)
{
    return textHeight + kHeightAroundText;
}

ArrowTriangle arrowTriangle(int arrowWidth)
{
    // Twice a whole number plus one is always odd: 15 gives 2 * 3 + 1 = 7 wide and 4 high, 30
    // gives 15 and 8.
    const int width = 2 * (arrowWidth * 7 / (2 * kDesignArrowWidth)) + 1;
    return {width, (width + 1) / 2};
}

ArrowTriangle::Row ArrowTriangle::row(int index, bool pointsUp) const
{
    // Pointing down at 7 by 4, row 0 is 3 from the tip, so 7 long with inset 0; row 3 is 1 long
    // with inset 3.
    const int fromTip = pointsUp ? index : height - 1 - index;
    const int length = 2 * fromTip + 1;
    return {(width - length) / 2, length};
}

TypedKey typedKey(char32_t c)
{
    if ((c >= U'0' && c <= U'9') || c == U'+' || c == U'-')
        return TypedKey::Edit;
    // Control characters are editing commands, not text.
    if (c < 0x20 || c == 0x7F)
        return TypedKey::Edit;
    return TypedKey::Refuse;
}

SpinRules::Read SpinRules::read(std::string_view text) const
{
    if (const auto parsed = parseValue(text))
        return {*parsed, std::nullopt};
    return {minValue, formatValue(minValue)};
}

std::int32_t SpinRules::peek(std::string_view text) const
{
    return parseValue(text).value_or(minValue);
}

std::optional<std::string> SpinRules::set(std::string_view text, std::int32_t value) const
{
    std::string shown = formatValue(limitValue(value, minValue, maxValue));
    if (shown == text)
        return std::nullopt;
    return shown;
}

SpinRules::Step SpinRules::step(std::string_view text, int direction) const
{
    if (readOnly)
        return {true, std::nullopt};
    // Widened before negating, since the lowest 32-bit increment has no positive counterpart in 32
    // bits.
    const std::int64_t delta = direction >= 0 ? std::int64_t {increment} : -std::int64_t {increment};
    std::string shown = formatValue(stepValue(read(text).value, delta, minValue, maxValue));
    // A step that is held at a bound may leave the text unchanged; that is silent, unlike
    // readOnly.
    if (shown == text)
        return {};
    return {false, std::move(shown)};
}

std::optional<std::string> SpinRules::leave(std::string_view text) const
{
    return leaveText(text, minValue, maxValue);
}

}  // namespace hoardwright::goldfield
