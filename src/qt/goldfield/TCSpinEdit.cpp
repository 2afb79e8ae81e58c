#include "TCSpinEdit.h"

#include "core/goldfield/goldvalue.h"
#include "spineditaccessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace hoardwright::goldfield {

namespace {

constexpr int kArrowWidth = 15;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;

// The arrow's black triangle, 7 pixels wide at its base and 4 high, drawn
// row by row. A picture this small needs no image file, and decoding one
// would wake Qt's image plugins while the window is being built.
constexpr int kTriangleWidth = 7;
constexpr int kTriangleHeight = 4;

void drawTriangle(QPainter& painter, int left, int top, bool pointsUp)
{
    for (int row = 0; row < kTriangleHeight; ++row) {
        const int half = pointsUp ? row : kTriangleHeight - 1 - row;
        painter.fillRect(left + kTriangleWidth / 2 - half, top + row, 2 * half + 1, 1, Qt::black);
    }
}

// One arrow of the pair: a small bevelled button with a black triangle. It
// never takes the focus; pressing it moves the focus into the edit.
class SpinArrow : public QAbstractButton {
public:
    SpinArrow(bool pointsUp, QWidget* parent)
        : QAbstractButton(parent)
        , pointsUp_(pointsUp)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        // The toolkit's repeat is exactly the field's: first repeat after
        // 400 ms, then every 100 ms while held over the arrow, paused while
        // the mouse is dragged off it, and the click on release on top.
        setAutoRepeat(true);
        setAutoRepeatDelay(kRepeatDelayMs);
        setAutoRepeatInterval(kRepeatIntervalMs);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        const int shift = isDown() ? 1 : 0;
        drawTriangle(painter, (width() - kTriangleWidth) / 2 + shift, (height() - kTriangleHeight) / 2 + shift,
                     pointsUp_);
    }

private:
    bool pointsUp_;
};

// Only the characters the value rules read as digits: a digit of another
// script would be shown, then read as invalid.
bool acceptedWhileTyping(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
}

}  // namespace

// The edit part of the field: filters typed keys, steps on Up and Down, and
// tells the field when the focus leaves it for another control.
class SpinEditor : public QLineEdit {
public:
    explicit SpinEditor(TCSpinEdit* owner)
        : QLineEdit(owner)
        , owner_(owner)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Up)
            owner_->stepUp();
        else if (event->key() == Qt::Key_Down)
            owner_->stepDown();

        // Typed characters other than digits and signs are refused; control
        // keys and shortcuts (paste included) pass. Pasted text is not
        // filtered: whatever ends up here, the value rules decide.
        const QString typed = event->text();
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && typed.size() == 1 && typed[0].isPrint() && !acceptedWhileTyping(typed[0])) {
            QApplication::beep();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        if (!owner_->autoSelect())
            deselect();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        // Only a move to another control of the window counts as leaving:
        // not the window losing activation, nor a popup menu opening.
        switch (event->reason()) {
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            break;
        default:
            owner_->applyLeaveRule();
        }
    }

private:
    TCSpinEdit* owner_;
};

TCSpinEdit::TCSpinEdit(QWidget* parent)
    : QWidget(parent)
    , edit_(new SpinEditor(this))
    , up_(new SpinArrow(true, edit_))
    , down_(new SpinArrow(false, edit_))
{
    up_->setObjectName(QStringLiteral("UpArrow"));
    down_->setObjectName(QStringLiteral("DownArrow"));
    up_->setAccessibleName(QStringLiteral("Increase"));
    down_->setAccessibleName(QStringLiteral("Decrease"));
    edit_->setObjectName(QStringLiteral("Editor"));
    edit_->setText(QStringLiteral("0"));
    edit_->setTextMargins(0, 0, kArrowWidth, 0);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(edit_);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Like a one-line edit that sizes itself, the field is always exactly
    // as tall as its font needs, whatever height a layout asks for.
    setFixedHeight(neededHeight());

    installSpinEditAccessibility();
    // Every change of the number is announced, whoever made it: typing,
    // stepping, the leave rule or a reset by reading.
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent event(this, currentValue());
            QAccessible::updateAccessibility(&event);
        }
    });

    connect(up_, &QAbstractButton::clicked, this, &TCSpinEdit::stepUp);
    connect(down_, &QAbstractButton::clicked, this, &TCSpinEdit::stepDown);
    for (QAbstractButton* arrow : {up_, down_}) {
        connect(arrow, &QAbstractButton::pressed, this, [this] {
            if (!edit_->hasFocus())
                edit_->setFocus(Qt::MouseFocusReason);
        });
    }
}

TCSpinEdit::~TCSpinEdit() = default;

QLineEdit* TCSpinEdit::editor() const
{
    return edit_;
}

QString TCSpinEdit::text() const
{
    return edit_->text();
}

void TCSpinEdit::setText(const QString& text)
{
    if (edit_->text() != text)
        edit_->setText(text);
}

int TCSpinEdit::currentValue() const
{
    return parseValue(text().toStdString()).value_or(minValue_);
}

int TCSpinEdit::value()
{
    const auto parsed = parseValue(text().toStdString());
    if (!parsed) {
        showNumber(minValue_);
        return minValue_;
    }
    return *parsed;
}

void TCSpinEdit::showNumber(int v)
{
    setText(QString::fromStdString(formatValue(v)));
}

void TCSpinEdit::setValue(int v)
{
    showNumber(limitValue(v, minValue_, maxValue_));
}

void TCSpinEdit::setEditorEnabled(bool on)
{
    editorEnabled_ = on;
    edit_->setReadOnly(readOnly_ || !editorEnabled_);
}

void TCSpinEdit::setReadOnly(bool on)
{
    readOnly_ = on;
    edit_->setReadOnly(readOnly_ || !editorEnabled_);
}

void TCSpinEdit::stepUp()
{
    step(increment_);
}

void TCSpinEdit::stepDown()
{
    step(-std::int64_t{increment_});
}

void TCSpinEdit::step(std::int64_t delta)
{
    if (readOnly_) {
        QApplication::beep();
        return;
    }
    showNumber(stepValue(value(), delta, minValue_, maxValue_));
}

void TCSpinEdit::applyLeaveRule()
{
    if (const auto shown = leaveText(text().toStdString(), minValue_, maxValue_))
        setText(QString::fromStdString(*shown));
}

int TCSpinEdit::neededHeight() const
{
    // The text's height plus the edit's frame and margins: 22 pixels for a
    // 13-pixel text.
    return QFontMetrics(font()).height() + 9;
}

QSize TCSpinEdit::sizeHint() const
{
    return {81, neededHeight()};
}

QSize TCSpinEdit::minimumSizeHint() const
{
    return {kArrowWidth + 8, neededHeight()};
}

void TCSpinEdit::placeArrows()
{
    const int frame = edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit_);
    const int inner = edit_->height() - 2 * frame;
    const int x = edit_->width() - frame - kArrowWidth;
    up_->setGeometry(x, frame, kArrowWidth, inner / 2);
    down_->setGeometry(x, frame + inner / 2, kArrowWidth, inner - inner / 2);
}

void TCSpinEdit::resizeEvent(QResizeEvent*)
{
    edit_->setGeometry(rect());
    placeArrows();
}

void TCSpinEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        setFixedHeight(neededHeight());
}

}  // namespace hoardwright::goldfield
