#include "formsetup.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace hoardwright::forms {

namespace {

constexpr char kCaptionProperty[] = "caption";

int scaled(int value, int measured, int designed)
{
    // Rounded to the nearest pixel, halves away from zero.
    const long long num = static_cast<long long>(value) * measured;
    return static_cast<int>((num >= 0 ? num + designed / 2 : num - designed / 2) / designed);
}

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
    for (QWidget* w : formAndControls(form)) {
        if (w->property(kPixelHeightProperty).isValid()) {
            QFont font = w->font();
            font.setPixelSize(scaled(font.pixelSize(), measured, designed));
            w->setFont(font);
        }
    }
    for (QWidget* w : controls(form)) {
        const QRect g = w->geometry();
        w->setGeometry(scaled(g.x(), measured, designed), scaled(g.y(), measured, designed),
                       scaled(g.width(), measured, designed), scaled(g.height(), measured, designed));
    }
    form->resize(scaled(form->width(), measured, designed), scaled(form->height(), measured, designed));
}

QPoint centredPosition(const QRect& screen, const QSize& window)
{
    return {screen.x() + std::max(0, (screen.width() - window.width()) / 2),
            screen.y() + std::max(0, (screen.height() - window.height()) / 2)};
}

void fixFrame(QWidget* form)
{
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    form->setFixedSize(form->size());
}

void prepareForm(QWidget* form)
{
    applyLayoutFonts(form);
    scaleForm(form, QFontMetrics(form->font()).height());
    for (QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        setLabelCaption(label, label->text());
    fixFrame(form);
    // The whole screen, not the part left free by panels: the window sits
    // where the player's eye is, in the middle.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form->move(centredPosition(screen->geometry(), form->frameGeometry().size()));
}

QString captionMarkup(const QString& caption)
{
    if (!caption.contains(u'&'))
        return caption;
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
    return QStringLiteral("<nobr>%1</nobr>").arg(html);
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
    const bool markup = caption.contains(u'&');
    label->setTextFormat(markup ? Qt::RichText : Qt::PlainText);
    label->setWordWrap(false);
    label->setText(captionMarkup(caption));
    label->adjustSize();
}

}  // namespace hoardwright::forms
