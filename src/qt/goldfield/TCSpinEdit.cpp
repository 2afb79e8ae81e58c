#include "TCSpinEdit.h"

#include "core/goldfield/spinrules.h"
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

namespace hoardwright::qt {

namespace {

// The arrow's black triangle, sized for the arrow. A picture this small
// needs no image file, and decoding one would wake Qt's image plugins while
// the window is being built.
void drawTriangle(QPainter& painter, const QRect& face, bool pointsUp, int shift)
{
    const goldfield::ArrowTriangle triangle = goldfield::arrowTriangle(face.width());
    const int left = face.left() + (face.width() - triangle.width) / 2 + shift;
    const int top = face.top() + (face.height() - triangle.height) / 2 + shift;
    for (int row = 0; row < triangle.height; ++row) {
        const auto [inset, length] = triangle.row(row, pointsUp);
        painter.fillRect(left + inset, top + row, length, 1, Qt::black);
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
        setAutoRepeatDelay(goldfield::kRepeatDelayMs);
        setAutoRepeatInterval(goldfield::kRepeatIntervalMs);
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
        drawTriangle(painter, rect(), pointsUp_, shift);
    }

private:
    bool pointsUp_;
};

// A typed text is refused when any of its characters is (a character
// outside the Basic Multilingual Plane arrives as two halves).
bool refusedWhileTyping(const QString& typed)
{
    for (const char32_t c : typed.toUcs4())
        if (goldfield::typedKey(c) == goldfield::TypedKey::Refuse)
            return true;
    return false;
}

}  // namespace

// The edit part of the field: filters typed keys, steps on Up and Down, and
// tells the field when the focus leaves it for another control.
class SpinEditor : public QLineEdit {
public:
    explicit SpinEditor(TCSpinEdit* owner)
        : QLineEdit(owner)
        , owner_(owner)
    {}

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
        if (plain && refusedWhileTyping(typed)) {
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
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(edit_);
    setAttribute(Qt::WA_InputMethodEnabled);
    fitToFont();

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
    return rules_.peek(text().toStdString());
}

int TCSpinEdit::Value()
{
    const auto read = rules_.read(text().toStdString());
    showText(read.reset);
    return read.value;
}

void TCSpinEdit::showText(const std::optional<std::string>& shown)
{
    if (shown)
        setText(QString::fromStdString(*shown));
}

void TCSpinEdit::setValue(int v)
{
    showText(rules_.set(text().toStdString(), v));
}

void TCSpinEdit::setEditorEnabled(bool on)
{
    editorEnabled_ = on;
    edit_->setReadOnly(rules_.readOnly || !editorEnabled_);
}

void TCSpinEdit::setReadOnly(bool on)
{
    rules_.readOnly = on;
    edit_->setReadOnly(rules_.readOnly || !editorEnabled_);
}

void TCSpinEdit::stepUp()
{
    step(+1);
}

void TCSpinEdit::stepDown()
{
    step(-1);
}

void TCSpinEdit::step(int direction)
{
    const auto stepped = rules_.step(text().toStdString(), direction);
    if (stepped.beep)
        QApplication::beep();
    showText(stepped.text);
}

void TCSpinEdit::applyLeaveRule()
{
    showText(rules_.leave(text().toStdString()));
}

int TCSpinEdit::textHeight() const
{
    return QFontMetrics(font()).height();
}

int TCSpinEdit::neededHeight() const
{
    return goldfield::neededHeight(textHeight());
}

int TCSpinEdit::arrowWidth() const
{
    return goldfield::arrowWidth(textHeight());
}

void TCSpinEdit::fitToFont()
{
    // Like a one-line edit that sizes itself, the field is always exactly
    // as tall as its font needs, whatever height a layout asks for; the
    // arrows scale with the text as the rest of the form does.
    setFixedHeight(neededHeight());
    edit_->setTextMargins(0, 0, arrowWidth(), 0);
    placeArrows();
}

QSize TCSpinEdit::sizeHint() const
{
    return {81, neededHeight()};
}

QSize TCSpinEdit::minimumSizeHint() const
{
    return {arrowWidth() + 8, neededHeight()};
}

void TCSpinEdit::placeArrows()
{
    const int frame = edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit_);
    const int inner = edit_->height() - 2 * frame;
    const int width = arrowWidth();
    const int x = edit_->width() - frame - width;
    up_->setGeometry(x, frame, width, inner / 2);
    down_->setGeometry(x, frame + inner / 2, width, inner - inner / 2);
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
        fitToFont();
}

}  // namespace hoardwright::qt
