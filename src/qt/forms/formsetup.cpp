#include "formsetup.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace hoardwright::qt {

namespace {

constexpr char kCaptionProperty[] = "caption";

QList<QWidget*> controls(QWidget* form)
{
    return form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// The form with its controls: the widgets a stored layout may give a font.
QList<QWidget*> formAndControls(QWidget* form)
{
    QList<QWidget*> widgets = controls(form);
    widgets.prepend(form);
    return widgets;
}

// Marks a top-level widget as one of our forms, for assistive technology.
constexpr char kFormProperty[] = "hoardwrightForm";

// Our forms are application windows (a frame, to a screen reader), which a
// plain top-level widget would not say of itself.
QAccessibleInterface* formAccessible(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType() || !object->property(kFormProperty).toBool())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

// Before a window is shown, its frame is unknown on X11: the window
// manager adds it when the window is mapped. The form is first placed by
// its client area, then, once the frame is known, centred as a whole, once.
class CentreWhenFrameKnown : public QObject {
public:
    explicit CentreWhenFrameKnown(QWidget* form)
        : QObject(form)
    {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
            break;
        default:
            return false;
        }
        auto* form = static_cast<QWidget*>(watched);
        if (!form->isVisible() || form->frameGeometry().size() == form->size())
            return false;
        form->removeEventFilter(this);
        deleteLater();
        if (QScreen* screen = form->screen())
            form->move(centredPosition(screen->geometry(), form->frameGeometry().size()));
        return false;
    }
};

}  // namespace

void applyLayoutFonts(QWidget* form)
{
    for (QWidget* w : formAndControls(form)) {
        const QVariant height = w->property(kPixelHeightProperty);
        if (!height.isValid())
            continue;
        QFont font = w->font();
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(height.toInt());
        w->setFont(font);
    }
}

void scaleForm(QWidget* form, int measured, int designed)
{
    if (measured <= 0 || designed <= 0 || measured == designed)
        return;
    // The controls' own fonts; the form's font is what was measured, and
    // the controls that share it already have the measured height.
    for (QWidget* w : controls(form)) {
        if (w->property(kPixelHeightProperty).isValid()) {
            QFont font = w->font();
            font.setPixelSize(forms::scaled(font.pixelSize(), measured, designed));
            w->setFont(font);
        }
    }
    for (QWidget* w : controls(form)) {
        const QRect g = w->geometry();
        w->setGeometry(forms::scaled(g.x(), measured, designed), forms::scaled(g.y(), measured, designed),
                       forms::scaled(g.width(), measured, designed), forms::scaled(g.height(), measured, designed));
    }
    form->resize(forms::scaled(form->width(), measured, designed), forms::scaled(form->height(), measured, designed));
}

QPoint centredPosition(const QRect& screen, const QSize& window)
{
    const forms::Point at =
        forms::centredPosition(forms::Rect {screen.x(), screen.y(), screen.width(), screen.height()},
                               forms::Size {window.width(), window.height()});
    return {at.x, at.y};
}

namespace {

// A fixed frame has no maximised or full-screen state. Most window systems
// never offer one, but a Wayland title bar drawn by the toolkit has a
// maximise button, and the compositor then insists on a size the window
// cannot take: drawing a frame at another size ends the connection. So the
// request is taken back as soon as the compositor has answered it, and the
// window draws nothing until the compositor has agreed to the normal state.
constexpr char kNormalStateKept[] = "hoardwrightNormalStateKept";

class KeepNormalState : public QObject {
public:
    explicit KeepNormalState(QWidget* form)
        : QObject(form)
        , form_(form)
    {
        form->installEventFilter(this);
        watch();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
            if (watched == form_)
                watch();
            return false;
        case QEvent::WindowStateChange:
            if (watched == window_)
                stateChanged();
            return false;
        case QEvent::UpdateRequest:
        case QEvent::Expose:
            // Drawn later, once the state is normal again.
            return holding_ || (window_ && (window_->windowStates() & kRefused));
        default:
            return false;
        }
    }

private:
    static constexpr Qt::WindowStates kRefused = Qt::WindowMaximized | Qt::WindowFullScreen;

