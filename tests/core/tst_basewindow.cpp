#include "UiTestSupport.h"

#include "core/Application.h"
#include "core/Db.h"
#include "core/EditHelpers.h"
#include "core/Look.h"
#include "core/Settings.h"
#include "core/uBase.h"
#include "core/uComm.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// A window as a descendant builds one: controls on the content panel, then the base creation.
class SampleWindow final : public TfrmBase
{
public:
    explicit SampleWindow(QWidget *owner = nullptr) : TfrmBase(owner)
    {
        first = new QLineEdit(QStringLiteral("designer text"), pnBaseHint);
        first->setObjectName(QStringLiteral("edFirst"));
        second = new QLineEdit(QStringLiteral("more text"), pnBaseHint);
        second->setObjectName(QStringLiteral("edSecond"));
        masked = new QLineEdit(pnBaseHint);
        masked->setInputMask(QStringLiteral("999"));
        masked->setText(QStringLiteral("123"));
        bound = new QLineEdit(QStringLiteral("from the table"), pnBaseHint);
        setDataBound(bound);
        combo = new QComboBox(pnBaseHint);
        combo->setEditable(true);
        combo->addItem(QStringLiteral("chosen"));
        spin = new QSpinBox(pnBaseHint);
        spin->setValue(7);
        button = new QPushButton(QStringLiteral("确定"), pnBaseHint);
        button->setObjectName(QStringLiteral("bitYes"));
        unitLabel = new QLabel(pnBaseHint);
        auto *layout = new QVBoxLayout(pnBaseHint);
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(second), static_cast<QWidget *>(masked),
                           static_cast<QWidget *>(bound), static_cast<QWidget *>(combo), static_cast<QWidget *>(spin),
                           static_cast<QWidget *>(button), static_cast<QWidget *>(unitLabel)})
            layout->addWidget(w);
        connect(first, &QLineEdit::returnPressed, this, [this] { ++firstReturns; });
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        onExit(first, [this] { ++firstExits; });
        FormCreate();
        unitLabel->setText(UnitName);
    }

    QLineEdit *first, *second, *masked, *bound;
    QComboBox *combo;
    QSpinBox *spin;
    QPushButton *button;
    QLabel *unitLabel;
    int firstReturns = 0;
    int clicks = 0;
    int firstExits = 0;
};

class ThrowingWindow final : public QDialog
{
public:
    int exec() override { throw std::runtime_error("loop failed"); }
};

void writeIni(const QString &path, const QString &name)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((QStringLiteral("[STUDIO]\nNAME=") + name + u'\n').toUtf8());
}

void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

} // namespace

// The base window, the general error box, the modal window routine and the edit helpers.
class TestBaseWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void frameAndStatusBar();
    void creationClearsSingleLineEdits();
    void creationRereadsTheSettingsFile();
    void enterMovesFocusLikeTab();
    void enterOnAButtonClicksIt();
    void escapeDoesNotClose();
    void exitHandlerRunsOnlyForFocusWithinTheWindow();
    void closeReleasesTheWindow();
    void openModalFreesTheWindow();
    void openModalFreesTheWindowWhenAnErrorLeavesTheLoop();
    void uncaughtErrorsReachTheErrorBox_data();
    void uncaughtErrorsReachTheErrorBox();
    void gbkWidthLimitRefusesWiderText();
    void gbkWidthMessageOncePerVisit();
    void numericKeyFilterSwallowsOtherKeys();
    void statusPanelsShowWholeTexts();
    void datesIgnoreTheSystemLocale();
    void qtDialogsSpeakChinese();
    void windowsReopenAtTheirClosedSizeWithinTheScreen();

private:
    QTemporaryDir m_dir;
};

void TestBaseWindow::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_dir.isValid());
    settings::setIniPath(m_dir.filePath(QStringLiteral("SysSet.ini")));
    // Remembered sizes of this run only, never the user's.
    qputenv("TALLYWICK_WINDOWS_INI", m_dir.filePath(QStringLiteral("windows.ini")).toLocal8Bit());
}

