#include "app/AppWindows.h"
#include "core/Look.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "core/uAgainLogin.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "core/uLogin.h"
#include "core/uUpdatePassword.h"
#include "data/dm/uDM.h"
#include "menu/uAbout.h"
#include "menu/uMenu.h"
#include "reports/engine/Printing.h"
#include "sales/uHeldSales.h"
#include "sales/uJobPOS.h"
#include "sales/uPOS.h"
#include "sales/uPrintJobSellsData.h"
#include "sales/uPrintSellsData.h"
#include "sales/uQuickSearch.h"
#include "setup/uFirstStart.h"
#include "tests/core/UiTestSupport.h"
#include "tests/support/TestDb.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// The smallest screen the program is made for. Only the client area is measured: the window
// manager's frame and title bar come on top (the offscreen platform draws none). The offscreen
// screen is 800×800, so a window larger than 800×600 is not shrunk by the platform.
constexpr QSize kScreen(800, 600);

QString sizeText(QSize s)
{
    return QStringLiteral("%1×%2").arg(s.width()).arg(s.height());
}

QString widgetName(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// What keeps a shown window from fitting the screen, or cuts part of it: its minimum, its
// layout's minimum and its size must fit the screen; the window must be at least as large as its
// layout's minimum; and every control outside a scroll area must lie inside its parent.
QStringList sizeProblems(QWidget *window)
{
    QStringList problems;
    const QSize hint = window->minimumSizeHint();
    if (window->minimumSize().boundedTo(kScreen) != window->minimumSize())
        problems << QStringLiteral("minimum size %1").arg(sizeText(window->minimumSize()));
    if (hint.isValid() && hint.boundedTo(kScreen) != hint)
        problems << QStringLiteral("layout needs %1").arg(sizeText(hint));
    // A maximised window takes the screen it is on, whatever its size.
    if (!window->isMaximized() && window->size().boundedTo(kScreen) != window->size())
        problems << QStringLiteral("opens at %1").arg(sizeText(window->size()));
    if (hint.isValid() && window->size().expandedTo(hint) != window->size())
        problems << QStringLiteral("opens at %1, smaller than its layout's %2").arg(sizeText(window->size()), sizeText(hint));

    const auto children = window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->isWindow() || !child->isVisibleTo(window))
            continue;
        bool inScrollArea = false;
        for (QWidget *p = child->parentWidget(); p && p != window; p = p->parentWidget())
            inScrollArea = inScrollArea || qobject_cast<QAbstractScrollArea *>(p);
        if (inScrollArea)
            continue;
        // A check box or radio item narrower than its caption shows it cut ("对供应商退货单查").
        if (auto *button = qobject_cast<QAbstractButton *>(child);
            button && (qobject_cast<QCheckBox *>(child) || qobject_cast<QRadioButton *>(child))
            && button->width() < button->sizeHint().width())
            problems << QStringLiteral("%1 \"%2\" cut to %3 of %4")
                            .arg(widgetName(child), button->text())
                            .arg(button->width())
                            .arg(button->sizeHint().width());
        const QWidget *parent = child->parentWidget();
        if (!parent->rect().contains(child->geometry()))
            problems << QStringLiteral("%1 at (%2,%3) %4 cut by %5 of %6")
                            .arg(widgetName(child))
                            .arg(child->x())
                            .arg(child->y())
                            .arg(sizeText(child->size()), widgetName(parent), sizeText(parent->size()));
    }
    return problems;
}

// Shows the window as its command would (without a modal loop, which a start-up box or window
// would otherwise hold), lets its deferred start-up run, and measures it.
QStringList showAndMeasure(QWidget *window)
{
    window->show();
    QTest::qWait(30);
    QCoreApplication::processEvents();
    const QStringList problems = sizeProblems(window);
    window->close();
    return problems;
}

using Factory = std::function<QWidget *()>;

} // namespace

Q_DECLARE_METATYPE(Factory)

