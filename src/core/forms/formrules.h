#pragma once

#include <functional>
#include <string>
#include <string_view>

// How a form made from a stored layout is placed and captioned, as plain
// numbers and texts: the layout was drawn at 96 pixels per inch with a text
// height of 13 pixels, the window is centred on the whole screen, and the
// error box and the task bar use the program's title. Each face measures
// (fonts, screens) and applies what these rules decide.
namespace hoardwright::forms {

// The text height the layout was designed with.
inline constexpr int kDesignTextHeight = 13;

// value * measured / designed, rounded to the nearest pixel, halves away
// from zero: how every position, size and own font of a form follows the
// measured height of the form's font.
int scaled(int value, int measured, int designed = kDesignTextHeight);

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The top-left corner that centres a window of the given size on the
// screen: half the free room on each side, truncated, and never above or
// left of the screen's own corner when the window is larger than it.
Point centredPosition(const Rect& screen, const Size& window);

// Where the open-file dialog goes, on the screen (monitor) its owner window
// is on: centred across the screen (half the free width on each side,
// truncated, never left of the screen), a third of the free height above
// it (never above the screen's top), then moved the least it takes to lie
// whole inside the work area (the screen less the task bar and panels). A
// dialog larger than the work area is cut to it first, so its buttons stay
// on a small screen such as a Steam Deck's 1280x800. A work area with no
// room leaves the dialog where the screen alone puts it, at its own size.
// Sizes include the window's frame where the face knows it.
Rect openDialogPlacement(const Rect& screen, const Rect& workArea, const Size& dialog);

// Where a program path's file name starts: after the last "/", and on
// Windows also after the last "\".
std::string_view fileNameOf(std::string_view programPath);

// The program's title: the program file's name without its folder, cut at
// its first ".", every character after the first lower-cased. Texts are
// UTF-8; the face supplies its system's lower-casing (without one, only
// ASCII letters are lowered).
std::string applicationTitle(std::string_view programPath,
                             const std::function<std::string(std::string_view)>& lowerCase = {});

// Whether a one-line label (its place in its window's client area) runs
// past the client area's right edge, which cuts its text off: then a
// tooltip over it shows the whole text. Its last column of pixels at or
// beyond the client width is cut; one that ends exactly at the edge is not.
bool cutOffByRightEdge(const Rect& label, int clientWidth);

// What the error box says when a handler fails with something that carries
// no readable message of its own.
inline constexpr std::string_view kUnexpectedError = "An unexpected error occurred";

// A message as the error box shows it: a full stop is added unless the text
// is empty or already ends in a character whose code is at or below "."
// (a space, "." itself, or punctuation from "!" to "-").
std::string errorBoxText(std::string_view message);

}  // namespace hoardwright::forms
