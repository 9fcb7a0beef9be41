#include "reports/engine/Printing.h"
#include "reports/engine/TextDevice.h"
#include "tests/reports/PdfCheck.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QPrinterInfo>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The printing layer: PDF output, the harness redirect and the plain-text rendition.
class TestPrinting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { printing::setKeepText(true); }
    void cleanup()
    {
        printing::setRedirectDir({});
        printing::setKeepText(false);
    }

    void textRenditionReadsLinesInOrder();
    void textRenditionGroupsByBaseline_data();
    void textRenditionGroupsByBaseline();
    void pdfModeWritesEveryPage();
    void redirectWritesNumberedFilesInsteadOfShowing_data();
    void redirectWritesNumberedFilesInsteadOfShowing();
    void previewShowsTheDialogAndKeepsTheText();
    void textIsRenderedOnlyWhenAskedFor_data();
    void textIsRenderedOnlyWhenAskedFor();
    void unwritablePdfThrowsReadableError();
    void jobWithoutRendererThrows();
    void printWithoutPrinterThrows();
};

namespace {

// Two pages of text drawn the way the till draws its receipt: lines at a fixed pitch from the top,
// drawn bottom-up to show that the rendition orders by position, not by drawing order.
printing::Job twoPageJob()
{
    printing::Job job;
    job.name = QStringLiteral("two pages");
    job.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    job.render = [](printing::PrintTarget &target) {
        QPainter &p = target.painter();
        p.setFont(QFont(QStringLiteral("黑体"), 10));
        const int pitch = target.resolution() / 4;
        p.drawText(QPointF(0, pitch * 3), QStringLiteral("        合计金额：12.50"));
        p.drawText(QPointF(0, pitch * 2), QStringLiteral("         "));
        p.drawText(QPointF(0, pitch * 1), QStringLiteral("                测试商店"));
        QVERIFY(target.newPage());
        p.drawText(QPointF(target.pageRect().width() / 2, pitch), QStringLiteral("右"));
        p.drawText(QPointF(0, pitch), QStringLiteral("左"));
    };
    return job;
}

} // namespace

void TestPrinting::textRenditionReadsLinesInOrder()
{
    const QString text = printing::renderToText(twoPageJob());
    const QStringList pages = text.split(QLatin1Char('\f'));
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages[0], QStringLiteral("                测试商店\n\n        合计金额：12.50\n"));
    QCOMPARE(pages[1], QStringLiteral("左 右\n"));
}

void TestPrinting::textRenditionGroupsByBaseline_data()
{
    QTest::addColumn<double>("secondY");
    QTest::addColumn<double>("secondX");
    QTest::addColumn<QString>("expected");
    // Items are 40 units high (ascent 30): a 10 unit shift is the same line, 40 is the next.
    QTest::newRow("sameBaseline") << 100.0 << 200.0 << QStringLiteral("a b\n");
    QTest::newRow("slightlyLowerSameLine") << 110.0 << 200.0 << QStringLiteral("a b\n");
    QTest::newRow("nextLine") << 140.0 << 0.0 << QStringLiteral("a\nb\n");
    QTest::newRow("touchingJoinsWithoutBlank") << 100.0 << 20.0 << QStringLiteral("ab\n");
    QTest::newRow("leftOfFirstReadsFirst") << 100.0 << -100.0 << QStringLiteral("b a\n");
}

void TestPrinting::textRenditionGroupsByBaseline()
{
    QFETCH(double, secondY);
    QFETCH(double, secondX);
    QFETCH(QString, expected);
    using Item = printing::TextDevice::Item;
    std::vector<Item> items{Item{0, QPointF(0, 100), 20, 30, 10, QStringLiteral("a")},
                            Item{0, QPointF(secondX, secondY), 20, 30, 10, QStringLiteral("b")}};
    QCOMPARE(printing::linesOf(items).join(QLatin1Char('\n')) + QLatin1Char('\n'), expected);
}

void TestPrinting::pdfModeWritesEveryPage()
{
    QTemporaryDir dir;
    printing::Job job = twoPageJob();
    job.pdfPath = dir.filePath(QStringLiteral("out.pdf"));
    printing::run(nullptr, printing::Mode::Pdf, job);
    QVERIFY(QFile::exists(job.pdfPath));
    QCOMPARE(pdfcheck::pageCount(job.pdfPath), 2);
    QCOMPARE(printing::lastText(), printing::renderToText(job));
}

void TestPrinting::redirectWritesNumberedFilesInsteadOfShowing_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("preview") << int(printing::Mode::Preview);
    QTest::newRow("print") << int(printing::Mode::Print);
}

