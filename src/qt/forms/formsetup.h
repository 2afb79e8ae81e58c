#pragma once

#include "core/forms/formrules.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

// How a form made from a stored layout is brought to life: the layout was
// drawn at 96 pixels per inch with fonts given as pixel heights, on a fixed
// frame, to be centred on the screen.
namespace hoardwright::qt {

// The dynamic property in a stored layout that gives a widget's own font
// height in pixels (Designer's font element only knows point sizes).
inline constexpr char kPixelHeightProperty[] = "pixelHeight";

// Gives every widget of the form that carries a pixel height in the layout
// its font at that height. Families the machine lacks fall back to its
// ordinary sans-serif face.
void applyLayoutFonts(QWidget* form);

// Multiplies every position and size of the form's controls, the controls'
// own fonts given by the layout and the client area by measured / designed.
// The form's own font stays: its measured height is where the ratio comes
// from, as on Windows.
void scaleForm(QWidget* form, int measured, int designed = forms::kDesignTextHeight);

// Where a window of the given size goes to be centred on the whole screen,
// never above or left of its top-left corner.
QPoint centredPosition(const QRect& screen, const QSize& window);

// Fixed frame, system menu and minimise button, no maximise button, and
// the client area as it is now.
void fixFrame(QWidget* form);

// The whole set-up for a form just made from its stored layout: fonts,
// scaling to the screen's text height, self-sizing labels, fixed frame,
// centred on the screen.
void prepareForm(QWidget* form);

// A label's caption with "&" as the accelerator prefix: a single "&" is not
// shown and underlines the next character, "&&" shows one "&". The label
// then sizes itself to its text on one line, keeping its left edge.
void setLabelCaption(QLabel* label, const QString& caption);

// The caption last given to a label through setLabelCaption.
QString labelCaption(const QLabel* label);

// Whether the caption underlines a character: it holds a single "&" that
// is followed by another character.
bool hasAccelerator(const QString& caption);

// The caption as the rich text that draws it when it has an accelerator,
// otherwise as the plain text it shows.
QString captionMarkup(const QString& caption);

// The text a label shows, as a person reads it on the screen.
QString displayedText(const QLabel* label);

// A label cut off at its window's right edge offers its whole text as its
// tooltip; one that fits offers none.
void showCutOffCaptionInToolTip(QLabel* label);

// A text that shows exactly as it is when used as a caption.
QString literalCaption(const QString& text);

}  // namespace hoardwright::qt
