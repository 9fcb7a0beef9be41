#include "reports/stat/uBaseFZRep.h"

#include "reports/engine/Printing.h"
#include "reports/engine/Renderer.h"

#include <QWidget>

#include <memory>

TfrmBaseFZRep::TfrmBaseFZRep(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("frmBaseFZRep"));
}

TfrmBaseFZRep::~TfrmBaseFZRep() = default;

QWidget *TfrmBaseFZRep::ownerWidget() const
{
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *w = qobject_cast<QWidget *>(o))
            return w;
    return nullptr;
}

void TfrmBaseFZRep::run(int mode, const QString &pdfPath)
{
    printing::Job job = reports::makeJob(std::make_shared<const reports::Document>(qrep));
    job.pdfPath = pdfPath;
    printing::run(ownerWidget(), printing::Mode(mode), job);
}

void TfrmBaseFZRep::preview()
{
    run(int(printing::Mode::Preview), {});
}

void TfrmBaseFZRep::print()
{
    run(int(printing::Mode::Print), {});
}

void TfrmBaseFZRep::printToPdf(const QString &path)
{
    run(int(printing::Mode::Pdf), path);
}
