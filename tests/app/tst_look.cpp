#include "core/Look.h"
#include "core/Settings.h"
#include "core/uBase.h"
#include "core/uLogin.h"
#include "menu/StartPage.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Renderer.h"
#include "reports/rep/LayoutBuilder.h"
#include "sales/SellsReceipt.h"
#include "tests/app/PictureCompare.h"
#include "tests/core/UiTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QStyle>
#include <QTest>

#include <optional>

// The look of the program: the interface face is a sans-serif CJK face while printed output keeps
// its layouts' faces, and the pictures the screenshot script takes stay those kept in
// tests/app/look/, within a tolerance small enough to see a changed font or palette.
class TestLook final : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void interfaceFontIsSansCjk();
    void printedFontsKeepTheLayoutsFaces();
    void mainButtonsCarryThemeIcons_data();
    void mainButtonsCarryThemeIcons();
    void statusBarOnlyWhereATextIsShown();
    void startPageGoesThroughTheCommands();
    void comparisonSeesFontAndPaletteChanges();
    void screenshotsMatchTheReferences_data();
    void screenshotsMatchTheReferences();

private:
    QImage renderLogin(const std::optional<QFont> &font = std::nullopt);
    QTemporaryDir m_dir;
};

void TestLook::initTestCase()
{
    QVERIFY(m_dir.isValid());
    settings::setIniPath(m_dir.filePath(QStringLiteral("SysSet.ini")));
    look::apply(qApp);
}

void TestLook::interfaceFontIsSansCjk()
{
    // Every window and its controls resolve to Noto Sans CJK SC (fonts-noto-cjk): not a serif Song
    // face, and not a Latin face that leaves Chinese to a fallback.
    auto *w = new TfrmBase;
    auto *label = new QLabel(QStringLiteral("商品信息查询"), w->contentPanel());
    for (const QWidget *widget : {static_cast<const QWidget *>(w), static_cast<const QWidget *>(label)}) {
        const QFontInfo info(widget->font());
        QCOMPARE(info.family(), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(info.pointSize(), look::kInterfacePointSize);
        QVERIFY(QFontMetrics(widget->font()).inFont(QChar(0x5546))); // 商
    }
    QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Noto Sans CJK SC"));
    QCOMPARE(look::interfaceFamilies().first(), QStringLiteral("Noto Sans CJK SC"));
    QVERIFY(look::interfaceFamilies().contains(QStringLiteral("Droid Sans Fallback")));
    delete w;
}

void TestLook::printedFontsKeepTheLayoutsFaces()
{
    // Reports print in the face their layout names (宋体, mapped to a Ming face by the project's
    // fontconfig aliases); the receipts keep theirs. The screen font does not leak into print.
    const reports::Layout layout = reports::rep::baseLayout();
    QCOMPARE(layout.font.family, QStringLiteral("宋体"));
    const QFont report = reports::qtFont(layout.font);
    QCOMPARE(report.family(), QStringLiteral("宋体"));
    QVERIFY(QFontInfo(report).family() != QFontInfo(look::interfaceFont()).family());
    // The receipts: the monospaced CJK face their columns need, then the face their layout names.
    for (const auto &[kind, face] : {std::pair{sales::TillKind::Retail, QStringLiteral("黑体")},
                                     std::pair{sales::TillKind::Wholesale, QStringLiteral("宋体")}}) {
        const QStringList families = sales::receiptFont(kind, 10).families();
        QCOMPARE(families.first(), QStringLiteral("Noto Sans Mono CJK SC"));
        QCOMPARE(families.last(), face);
        QVERIFY(!families.contains(look::interfaceFamilies().first()));
    }
}

void TestLook::mainButtonsCarryThemeIcons_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("icon");
    QTest::newRow("save with accelerator") << QStringLiteral("&S保存") << QStringLiteral("document-save");
    QTest::newRow("save at the payment") << QStringLiteral("存盘Enter") << QStringLiteral("document-save");
    QTest::newRow("cancel") << QStringLiteral("&A取消") << QStringLiteral("process-stop");
    QTest::newRow("print") << QStringLiteral("&P打印") << QStringLiteral("document-print");
    QTest::newRow("preview") << QStringLiteral("&V预览") << QStringLiteral("document-print-preview");
    QTest::newRow("find") << QStringLiteral("&F查找") << QStringLiteral("edit-find");
    QTest::newRow("query with key first") << QStringLiteral("[F8]查询") << QStringLiteral("edit-find");
    QTest::newRow("delete with key after") << QStringLiteral("删除[F8]") << QStringLiteral("edit-delete");
    QTest::newRow("exit with accelerator after") << QStringLiteral("退出&Q") << QStringLiteral("application-exit");
    QTest::newRow("exit ESC") << QStringLiteral("退出ESC") << QStringLiteral("application-exit");
    QTest::newRow("close") << QStringLiteral("关闭") << QStringLiteral("window-close");
    QTest::newRow("ok has none") << QStringLiteral("确定") << QString();
    QTest::newRow("pay has none") << QStringLiteral("收银[F1]") << QString();
    QTest::newRow("word inside a longer caption") << QStringLiteral("删除该列后重新查询") << QString();
}

void TestLook::mainButtonsCarryThemeIcons()
{
    QFETCH(QString, caption);
    QFETCH(QString, icon);
    QCOMPARE(look::iconNameForCaption(caption), icon);

    auto *w = new TfrmBase;
    auto *button = new QPushButton(caption, w->contentPanel());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The icon comes from the installed theme (adwaita-icon-theme); the caption stays as written.
    QCOMPARE(button->icon().isNull(), icon.isEmpty());
    QCOMPARE(button->text(), caption);
    delete w;
}