class WindowSizes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The program's own look (face, style, icons), as the windows are seen.
        look::apply(qApp);
        // Window sizes do not depend on the engine; the first one under test is enough.
        tdb = std::make_unique<testdb::TestDatabase>(testdb::engines().constFirst(), true);
        settings::setIniPath(tdb->writeIni(dir.path(), QStringLiteral("NAME=好又多商店\nTEL=010-5550100\nDL=北京路1号\n")));
        connection = std::make_unique<TfrmBaseDataModule>();
        connection->DataModuleConnect();
        QVERIFY(connection->IsConnected());
        QVERIFY(connection->CheckLogin(QStringLiteral("001"), QStringLiteral("582")));
        dm = std::make_unique<TfrmDM>(appDb(), [] { return CurrentOperatorNo; });
        printing::setRedirectDir(dir.filePath(QStringLiteral("print")));
        registerAllWindows();
        // Start-up questions are answered No: nothing a window offers at its start may run here.
        messages.answerYes = false;
    }

    void cleanupTestCase()
    {
        printing::setRedirectDir(QString());
        ClearLoginState();
        dm.reset();
        connection.reset();
        tdb.reset();
    }

    // The windows the main-window commands open.
    void commandWindowFits_data()
    {
        QTest::addColumn<QString>("command");
        const QStringList commands = windows::commands();
        QVERIFY(commands.size() > 40);
        for (const QString &command : commands)
            QTest::newRow(qPrintable(command)) << command;
    }

    void commandWindowFits()
    {
        QFETCH(QString, command);
        QDialog *window = windows::create(command, nullptr);
        QVERIFY(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        const QStringList problems = showAndMeasure(window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // The windows no command opens: login, main window, re-login, password change, the payment
    // windows of both tills, the pick lists of the till and the first start.
    void otherWindowFits_data()
    {
        QTest::addColumn<Factory>("factory");
        QTest::newRow("frmLogin") << Factory([] { return new TfrmLogin; });
        QTest::newRow("frmMenu") << Factory([] { return new TfrmMenu; });
        QTest::newRow("frmAgainLogin") << Factory([] { return new TfrmAgainLogin; });
        QTest::newRow("frmUpdatePassword") << Factory([] { return new TfrmUpdatePassword; });
        QTest::newRow("frmAbout") << Factory([] { return new TfrmAbout; });
        QTest::newRow("frmFirstStart") << Factory([] { return new TfrmFirstStart; });
        QTest::newRow("frmPrintSellsData") << Factory([this] {
            retailTill = std::make_unique<TfrmPOS>();
            return new TfrmPrintSellsData(*retailTill);
        });
        QTest::newRow("frmPrintJobSellsData") << Factory([this] {
            wholesaleTill = std::make_unique<TfrmJobPOS>();
            return new TfrmPrintJobSellsData(*wholesaleTill);
        });
        QTest::newRow("frmHeldSales") << Factory([this] {
            return new sales::TfrmHeldSales({}, &chosenHeld);
        });
        QTest::newRow("frmQuickSearch") << Factory([this] {
            return new sales::TfrmQuickSearch({}, &chosenCode);
        });
    }

    void otherWindowFits()
    {
        QFETCH(Factory, factory);
        QWidget *window = factory();
        QVERIFY(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        const QStringList problems = showAndMeasure(window);
        retailTill.reset();
        wholesaleTill.reset();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // The measure itself finds each way a window can fail to fit.
    void problemsAreFound_data()
    {
        QTest::addColumn<QSize>("initial");
        QTest::addColumn<QSize>("contentMinimum");
        QTest::addColumn<QRect>("loose");   // a control placed by hand on the content panel, if valid
        QTest::addColumn<QString>("expected"); // the start of the problem reported, empty for none
        QTest::newRow("fits") << QSize(640, 480) << QSize(200, 100) << QRect() << QString();
        QTest::newRow("fits exactly") << QSize(800, 600) << QSize(200, 100) << QRect(10, 10, 100, 20) << QString();
        QTest::newRow("opens too wide") << QSize(980, 480) << QSize(200, 100) << QRect() << QStringLiteral("opens at 980×480");
        QTest::newRow("opens too tall") << QSize(640, 620) << QSize(200, 100) << QRect() << QStringLiteral("opens at 640×620");
        QTest::newRow("layout too tall") << QSize(640, 480) << QSize(300, 700) << QRect() << QStringLiteral("minimum size");
        QTest::newRow("control beyond the edge")
            << QSize(640, 480) << QSize(200, 100) << QRect(600, 10, 100, 20) << QStringLiteral("loose at (600,10)");
    }

    void problemsAreFound()
    {
        QFETCH(QSize, initial);
        QFETCH(QSize, contentMinimum);
        QFETCH(QRect, loose);
        QFETCH(QString, expected);
        auto *window = new TfrmBase;
        auto *layout = new QVBoxLayout(window->contentPanel());
        auto *content = new QLabel(QStringLiteral("内容"));
        content->setMinimumSize(contentMinimum);
        layout->addWidget(content);
        if (loose.isValid()) {
            auto *control = new QLabel(QStringLiteral("零散"), window->contentPanel());
            control->setObjectName(QStringLiteral("loose"));
            control->setGeometry(loose);
        }
        window->resize(initial);
        const QStringList problems = showAndMeasure(window);
        if (expected.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        } else {
            QVERIFY2(!problems.isEmpty() && problems.first().startsWith(expected),
                     qPrintable(problems.join(QStringLiteral("; "))));
        }
    }

private:
    QTemporaryDir dir;
    std::unique_ptr<testdb::TestDatabase> tdb;
    std::unique_ptr<TfrmBaseDataModule> connection;
    std::unique_ptr<TfrmDM> dm;
    MessageLog messages;
    ModalDriver modals;
    std::unique_ptr<TfrmPOS> retailTill;
    std::unique_ptr<TfrmJobPOS> wholesaleTill;
    qint64 chosenHeld = 0;
    QString chosenCode;
};

TW_UI_TEST_MAIN(WindowSizes)
#include "tst_windowsizes.moc"