void TestBaseWindow::frameAndStatusBar()
{
    auto *w = new SampleWindow;
    QCOMPARE(w->windowTitle(), QStringLiteral("基类"));
    QCOMPARE(w->size(), QSize(696, 480));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
    // The interface face instead of the design's 宋体 9 (core/Look.h).
    QCOMPARE(w->font().families().value(0), QStringLiteral("Noto Sans CJK SC"));
    QCOMPARE(w->font().pointSize(), look::kInterfacePointSize);
    QVERIFY(w->findChild<QFrame *>(QStringLiteral("pnBaseHint")));
    QVERIFY(w->findChild<QStatusBar *>(QStringLiteral("sbHintInfo")));
    QCOMPARE(w->panel(0)->minimumWidth(), 150);
    QCOMPARE(w->panel(1)->minimumWidth(), 180);
    QCOMPARE(w->panel(2)->minimumWidth(), 150);
    QCOMPARE(w->panel(3)->minimumWidth(), 50);
    QVERIFY(w->contentPanel()->isAncestorOf(w->first));
    delete w;
}

void TestBaseWindow::creationClearsSingleLineEdits()
{
    auto *w = new SampleWindow;
    QCOMPARE(w->first->text(), QString());
    QCOMPARE(w->second->text(), QString());
    QCOMPARE(w->masked->text(), QStringLiteral("123"));
    QCOMPARE(w->bound->text(), QStringLiteral("from the table"));
    QCOMPARE(w->combo->currentText(), QStringLiteral("chosen"));
    QCOMPARE(w->spin->value(), 7);
    w->first->setText(QStringLiteral("typed"));
    w->ClearEdits();
    QCOMPARE(w->first->text(), QString());
    delete w;
}

void TestBaseWindow::creationRereadsTheSettingsFile()
{
    const QString ini = settings::iniPath();
    writeIni(ini, QStringLiteral("第一店"));
    auto *before = new SampleWindow;
    QCOMPARE(before->unitLabel->text(), QStringLiteral("第一店"));
    writeIni(ini, QStringLiteral("第二店"));
    auto *after = new SampleWindow;
    QCOMPARE(UnitName, QStringLiteral("第二店"));
    QCOMPARE(after->unitLabel->text(), QStringLiteral("第二店"));
    QCOMPARE(before->unitLabel->text(), QStringLiteral("第一店"));
    QFile::remove(ini);
    delete before;
    delete after;
    auto *missing = new SampleWindow;
    QCOMPARE(UnitName, QStringLiteral("DEFAULT"));
    QCOMPARE(UnitTel, QStringLiteral("DEFAULT"));
    QCOMPARE(UnitOther, QStringLiteral("DEFAULT"));
    delete missing;
}

void TestBaseWindow::enterMovesFocusLikeTab()
{
    auto *w = new SampleWindow;
    showActive(w);
    w->first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->first);

    QTest::keyClick(w->first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->second);
    // The edit's own handler still saw the key, and no button was pressed on the way.
    QCOMPARE(w->firstReturns, 1);
    QCOMPARE(w->clicks, 0);
    QVERIFY(w->isVisible());

    // From the last control Enter goes round to the first, as Tab does.
    w->button->setFocus();
    QTest::keyClick(w->button, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->first);
    w->button->setFocus();
    QTest::keyClick(w->button, Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), w->first);
    delete w;
}

void TestBaseWindow::enterOnAButtonClicksIt()
{
    auto *w = new SampleWindow;
    showActive(w);
    w->button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->button);
    QTest::keyClick(w->button, Qt::Key_Return);
    QCOMPARE(w->clicks, 1);
    QVERIFY(QApplication::focusWidget() != w->button);
    delete w;
}

void TestBaseWindow::escapeDoesNotClose()
{
    auto *w = new SampleWindow;
    showActive(w);
    QTest::keyClick(w->first, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    delete w;
}

void TestBaseWindow::exitHandlerRunsOnlyForFocusWithinTheWindow()
{
    auto *w = new SampleWindow;
    showActive(w);
    w->first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->first);
    QCOMPARE(w->firstExits, 0);
    w->second->setFocus(Qt::TabFocusReason);
    QCOMPARE(w->firstExits, 1);

    // Another window taking the focus is not an exit of the control.
    w->first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->first);
    auto *other = new SampleWindow;
    showActive(other);
    QTRY_VERIFY(QApplication::focusWidget() != w->first);
    QCOMPARE(w->firstExits, 1);
    delete other;
    delete w;
}

void TestBaseWindow::closeReleasesTheWindow()
{
    QPointer<SampleWindow> w = new SampleWindow;
    w->show();
    w->close();
    QTRY_VERIFY(w.isNull());
}

