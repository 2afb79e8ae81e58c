#pragma once

#include "core/goldfield/spinrules.h"

#include <QWidget>

#include <optional>
#include <string>

class QLineEdit;
class QAbstractButton;

namespace hoardwright::qt {

class SpinEditor;

// A one-line number edit with a pair of up/down arrows at its right-hand
// end. It owns its text: what the player types stays as typed until the
// field's rules (spinrules.h) say otherwise, which a stock spin box with its
// own validator would not allow.
class TCSpinEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int Increment READ increment WRITE setIncrement)
    // Reading the property looks without touching the text: a tool that
    // inspects the field must not change what the player sees.
    Q_PROPERTY(int Value READ currentValue WRITE setValue STORED false)
    Q_PROPERTY(bool EditorEnabled READ editorEnabled WRITE setEditorEnabled)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(bool AutoSelect READ autoSelect WRITE setAutoSelect)
public:
    explicit TCSpinEdit(QWidget* parent = nullptr);
    ~TCSpinEdit() override;

    // The bounds and step are plain settings: changing them leaves the
    // text alone.
    int minValue() const { return rules_.minValue; }
    void setMinValue(int v) { rules_.minValue = v; }
    int maxValue() const { return rules_.maxValue; }
    void setMaxValue(int v) { rules_.maxValue = v; }
    int increment() const { return rules_.increment; }
    void setIncrement(int v) { rules_.increment = v; }

    // Read from the text each time. Reading does not limit; an invalid text
    // is replaced by the minimum, which is then what is read.
    int Value();
    // What Value() would read, leaving the text as it is.
    int currentValue() const;
    // Limits the number and shows it as decimal text.
    void setValue(int v);

    bool editorEnabled() const { return editorEnabled_; }
    void setEditorEnabled(bool on);
    bool readOnly() const { return rules_.readOnly; }
    void setReadOnly(bool on);
    bool autoSelect() const { return autoSelect_; }
    void setAutoSelect(bool on) { autoSelect_ = on; }

    QString text() const;
    void setText(const QString& text);

    QLineEdit* editor() const;
    QAbstractButton* upButton() const { return up_; }
    QAbstractButton* downButton() const { return down_; }

    void stepUp();
    void stepDown();

    // What leaving the field does: an invalid text becomes the minimum and
    // a number outside the bounds the nearer bound. A command that reads
    // the value calls it first, because not every road to a button moves
    // the focus (a screen reader's press, a click made by a program).
    void applyLeaveRule();

    // The least height the field's font needs.
    int neededHeight() const;
    // The arrow pair's width for the field's font.
    int arrowWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class SpinEditor;
    void step(int direction);
    // Shows the text the rules decided on, if any.
    void showText(const std::optional<std::string>& shown);
    int textHeight() const;
    void fitToFont();
    void placeArrows();

    goldfield::SpinRules rules_;
    bool editorEnabled_ = true;
    bool autoSelect_ = true;

    SpinEditor* edit_;
    QAbstractButton* up_;
    QAbstractButton* down_;
};

}  // namespace hoardwright::qt