    void watch()
    {
        QWindow* window = form_->windowHandle();
        if (!window || window == window_)
            return;
        window_ = window;
        window->installEventFilter(this);
    }

    void stateChanged()
    {
        const Qt::WindowStates states = window_->windowStates();
        if (states & kRefused) {
            holding_ = true;
            reverting_ = true;
            window_->setWindowStates(states & ~kRefused);
        } else if (reverting_ || holding_) {
            reverting_ = false;
            holding_ = false;
            form_->update();
        }
    }

    QWidget* form_;
    QPointer<QWindow> window_;
    bool holding_ = false;
    bool reverting_ = false;
};

}  // namespace

void fixFrame(QWidget* form)
{
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    form->setFixedSize(form->size());
    if (!form->property(kNormalStateKept).toBool()) {
        form->setProperty(kNormalStateKept, true);
        new KeepNormalState(form);
    }
}

void prepareForm(QWidget* form)
{
    applyLayoutFonts(form);
    scaleForm(form, QFontMetrics(form->font()).height());
    for (QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        setLabelCaption(label, label->text());
    fixFrame(form);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(formAccessible);
        return true;
    }();
    (void)factoryInstalled;
    form->setProperty(kFormProperty, true);
    // The whole screen, not the part left free by panels: the window sits
    // where the player's eye is, in the middle.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form->move(centredPosition(screen->geometry(), form->frameGeometry().size()));
    new CentreWhenFrameKnown(form);
}

bool hasAccelerator(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (caption[i + 1] != u'&')
                return true;
            ++i;
        }
    }
    return false;
}

QString captionMarkup(const QString& caption)
{
    if (!hasAccelerator(caption)) {
        // Only "&&" pairs (and maybe a lone "&" at the end, which is not
        // shown): the caption is plain text.
        QString plain;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            if (caption[i] != u'&')
                plain += caption[i];
            else if (i + 1 < caption.size())
                plain += caption[++i];
        }
        return plain;
    }
    QString html;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (c == u'&' && i + 1 < caption.size()) {
            ++i;
            const QString next = QString(caption[i]).toHtmlEscaped();
            html += caption[i] == u'&' ? next : QStringLiteral("<u>%1</u>").arg(next);
        } else if (c != u'&') {
            html += QString(c).toHtmlEscaped();
        }
    }
    // Spaces are kept as typed: a path may hold runs of them.
    return QStringLiteral("<span style=\"white-space:pre\">%1</span>").arg(html);
}

QString literalCaption(const QString& text)
{
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

QString labelCaption(const QLabel* label)
{
    return label->property(kCaptionProperty).toString();
}

void setLabelCaption(QLabel* label, const QString& caption)
{
    // The same caption again changes nothing, not even a redraw.
    if (label->property(kCaptionProperty).isValid() && labelCaption(label) == caption)
        return;
    label->setProperty(kCaptionProperty, caption);
    label->setTextFormat(hasAccelerator(caption) ? Qt::RichText : Qt::PlainText);
    label->setWordWrap(false);
    label->setText(captionMarkup(caption));
    label->adjustSize();
    showCutOffCaptionInToolTip(label);
}

QString displayedText(const QLabel* label)
{
    if (label->textFormat() != Qt::RichText)
        return label->text();
    QTextDocument shown;
    shown.setHtml(label->text());
    return shown.toPlainText();
}

void showCutOffCaptionInToolTip(QLabel* label)
{
    const QWidget* parent = label->parentWidget();
    const QRect place = label->geometry();
    const bool cutOff =
        parent && forms::cutOffByRightEdge({place.x(), place.y(), place.width(), place.height()}, parent->width());
    label->setToolTip(cutOff ? Qt::convertFromPlainText(displayedText(label), Qt::WhiteSpacePre) : QString());
}

}  // namespace hoardwright::qt
