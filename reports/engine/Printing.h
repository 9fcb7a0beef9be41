#pragma once

#include <QPageLayout>
#include <QPainter>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

// Everything the program prints or previews goes through here: the banded reports, the
// text receipt, the purchase-sale-stock pages. A renderer draws pages on a PrintTarget;
// where they end up (preview, default printer, PDF) is decided here, and the scripted-user
// harness redirects every job to a PDF file and a plain-text rendition.
namespace printing {

class PrintTarget
{
public:
    virtual ~PrintTarget() = default;
    virtual QPainter &painter() = 0;
    // Starts the next page; false when the device refused it.
    virtual bool newPage() = 0;
    // The printable area in device units, and the device's resolution in dots per inch.
    virtual QRect pageRect() const = 0;
    virtual int resolution() const = 0;
};

using RenderFn = std::function<void(PrintTarget &)>;

enum class Mode { Preview, Print, Pdf };

struct Job
{
    QString name;          // short name used for file names ("sell-bill", "receipt")
    QString title;         // the job's name in the print queue; the name when empty
    QPageLayout layout;    // page size, orientation and margins
    RenderFn render;
    QString pdfPath;       // Mode::Pdf only
};

// Runs the job. Throws std::runtime_error with a readable text when nothing could be printed.
void run(QWidget *parent, Mode mode, const Job &job);

// Harness: every job (preview or print) goes to NNNN-<name>.pdf and NNNN-<name>.txt in dir.
void setRedirectDir(const QString &dir);
QString redirectDir();

// The text rendition is a second rendering of the whole job, as long as the printing itself:
// it is made only while redirected (the harness writes it beside the PDF) or after a test has
// asked for it here. A real preview, print or PDF does without it.
void setKeepText(bool keep);
bool keepsText();
// Plain-text rendition of the last job run (text items in reading order, one line per printed
// line); empty when the last job was run without one.
QString lastText();

// The text rendition of a render function, without printing anything (tests).
QString renderToText(const Job &job);

} // namespace printing
