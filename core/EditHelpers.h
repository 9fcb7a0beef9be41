#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;
class QWidget;

// Data entry helpers for edit boxes: widths counted in GBK bytes as the database counts
// them, and the numeric key filter of the amount boxes.
namespace edits {

// Refuses input that would make the text wider than maxBytes GBK bytes.
class GbkWidthValidator final : public QValidator
{
    Q_OBJECT
public:
    GbkWidthValidator(int maxBytes, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    int maxBytes() const { return m_maxBytes; }

private:
    int m_maxBytes;
};

// The message for text wider than its column.
QString tooWideText(int maxBytes);

// Gives the edit box a GBK width limit: typed or pasted text that would not fit is refused
// and the operator is told why, once per visit to the box (the keys after it are refused
// silently until the focus comes back from another control).
void limitWidth(QLineEdit *edit, int maxBytes);
// For values set by program or checked before a save: true when the text fits, otherwise
// shows the message (focusing the edit when given) and returns false.
bool checkWidth(QWidget *parent, const QString &text, int maxBytes, QLineEdit *edit = nullptr);

// Applies NumericKeyFilter to the characters typed into the widget: characters it turns
// into code 0 are swallowed. Control keys (Enter, arrows, Delete, Tab) pass.
void installNumericKeyFilter(QWidget *widget);

} // namespace edits
