/*
 * Presents the gold field to Qt's accessibility layer as a spin box. A factory registered with
 * QAccessible builds an interface object when Qt asks about a TCSpinEdit. That object keeps no
 * value of its own: it forwards queries, value changes and step actions to the widget, and leaves
 * the rest to QAccessibleWidget.
 */
#include "spineditaccessible.h"

#include "TCSpinEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace hoardwright::qt {

namespace {

class SpinEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpinEditAccessible(TCSpinEdit* field)
        : QAccessibleWidget(field, QAccessible::SpinBox)
    {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is a second base class, so its address differs from that of the
        // object. The cast adjusts the pointer before it becomes a void*, after which no
        // adjustment is possible.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(t);
    }

    // Reading looks without touching the text; setting behaves like the
    // program writing the value: limited, shown as decimal.
    QVariant currentValue() const override { return field()->currentValue(); }
    void setCurrentValue(const QVariant& value) override { field()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return field()->maxValue(); }
    QVariant minimumValue() const override { return field()->minValue(); }
    QVariant minimumStepSize() const override { return field()->increment(); }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction(), setFocusAction()}; }

    void doAction(const QString& action) override
    {
        if (action == increaseAction())
            field()->stepUp();
        else if (action == decreaseAction())
            field()->stepDown();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TCSpinEdit* field() const { return static_cast<TCSpinEdit*>(widget()); }
};

QAccessibleInterface* spinEditFactory(const QString& className, QObject* object)
{
    // Null tells Qt that this factory does not serve the object. The matching class name is what
    // makes the downcast valid.
    if (className == QLatin1String(TCSpinEdit::staticMetaObject.className()) && object && object->isWidgetType())
        return new SpinEditAccessible(static_cast<TCSpinEdit*>(object));
    return nullptr;
}

}  // namespace

void installSpinEditAccessibility()
{
    // A function-local static is initialised once, so a second call does not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(spinEditFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace hoardwright::qt
