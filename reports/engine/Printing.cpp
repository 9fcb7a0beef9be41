#include "reports/engine/Printing.h"

#include "reports/engine/TextDevice.h"

#ifdef TW_HAVE_UI_MODAL
#include "core/Ui.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace printing {
namespace {

QString g_redirectDir;
QString g_lastText;
bool g_keepText = false;

// The printable area in the painter's coordinates: QPrinter puts the origin at the top-left
// corner of the area inside the margins.
QRect printableRect(const QPageLayout &layout, int dpi)
{
    return QRect(QPoint(0, 0), layout.paintRectPixels(dpi).size());
}

class DeviceTarget final : public PrintTarget
{
public:
    DeviceTarget(QPainter &painter, std::function<bool()> newPage, QRect rect, int dpi)
        : m_painter(painter), m_newPage(std::move(newPage)), m_rect(rect), m_dpi(dpi)
    {
    }
    QPainter &painter() override { return m_painter; }
    bool newPage() override { return m_newPage(); }
    QRect pageRect() const override { return m_rect; }
    int resolution() const override { return m_dpi; }

private:
    QPainter &m_painter;
    std::function<bool()> m_newPage;
    QRect m_rect;
    int m_dpi;
};

QPageLayout effectiveLayout(const Job &job)
{
    if (job.layout.isValid())
        return job.layout;
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void checkJob(const Job &job)
{
    if (!job.render)
        throw std::runtime_error("打印任务没有内容。");
}

QString renderText(const Job &job, int dpi)
{
    const QPageLayout layout = effectiveLayout(job);
    const QRect rect = printableRect(layout, dpi);
    TextDevice device(rect.size(), dpi);
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("无法生成打印内容的文本。");
    DeviceTarget target(painter, [&device] { device.newPage(); return true; }, rect, dpi);
    job.render(target);
    painter.end();
    return device.text();
}

// The last job's text, made only when somebody will read it.
void keepTextOf(const Job &job, int dpi)
{
    g_lastText = g_keepText || !g_redirectDir.isEmpty() ? renderText(job, dpi) : QString();
}

// Renders the job onto a printer that has been set up; throws when the device refuses.
// onPage, when given, hears of every page started after the first.
void renderOnPrinter(QPrinter &printer, const Job &job, const QString &failure,
                     const std::function<void(int)> &onPage = {})
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(failure.toStdString());
    const int dpi = printer.resolution();
    int page = 1;
    DeviceTarget target(
        painter,
        [&printer, &page, &onPage] {
            if (onPage)
                onPage(++page);
            return printer.newPage();
        },
        printableRect(printer.pageLayout(), dpi), dpi);
    job.render(target);
    if (!painter.end())
        throw std::runtime_error(failure.toStdString());
}

void setUpPrinter(QPrinter &printer, const Job &job)
{
    printer.setDocName(job.title.isEmpty() ? job.name : job.title);
    printer.setPageLayout(effectiveLayout(job));
}

void writePdf(const Job &job, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setUpPrinter(printer, job);
    renderOnPrinter(printer, job, QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(path)));
    keepTextOf(job, printer.resolution());
}

QString safeName(const QString &name)
{
    QString out = name.isEmpty() ? QStringLiteral("print") : name;
    static const QRegularExpression bad(QStringLiteral(R"([\\/:*?"<>|\s])"));
    out.replace(bad, QStringLiteral("_"));
    return out;
}

// Next free NNNN prefix in the directory, so that several runs of a harness never overwrite.
int nextNumber(const QDir &dir)
{
    static const QRegularExpression numbered(QStringLiteral(R"(^(\d{4,})-)"));
    int highest = 0;
    for (const QString &file : dir.entryList(QDir::Files)) {
        const auto m = numbered.match(file);
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).toInt());
    }
    return highest + 1;
}