void TestPrinting::redirectWritesNumberedFilesInsteadOfShowing()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    // A file left by an earlier run: numbering continues after it.
    QFile old(dir.filePath(QStringLiteral("0007-old.pdf")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    printing::setRedirectDir(dir.path());
    QCOMPARE(printing::redirectDir(), dir.path());

    printing::run(nullptr, printing::Mode(mode), twoPageJob());
    printing::run(nullptr, printing::Mode(mode), twoPageJob());

    for (const QString &name : {QStringLiteral("0008-two_pages"), QStringLiteral("0009-two_pages")}) {
        QCOMPARE(pdfcheck::pageCount(dir.filePath(name + QStringLiteral(".pdf"))), 2);
        QFile text(dir.filePath(name + QStringLiteral(".txt")));
        QVERIFY2(text.open(QIODevice::ReadOnly), qPrintable(text.fileName()));
        QCOMPARE(QString::fromUtf8(text.readAll()), printing::lastText());
    }
    QVERIFY(printing::lastText().contains(QStringLiteral("测试商店")));
}

void TestPrinting::previewShowsTheDialogAndKeepsTheText()
{
    // Without a redirect the preview is a modal dialog: close it as a user would.
    bool sawDialog = false;
    bool maximised = false;
    int zoomMode = -1;
    int ticksShown = 0;
    int scrolled = -1, scrollMin = 0, scrollMax = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
            // Looked at after the dialog has been shown, maximised and fitted for a while.
            if (++ticksShown < 4)
                return;
            sawDialog = true;
            maximised = dialog->isMaximized();
            if (auto *view = dialog->findChild<QPrintPreviewWidget *>())
                zoomMode = int(view->zoomMode());
            if (auto *graphics = dialog->findChild<QGraphicsView *>()) {
                scrolled = graphics->verticalScrollBar()->value();
                scrollMin = graphics->verticalScrollBar()->minimum();
                scrollMax = graphics->verticalScrollBar()->maximum();
            }
            dialog->reject();
        }
    });
    closer.start(50);
    printing::run(nullptr, printing::Mode::Preview, twoPageJob());
    QVERIFY(sawDialog);
    // Readable at once: the whole screen, the page as wide as the window.
    QVERIFY(maximised);
    QCOMPARE(zoomMode, int(QPrintPreviewWidget::FitToWidth));
    // Two pages as wide as the window scroll, and the first page's top (the title) is in sight.
    QVERIFY2(scrollMax > scrollMin, qPrintable(QStringLiteral("range %1..%2").arg(scrollMin).arg(scrollMax)));
    QCOMPARE(scrolled, scrollMin);
    QCOMPARE(printing::lastText(), printing::renderToText(twoPageJob()));
}

void TestPrinting::textIsRenderedOnlyWhenAskedFor_data()
{
    QTest::addColumn<bool>("keepText");
    QTest::addColumn<bool>("redirected");
    QTest::addColumn<int>("renderings");
    // A real PDF is one rendering; the text rendition would be a second one of the whole job.
    QTest::newRow("pdf, nobody asks") << false << false << 1;
    QTest::newRow("pdf, a test asks") << true << false << 2;
    QTest::newRow("harness redirect") << false << true << 2;
}

void TestPrinting::textIsRenderedOnlyWhenAskedFor()
{
    QFETCH(bool, keepText);
    QFETCH(bool, redirected);
    QFETCH(int, renderings);
    QTemporaryDir dir;
    // Text kept from an earlier job must not pass for this one's.
    printing::Job earlier = twoPageJob();
    earlier.pdfPath = dir.filePath(QStringLiteral("earlier.pdf"));
    printing::run(nullptr, printing::Mode::Pdf, earlier);
    QVERIFY(!printing::lastText().isEmpty());
    printing::setKeepText(keepText);
    if (redirected)
        printing::setRedirectDir(dir.filePath(QStringLiteral("print")));

    int calls = 0;
    printing::Job job = twoPageJob();
    const printing::RenderFn draw = job.render;
    job.render = [&calls, draw](printing::PrintTarget &target) {
        ++calls;
        target.painter().drawText(QPointF(0, target.resolution()), QStringLiteral("第二份"));
        draw(target);
    };
    job.pdfPath = dir.filePath(QStringLiteral("out.pdf"));
    printing::run(nullptr, redirected ? printing::Mode::Print : printing::Mode::Pdf, job);

    QCOMPARE(calls, renderings);
    const bool made = renderings == 2;
    QCOMPARE(printing::lastText().contains(QStringLiteral("第二份")), made);
    if (!made)
        QCOMPARE(printing::lastText(), QString());
    if (redirected) {
        QFile text(dir.filePath(QStringLiteral("print/0001-two_pages.txt")));
        QVERIFY2(text.open(QIODevice::ReadOnly), qPrintable(text.fileName()));
        QCOMPARE(QString::fromUtf8(text.readAll()), printing::lastText());
    }
}

void TestPrinting::unwritablePdfThrowsReadableError()
{
    QTemporaryDir dir;
    printing::Job job = twoPageJob();
    job.pdfPath = dir.filePath(QStringLiteral("missing/sub/dir/out.pdf"));
    try {
        printing::run(nullptr, printing::Mode::Pdf, job);
        QFAIL("no error for a file that cannot be written");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("out.pdf")), e.what());
    }
    job.pdfPath.clear();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, printing::run(nullptr, printing::Mode::Pdf, job));
}

void TestPrinting::jobWithoutRendererThrows()
{
    printing::Job job;
    job.name = QStringLiteral("empty");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, printing::renderToText(job));
    QTemporaryDir dir;
    printing::setRedirectDir(dir.path());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, printing::run(nullptr, printing::Mode::Print, job));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestPrinting::printWithoutPrinterThrows()
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");
    try {
        printing::run(nullptr, printing::Mode::Print, twoPageJob());
        QFAIL("printing without a printer reported nothing");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("没有可用的打印机，无法打印。"));
    }
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
