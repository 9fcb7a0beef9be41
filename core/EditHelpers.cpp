#include "core/EditHelpers.h"

#include "core/Gbk.h"
#include "core/Ui.h"
#include "core/uComm.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace edits {

GbkWidthValidator::GbkWidthValidator(int maxBytes, QObject *parent) : QValidator(parent), m_maxBytes(maxBytes) {}

QValidator::State GbkWidthValidator::validate(QString &input, int &) const
{
    return gbk::fits(input, m_maxBytes) ? Acceptable : Invalid;
}

void GbkWidthValidator::fixup(QString &) const
{
    // Nothing is cut silently: too-wide text is refused, never shortened.
}

QString tooWideText(int maxBytes)
{
    return QStringLiteral("输入内容超长：此项最多%1个字节（一个汉字占两个字节）！").arg(maxBytes);
}

namespace {

// Says why the box refused a key once per visit: further keys at the width are refused silently
// until the operator comes back to the box (the message box taking the focus is not leaving it).
class WidthWarning final : public QObject
{
public:
    WidthWarning(QLineEdit *edit, int maxBytes) : QObject(edit), m_edit(edit), m_maxBytes(maxBytes)
    {
        edit->installEventFilter(this);
        QObject::connect(edit, &QLineEdit::inputRejected, this, [this] { rejected(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_warned = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void rejected()
    {
        if (m_warned)
            return;
        m_warned = true;
        ui::info(m_edit->window(), tooWideText(m_maxBytes));
    }

    QLineEdit *m_edit;
    int m_maxBytes;
    bool m_warned = false;
};

} // namespace

void limitWidth(QLineEdit *edit, int maxBytes)
{
    edit->setValidator(new GbkWidthValidator(maxBytes, edit));
    new WidthWarning(edit, maxBytes);
}

bool checkWidth(QWidget *parent, const QString &text, int maxBytes, QLineEdit *edit)
{
    if (gbk::fits(text, maxBytes))
        return true;
    ui::info(parent, tooWideText(maxBytes));
    if (edit) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
    return false;
}

namespace {
class NumericKeyFilterObject final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            if (text.size() == 1 && (text.at(0).isPrint() || text.at(0) == QChar(8))
                && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                && NumericKeyFilter(text.at(0)).isNull())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void installNumericKeyFilter(QWidget *widget)
{
    widget->installEventFilter(new NumericKeyFilterObject(widget));
}

} // namespace edits