void TestLook::statusBarOnlyWhereATextIsShown()
{
    auto *w = new TfrmBase;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(!w->statusBar()->isVisible());
    w->setPanelText(3, QStringLiteral("使用单位：小店"));
    QVERIFY(w->statusBar()->isVisible());
    w->setPanelText(3, QString());
    QVERIFY(!w->statusBar()->isVisible());
    delete w;
}

void TestLook::startPageGoesThroughTheCommands()
{
    // The start page's buttons are the main window's commands: hidden while a command is disabled,
    // and a click reaches the command only while it is enabled (a button shown a moment too long
    // still opens nothing the operator may not open).
    QObject owner;
    QMap<QString, QAction *> actions;
    QStringList triggered;
    for (const startpage::Shortcut &s : startpage::shortcuts()) {
        auto *action = new QAction(s.command, &owner);
        connect(action, &QAction::triggered, &owner, [&triggered, s] { triggered << s.command; });
        actions.insert(s.command, action);
    }
    StartPage page([&actions](const QString &name) { return actions.value(name); }, nullptr);
    actions.value(QStringLiteral("miJobPos"))->setEnabled(false);
    page.refresh();
    auto *pos = page.findChild<QToolButton *>(QStringLiteral("bitStartPOS"));
    auto *jobPos = page.findChild<QToolButton *>(QStringLiteral("bitStartJobPos"));
    QVERIFY(pos && jobPos);
    QVERIFY(pos->isVisibleTo(&page));
    QVERIFY(!jobPos->isVisibleTo(&page));
    QCOMPARE(pos->text(), QStringLiteral("零售"));
    pos->click();
    jobPos->click();
    QCOMPARE(triggered, QStringList{QStringLiteral("miPOS")});
    // Without the sales and stock queries, no figure shows.
    QVERIFY(!page.findChild<QFrame *>(QStringLiteral("pnTodayTakings"))->isVisibleTo(&page));
    QVERIFY(!page.findChild<QFrame *>(QStringLiteral("pnBelowStockLimit"))->isVisibleTo(&page));
}

QImage TestLook::renderLogin(const std::optional<QFont> &font)
{
    auto *login = new TfrmLogin;
    if (font)
        login->setFont(*font);
    login->setPanelText(2, QStringLiteral("日期：2026-12-18 09:30:00"));
    login->findChild<QLineEdit *>(QStringLiteral("edOperatorNo"))->setText(QStringLiteral("001"));
    login->show();
    if (!QTest::qWaitForWindowExposed(login))
        return {};
    const QImage picture = login->grab().toImage();
    delete login;
    return picture;
}

void TestLook::comparisonSeesFontAndPaletteChanges()
{
    // The tolerance lets the same window drawn twice pass, and fails it drawn as it would be if the
    // look were lost: Fusion's own palette instead of ours, or the design's 宋体 9 instead of the
    // interface face. The check on the kept pictures can see what it is there for.
    const QImage base = renderLogin();
    QVERIFY(!base.isNull());
    const QImage again = renderLogin();
    QVERIFY2(picture::matches(base, again), qPrintable(picture::compare(base, again).describe()));

    const QPalette palette = QApplication::palette();
    QApplication::setPalette(QApplication::style()->standardPalette());
    const QImage otherPalette = renderLogin();
    QApplication::setPalette(palette);
    QVERIFY2(!picture::matches(base, otherPalette), qPrintable(picture::compare(base, otherPalette).describe()));

    const QImage otherFont = renderLogin(QFont(QStringLiteral("宋体"), 9));
    QVERIFY2(!picture::matches(base, otherFont), qPrintable(picture::compare(base, otherFont).describe()));
}

void TestLook::screenshotsMatchTheReferences_data()
{
    QTest::addColumn<QString>("name");
    // Windows without a clock or a date of today in them, at 100 % and at 200 %.
    for (const char *name : {"login.png", "query.png", "2x/login.png", "2x/query.png"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestLook::screenshotsMatchTheReferences()
{
    QFETCH(QString, name);
    const QString taken = qEnvironmentVariable("TW_SCREENSHOTS");
    if (taken.isEmpty())
        QSKIP("TW_SCREENSHOTS names no folder of pictures (ctest sets it after screenshots_script)");
    const QString referencePath = QStringLiteral(TW_LOOK_REFERENCES "/") + QString(name).replace(u'/', u'-');
    const QImage reference(referencePath);
    QVERIFY2(!reference.isNull(), qPrintable(QStringLiteral("no reference picture %1").arg(referencePath)));
    const QImage picture(QDir(taken).filePath(name));
    QVERIFY2(!picture.isNull(), qPrintable(QStringLiteral("no picture %1 in %2").arg(name, taken)));
    const picture::Difference d = picture::compare(reference, picture);
    if (!picture::matches(d)) {
        const QString diffPath = QDir(taken).filePath(QString(name).replace(u'/', u'-') + QStringLiteral(".diff.png"));
        picture::differenceImage(reference, picture).save(diffPath);
        QFAIL(qPrintable(QStringLiteral("%1 no longer looks like %2: %3 (differences in %4; when the change of look is "
                                        "meant, copy the new picture over the reference)")
                             .arg(name, referencePath, d.describe(), diffPath)));
    }
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
