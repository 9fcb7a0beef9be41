#include "core/uBase.h"

#include "core/Look.h"
#include "core/uComm.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char *const kDataBound = "twDataBound";
const char *const kGeometryShown = "twGeometryShown";
const char *const kDecorated = "twDecorated";

// The user's remembered window sizes and positions: $TALLYWICK_WINDOWS_INI when set (empty: none
// are remembered), else windows.ini in the user's configuration folder. Never the shop's settings.
QString windowsIniPath()
{
    if (qEnvironmentVariableIsSet("TALLYWICK_WINDOWS_INI"))
        return qEnvironmentVariable("TALLYWICK_WINDOWS_INI");
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("tallywick/windows.ini"));
}

QString geometryKey(const QWidget *window)
{
    // A window class without its own meta-object is told apart by its object name.
    QString name = QString::fromLatin1(window->metaObject()->className());
    if (window->metaObject() == &TfrmBase::staticMetaObject)
        name += u'.' + window->objectName();
    return QStringLiteral("geometry/") + name;
}

// Restores the window's remembered geometry, kept within the screen's available area. False when
// nothing is remembered for its class.
bool restoreRemembered(QWidget *window)
{
    const QString path = windowsIniPath();
    if (path.isEmpty())
        return false;
    const QByteArray saved = QSettings(path, QSettings::IniFormat).value(geometryKey(window)).toByteArray();
    if (saved.isEmpty() || !window->restoreGeometry(saved))
        return false;
    if (const QScreen *screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize frameExtra = window->frameGeometry().size() - window->geometry().size();
        QSize size = window->size().boundedTo(area.size() - frameExtra);
        size = size.expandedTo(window->minimumSize());
        if (size != window->size())
            window->resize(size);
        QRect frame = window->frameGeometry();
        if (!area.contains(frame)) {
            frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
            frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1)));
            window->move(frame.topLeft());
        }
    }
    return true;
}

void rememberGeometry(const QWidget *window)
{
    const QString path = windowsIniPath();
    if (path.isEmpty())
        return;
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(geometryKey(window), window->saveGeometry());
}
} // namespace

TfrmBase::TfrmBase(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmBase"));
    setWindowTitle(QStringLiteral("基类"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // The interface face, not the 宋体 of print: a sans-serif CJK face reads better on a screen.
    setFont(look::interfaceFont());
    resize(696, 480);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnBaseHint = new QFrame(this);
    pnBaseHint->setObjectName(QStringLiteral("pnBaseHint"));
    pnBaseHint->setFrameShape(QFrame::Panel);
    pnBaseHint->setFrameShadow(QFrame::Sunken);
    layout->addWidget(pnBaseHint, 1);

    sbHintInfo = new QStatusBar(this);
    sbHintInfo->setObjectName(QStringLiteral("sbHintInfo"));
    sbHintInfo->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(sbHintInfo);
        label->setObjectName(QStringLiteral("sbHintInfoPanel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_panels.append(label);
        sbHintInfo->addWidget(label, i == 3 ? 1 : 0);
    }
    setPanelWidths({150, 180, 150, 50});
    layout->addWidget(sbHintInfo);
    // Shown only while a panel holds a text: most windows never put one there.
    sbHintInfo->setVisible(false);

    // Key preview: the window sees every key before the focused control does.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TfrmBase::focusChanged);

    ReadUnitSettings();
}

TfrmBase::~TfrmBase()
{
    // The focus moves while the widgets go; no handler may run on a half-destroyed window.
    disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
}

void TfrmBase::FormCreate()
{
    ReadUnitSettings();
    ClearEdits();
}

void TfrmBase::ClearEdits()
{
    const auto edits = findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        if (edit->window() != this || !edit->inputMask().isEmpty() || edit->property(kDataBound).toBool())
            continue;
        QWidget *parent = edit->parentWidget();
        if (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent))
            continue;
        edit->clear();
    }
}

void TfrmBase::setDataBound(QWidget *edit, bool bound)
{
    edit->setProperty(kDataBound, bound);
}

QLabel *TfrmBase::panel(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels.at(index) : nullptr;
}

QString TfrmBase::panelText(int index) const
{
    const QLabel *label = panel(index);
    return label ? label->text() : QString();
}

void TfrmBase::setPanelText(int index, const QString &text)
{
    if (QLabel *label = panel(index))
        label->setText(text);
    const bool used = std::any_of(m_panels.cbegin(), m_panels.cend(), [](const QLabel *l) { return !l->text().isEmpty(); });
    if (sbHintInfo->isVisibleTo(this) != used)
        sbHintInfo->setVisible(used);
}

void TfrmBase::setPanelWidths(const QList<int> &widths)
{
    for (int i = 0; i < m_panels.size() && i < widths.size(); ++i) {
        // At least the designed width, wider when the text needs it: a panel never cuts its text.
        m_panels[i]->setMinimumWidth(widths[i]);
    }
}

bool TfrmBase::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        focusNextChild();
    return false;
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    // A shown window remembers its size and position when it closes or hides, for the next
    // window of its class.
    if (watched == this && event->type() == QEvent::Hide && property(kGeometryShown).toBool())
        rememberGeometry(this);
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != this)
        return false;
    // Only the first receiver: an ignored key travels on to the parents of the control,
    // and by then the focus may already have moved.
    QWidget *focus = focusWidget();
    if (widget != (focus ? focus : this))
        return false;
    return FormKeyDown(static_cast<QKeyEvent *>(event));
}

void TfrmBase::keyPressEvent(QKeyEvent *event)
{
    // Enter has moved the focus already and Esc does not close a window unless the window
    // says so; the dialog's own default-button and reject handling would do both.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TfrmBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The main buttons get their icons once, when every control of the window exists.
    if (!property(kDecorated).toBool()) {
        setProperty(kDecorated, true);
        look::decorateButtons(this);
    }
    if (m_centred || isMaximized() || isFullScreen())
        return;
    m_centred = true;
    setProperty(kGeometryShown, true);
    if (restoreRemembered(this))
        return;
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmBase::onExit(QWidget *control, std::function<void()> handler)
{
    m_exitHandlers.append({control, std::move(handler)});
}

void TfrmBase::focusAndSelect(QWidget *control)
{
    control->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->selectAll();
}

void TfrmBase::pnBaseHintEnter()
{
    setPanelText(3, pnBaseHint->statusTip());
}

void TfrmBase::focusChanged(QWidget *old, QWidget *now)
{
    if (!now || now->window() != this)
        return;
    if (pnBaseHint->isAncestorOf(now) && !(old && pnBaseHint->isAncestorOf(old)))
        pnBaseHintEnter();
    if (!old || old->window() != this)
        return;
    // A control is left when the user moves on from it. The focus it got only on the way, before the
    // exit handler of the control before it sent the focus back (an unknown code, a bad number), was
    // never the user's: its own exit handler does not run, or a second message would follow the first.
    if (m_inExitHandler)
        return;
    m_inExitHandler = true;
    const auto reset = qScopeGuard([this] { m_inExitHandler = false; });
    const auto handlers = m_exitHandlers;
    for (const ExitHandler &h : handlers) {
        if (h.control && (old == h.control || h.control->isAncestorOf(old))
            && !(now == h.control.data() || h.control->isAncestorOf(now)))
            h.handler();
    }
}
