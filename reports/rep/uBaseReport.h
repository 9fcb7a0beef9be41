#pragma once

#include "reports/engine/DataSet.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Paginator.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Db;
class QWidget;
namespace procs {
class ResultRows;
}

// The base of every printed list and document: a banded layout (data, see reports/engine/Layout.h)
// and its query qyRep. The printing window creates the report with itself as owner, gives qyRep
// its statement (or the designed statement's parameters, or rows it already holds), fills caption
// labels, previews or prints, and frees the report again:
//
//     TfrmRepInStore rep(&db, this);
//     rep.setSql(QStringLiteral("Select * from vwRKDCX Where JHDNO = :no Order by spno"));
//     rep.setParam(QStringLiteral("no"), CurrentDocumentNo);
//     rep.preview();
//
// A statement the database refuses throws DbError out of preview()/print(); nothing is printed.
class TfrmBaseReport : public QObject
{
    Q_OBJECT
public:
    // Rows fetched by other means than a statement (a stored procedure the report calls itself).
    using RowSource = std::function<reports::DataSet(Db &)>;

    explicit TfrmBaseReport(Db *db, QObject *owner = nullptr);
    ~TfrmBaseReport() override;

    // qyRep: replaces the statement (query windows hand over their last statement and values).
    void setStatement(const reports::Statement &statement);
    void setSql(const QString &sql, const QVariantList &values = {});
    void setSql(const QString &sql, const QVariantMap &named);
    // qyRep: sets one parameter of the statement (":no" and "NO" are the same parameter).
    void setParam(const QString &name, const QVariant &value);
    const reports::Statement &statement() const { return m_statement; }
    // Prints these rows instead of running a statement (a window's procedure result, for one).
    void setRows(reports::DataSet rows);
    void setRows(const procs::ResultRows &rows) { setRows(rowsOf(rows)); }
    static reports::DataSet rowsOf(const procs::ResultRows &rows);
    void setRowSource(RowSource source);

    // Caption labels (lbTitle, lbUnit, lbBegDate, ...); names without regard to case.
    // Throws std::invalid_argument for a name the layout does not have.
    void setLabel(const QString &name, const QString &text);
    QString label(const QString &name) const;
    void setTitle(const QString &text) { setLabel(QStringLiteral("lbTitle"), text); }

    // Opens qyRep and lays the pages out (what preview and print render).
    reports::Document build();
    // Modal preview from which the user may print; straight print to the default printer;
    // a PDF file. All go through printing::run (the harness redirects them to files).
    void preview();
    void print();
    void printToPdf(const QString &path);

    const reports::Layout &layout() const { return m_layout; }

protected:
    // The designed layout of a derived report, set in its constructor.
    void setLayout(reports::Layout layout);
    // The designed statement; callers may replace it or only set its parameters.
    void setDesignedSql(const QString &sql) { m_statement = {sql, {}, {}}; }
    Db *db() const { return m_db; }
    QWidget *ownerWidget() const;

private:
    reports::DataSet open();
    void print(int mode, const QString &pdfPath);

    Db *m_db;
    reports::Layout m_layout;
    reports::Statement m_statement;
    std::optional<reports::DataSet> m_rows;
    RowSource m_rowSource;
    reports::Labels m_labels;
};