void writeRedirected(const Job &job)
{
    QDir dir(g_redirectDir);
    if (!dir.exists() && !QDir().mkpath(g_redirectDir))
        throw std::runtime_error(QStringLiteral("无法创建目录：%1").arg(g_redirectDir).toStdString());
    const QString base = QStringLiteral("%1-%2").arg(nextNumber(dir), 4, 10, QLatin1Char('0')).arg(safeName(job.name));
    writePdf(job, dir.filePath(base + QStringLiteral(".pdf")));
    QFile text(dir.filePath(base + QStringLiteral(".txt")));
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate) || text.write(g_lastText.toUtf8()) < 0)
        throw std::runtime_error(QStringLiteral("无法写入文件：%1").arg(text.fileName()).toStdString());
}

// Fitting the page to the width zooms in about the view's centre, which leaves the first page
// scrolled to its middle and the report's title out of sight. Until the user scrolls, every change
// of the scroll range (the fit after showing and maximising, a new page count) returns to the top.
void keepAtTopUntilScrolled(QPrintPreviewWidget *preview)
{
    auto *view = preview->findChild<QGraphicsView *>();
    if (!view)
        return;
    QScrollBar *bar = view->verticalScrollBar();
    auto toTop = std::make_shared<QMetaObject::Connection>();
    // The view re-centres itself after the range has changed, so the return waits for that.
    *toTop = QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar] {
        QTimer::singleShot(0, bar, [bar] { bar->setValue(bar->minimum()); });
    });
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, [toTop] { QObject::disconnect(*toTop); });
}

void preview(QWidget *parent, const Job &job)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, job);
    auto *dialog = new QPrintPreviewDialog(&printer, parent);
    dialog->setWindowTitle(QStringLiteral("打印预览"));
    // Opened over the whole screen with the page as wide as the window: the default small
    // window at a third of the size is unreadable.
    dialog->setWindowState(dialog->windowState() | Qt::WindowMaximized);
    if (auto *view = dialog->findChild<QPrintPreviewWidget *>()) {
        view->setZoomMode(QPrintPreviewWidget::FitToWidth);
        keepAtTopUntilScrolled(view);
    }
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [&job](QPrinter *target) {
        // An exception must not cross the dialog's event loop: a failed page stays blank.
        try {
            renderOnPrinter(*target, job, QStringLiteral("无法生成预览。"));
        } catch (const std::exception &) {
        }
    });
#ifdef TW_HAVE_UI_MODAL
    ui::openModal(dialog);
#else
    dialog->exec();
    delete dialog;
#endif
    keepTextOf(job, printer.resolution());
}

void printDirect(QWidget *parent, const Job &job)
{
    if (QPrinterInfo::defaultPrinter().isNull())
        throw std::runtime_error("没有可用的打印机，无法打印。");
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, job);
    if (!printer.isValid())
        throw std::runtime_error("打印机不可用，无法打印。");
    // The progress window the user sees while the pages go to the printer.
    QProgressDialog progress(QStringLiteral("正在打印第 1 页……"), QString(), 0, 0, parent);
    progress.setWindowTitle(QStringLiteral("打印"));
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.show();
    QCoreApplication::processEvents();
    renderOnPrinter(printer, job, QStringLiteral("打印机无法开始打印：%1").arg(printer.printerName()), [&progress](int page) {
        progress.setLabelText(QStringLiteral("正在打印第 %1 页……").arg(page));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    progress.close();
    keepTextOf(job, printer.resolution());
}

} // namespace

void run(QWidget *parent, Mode mode, const Job &job)
{
    checkJob(job);
    if (mode == Mode::Pdf) {
        if (job.pdfPath.isEmpty())
            throw std::runtime_error("没有指定PDF文件名。");
        writePdf(job, job.pdfPath);
        return;
    }
    if (!g_redirectDir.isEmpty()) {
        writeRedirected(job);
        return;
    }
    if (mode == Mode::Preview)
        preview(parent, job);
    else
        printDirect(parent, job);
}

void setRedirectDir(const QString &dir)
{
    g_redirectDir = dir;
}

QString redirectDir()
{
    return g_redirectDir;
}

void setKeepText(bool keep)
{
    g_keepText = keep;
}

bool keepsText()
{
    return g_keepText;
}

QString lastText()
{
    return g_lastText;
}

QString renderToText(const Job &job)
{
    checkJob(job);
    // The resolution of the PDF writer, so tests see the same layout as the files.
    return renderText(job, 1200);
}

} // namespace printing
