#pragma once

#include "reports/engine/Paginator.h"

#include <QObject>
#include <QString>

class QWidget;

// The base of reports built in code rather than bound to a data set: it carries one laid-out
// page document, qrep, which a derived report fills in its creation, and previews or prints it
// through the printing layer (the scripted-user harness redirects both to files).
class TfrmBaseFZRep : public QObject
{
    Q_OBJECT
public:
    explicit TfrmBaseFZRep(QObject *owner = nullptr);
    ~TfrmBaseFZRep() override;

    static QString caption() { return QStringLiteral("复杂报表基类"); }

    const reports::Document &document() const { return qrep; }
    // Modal preview, straight print to the default printer, or a PDF file. Throw
    // std::runtime_error when nothing could be printed.
    void preview();
    void print();
    void printToPdf(const QString &path);

protected:
    reports::Document qrep;

private:
    void run(int mode, const QString &pdfPath);
    QWidget *ownerWidget() const;
};