void TestBaseWindow::openModalFreesTheWindow()
{
    QList<QPair<QString, bool>> seen;
    bool aliveWhenClosedSeen = false;
    QPointer<SampleWindow> w = new SampleWindow;
    w->setObjectName(QStringLiteral("frmSample"));
    ui::setModalObserver([&](QDialog *d, bool opened) {
        seen.append({d->objectName(), opened});
        if (!opened)
            aliveWhenClosedSeen = !w.isNull();
    });
    QTimer::singleShot(0, w, [&] { w->done(QDialog::Accepted); });
    const int result = ui::openModal(w);
    ui::setModalObserver({});
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(w.isNull());
    QVERIFY(aliveWhenClosedSeen);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0), qMakePair(QStringLiteral("frmSample"), true));
    QCOMPARE(seen.at(1), qMakePair(QStringLiteral("frmSample"), false));
}

void TestBaseWindow::openModalFreesTheWindowWhenAnErrorLeavesTheLoop()
{
    QPointer<ThrowingWindow> w = new ThrowingWindow;
    int closedSeen = 0;
    ui::setModalObserver([&](QDialog *, bool opened) { closedSeen += opened ? 0 : 1; });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ui::openModal(w));
    ui::setModalObserver({});
    QVERIFY(w.isNull());
    QCOMPARE(closedSeen, 1);
}

void TestBaseWindow::uncaughtErrorsReachTheErrorBox_data()
{
    QTest::addColumn<bool>("databaseError");
    QTest::addColumn<QString>("text");
    QTest::newRow("databaseError") << true << "违反唯一约束 duplicate key";
    QTest::newRow("otherError") << false << "something failed";
}

void TestBaseWindow::uncaughtErrorsReachTheErrorBox()
{
    QFETCH(bool, databaseError);
    QFETCH(QString, text);
    MessageLog log;
    auto *w = new SampleWindow;
    showActive(w);
    connect(w->button, &QPushButton::clicked, w, [=] {
        if (databaseError)
            throw DbError(text);
        throw std::runtime_error(text.toStdString());
    });
    QTest::mouseClick(w->button, Qt::LeftButton);
    QCOMPARE(log.messages.size(), 1);
    QCOMPARE(log.messages.at(0).text, text);
    QCOMPARE(log.messages.at(0).icon, ui::Icon::Critical);
    // The window that raised it stays open and keeps working.
    QVERIFY(w->isVisible());
    QCOMPARE(w->clicks, 1);
    QTest::mouseClick(w->button, Qt::LeftButton);
    QCOMPARE(w->clicks, 2);
    QCOMPARE(log.messages.size(), 2);
    delete w;
}

void TestBaseWindow::gbkWidthLimitRefusesWiderText()
{
    MessageLog log;
    auto *w = new SampleWindow;
    showActive(w);
    edits::limitWidth(w->first, 4);
    w->first->setFocus();
    QTest::keyClicks(w->first, QStringLiteral("AB"));
    QTest::sendKeyEvent(QTest::Click, w->first, Qt::Key_unknown, QStringLiteral("零"), Qt::NoModifier);
    QCOMPARE(w->first->text(), QStringLiteral("AB零"));
    QVERIFY(log.messages.isEmpty());
    QTest::keyClicks(w->first, QStringLiteral("C"));
    QCOMPARE(w->first->text(), QStringLiteral("AB零"));
    QCOMPARE(log.texts(), QStringList{edits::tooWideText(4)});

    // Checked before a save: refused with the same message, nothing cut.
    QVERIFY(edits::checkWidth(w, QStringLiteral("零售"), 4));
    QVERIFY(!edits::checkWidth(w, QStringLiteral("零售A"), 4, w->second));
    QCOMPARE(log.messages.size(), 2);
    delete w;
}

// Keys pressed at the width are refused; the operator is told once, not once per key, until the
// box is left and entered again.
void TestBaseWindow::gbkWidthMessageOncePerVisit()
{
    MessageLog log;
    auto *w = new SampleWindow;
    showActive(w);
    edits::limitWidth(w->first, 2);
    w->first->setFocus();
    QTest::keyClicks(w->first, QStringLiteral("ABCDE"));
    QCOMPARE(w->first->text(), QStringLiteral("AB"));
    QCOMPARE(log.texts(), QStringList{edits::tooWideText(2)});
    w->second->setFocus();
    w->first->setFocus();
    QTest::keyClicks(w->first, QStringLiteral("FG"));
    QCOMPARE(w->first->text(), QStringLiteral("AB"));
    QCOMPARE(log.texts(), QStringList(2, edits::tooWideText(2)));
    delete w;
}

