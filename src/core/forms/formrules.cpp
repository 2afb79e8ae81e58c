#include "formrules.h"

#include <algorithm>

namespace hoardwright::forms {

int scaled(int value, int measured, int designed)
{
    const long long num = static_cast<long long>(value) * measured;
    return static_cast<int>((num >= 0 ? num + designed / 2 : num - designed / 2) / designed);
}

namespace {

// Where a length starts when centred on a span: half the difference,
// rounded down, so a longer length reaches out as far on both sides but
// for the odd pixel, which goes to the right and below.
int centredStart(int spanStart, int span, int length)
{
    const int room = span - length;
    return spanStart + (room >= 0 ? room / 2 : -((1 - room) / 2));
}

// A length's start moved the least it takes to lie within the span; a
// length longer than the span starts with it.
int keptWithin(int start, int length, int spanStart, int span)
{
    return std::max(spanStart, std::min(start, spanStart + span - length));
}

}  // namespace

Point centredPosition(const Rect& screen, const Size& window)
{
    return {std::max(screen.left, centredStart(screen.left, screen.width, window.width)),
            std::max(screen.top, centredStart(screen.top, screen.height, window.height))};
}

Rect openDialogPlacement(const Rect& screen, const Rect& workArea, const Size& dialog)
{
    const bool workRoom = workArea.width > 0 && workArea.height > 0;
    const int width = workRoom ? std::min(dialog.width, workArea.width) : dialog.width;
    const int height = workRoom ? std::min(dialog.height, workArea.height) : dialog.height;
    const Point onScreen = {centredPosition(screen, {width, height}).x,
                            screen.top + std::max(0, (screen.height - height) / 3)};
    if (!workRoom)
        return {onScreen.x, onScreen.y, width, height};
    return {keptWithin(onScreen.x, width, workArea.left, workArea.width),
            keptWithin(onScreen.y, height, workArea.top, workArea.height), width, height};
}

std::string_view fileNameOf(std::string_view programPath)
{
#ifdef _WIN32
    constexpr std::string_view separators = "\\/";
#else
    // A backslash is an ordinary character in a Linux file name.
    constexpr std::string_view separators = "/";
#endif
    const auto slash = programPath.find_last_of(separators);
    return slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
}

namespace {

// The length of the UTF-8 sequence a lead byte starts (1 for anything that
// is not a valid lead, so a damaged text still moves on).
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string applicationTitle(std::string_view programPath,
                             const std::function<std::string(std::string_view)>& lowerCase)
{
    std::string_view name = fileNameOf(programPath);
    name = name.substr(0, name.find('.'));
    if (name.empty())
        return {};
    const std::size_t first = std::min(name.size(), sequenceLength(static_cast<unsigned char>(name.front())));
    const std::string_view rest = name.substr(first);
    return std::string(name.substr(0, first)) + (lowerCase ? lowerCase(rest) : asciiLower(rest));
}

bool cutOffByRightEdge(const Rect& label, int clientWidth)
{
    return static_cast<long long>(label.left) + label.width > clientWidth;
}

std::string errorBoxText(std::string_view message)
{
    // In UTF-8 every byte of a character beyond ASCII is above ".", so the
    // last byte decides as the last character would.
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return std::string(message);
    return std::string(message) + '.';
}

}  // namespace hoardwright::forms