void TestBaseWindow::numericKeyFilterSwallowsOtherKeys()
{
    auto *w = new SampleWindow;
    showActive(w);
    edits::installNumericKeyFilter(w->first);
    w->first->setFocus();
    QTest::keyClicks(w->first, QStringLiteral("1a2.-5,x"));
    QCOMPARE(w->first->text(), QStringLiteral("12.5"));
    QTest::keyClick(w->first, Qt::Key_Backspace);
    QCOMPARE(w->first->text(), QStringLiteral("12."));
    delete w;
}

void TestBaseWindow::statusPanelsShowWholeTexts()
{
    auto *w = new SampleWindow;
    w->resize(800, 480);
    w->setPanelText(1, QStringLiteral("职务：管理员（系统维护与总账）"));
    w->setPanelText(2, QStringLiteral("日期：") + DateTimeToStr(QDateTime(QDate(2026, 12, 15), QTime(17, 5, 9))));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    for (int i : {1, 2}) {
        QLabel *p = w->panel(i);
        const int needed = p->fontMetrics().horizontalAdvance(p->text());
        QVERIFY2(p->contentsRect().width() >= needed,
                 qPrintable(QStringLiteral("panel %1: %2 < %3").arg(i).arg(p->contentsRect().width()).arg(needed)));
    }
    delete w;
}

void TestBaseWindow::datesIgnoreTheSystemLocale()
{
    // No DateFormat in the settings file: the fixed format, not the desktop's.
    writeIni(settings::iniPath(), QStringLiteral("店"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(settings::shortDateFormat(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(DateTimeToStr(QDateTime(QDate(2026, 12, 15), QTime(17, 5, 9))), QStringLiteral("2026-12-15 17:05:09"));
    QLocale::setDefault(QLocale::c());
}

void TestBaseWindow::qtDialogsSpeakChinese()
{
    QVERIFY2(app::loadQtTranslations(qApp), "qtbase_zh_CN not found: install qt6-translations-l10n");
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
}

TW_UI_TEST_MAIN(TestBaseWindow)
void TestBaseWindow::windowsReopenAtTheirClosedSizeWithinTheScreen()
{
    const auto reopen = [](const QString &name) {
        auto *w = new SampleWindow;
        w->setObjectName(name);
        w->show();
        return QPointer<SampleWindow>(w);
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    QPointer<SampleWindow> w = reopen(QStringLiteral("frmRemembered"));
    QCOMPARE(w->size(), QSize(696, 480));
    w->resize(610, 420);
    w->move(area.topLeft() + QPoint(30, 40));
    w->close();
    QTRY_VERIFY(w.isNull());
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("windows.ini"))));

    w = reopen(QStringLiteral("frmRemembered"));
    QCOMPARE(w->size(), QSize(610, 420));
    QCOMPARE(w->pos(), area.topLeft() + QPoint(30, 40));
    // Another window keeps its own size.
    QPointer<SampleWindow> other = reopen(QStringLiteral("frmOther"));
    QCOMPARE(other->size(), QSize(696, 480));
    other->close();

    // Closed larger than the screen and off its edge: it reopens within the available area.
    w->resize(area.width() + 400, area.height() + 300);
    w->move(area.topLeft() + QPoint(200, 150));
    w->close();
    QTRY_VERIFY(w.isNull());
    w = reopen(QStringLiteral("frmRemembered"));
    QVERIFY(w->width() <= area.width());
    QVERIFY(w->height() <= area.height());
    QVERIFY2(area.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())));
    w->close();
    QTRY_VERIFY(w.isNull());

    // An empty location remembers nothing.
    const QByteArray saved = qgetenv("TALLYWICK_WINDOWS_INI");
    qputenv("TALLYWICK_WINDOWS_INI", "");
    w = reopen(QStringLiteral("frmRemembered"));
    QCOMPARE(w->size(), QSize(696, 480));
    w->close();
    qputenv("TALLYWICK_WINDOWS_INI", saved);
}

#include "tst_basewindow.moc"
