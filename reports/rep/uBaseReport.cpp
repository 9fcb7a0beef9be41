/*
 * Holds a report's layout, label texts and source of rows, and turns them into pages on demand.
 * The setters run no query; the rows are opened in build(), and preview, print and PDF output each
 * build afresh. A layout has to be in place before labels are set, because label names are checked
 * against it.
 */
#include "reports/rep/uBaseReport.h"

#include "reports/engine/Printing.h"
#include "reports/engine/Renderer.h"
#include "reports/rep/LayoutBuilder.h"

#include "core/Db.h"
#include "data/procs/ReportProcs.h"

#include <QWidget>

#include <memory>
#include <stdexcept>

TfrmBaseReport::TfrmBaseReport(Db *db, QObject *owner)
    : QObject(owner), m_db(db), m_layout(reports::rep::baseLayout())
{
}

TfrmBaseReport::~TfrmBaseReport() = default;

void TfrmBaseReport::setLayout(reports::Layout layout)
{
    m_layout = std::move(layout);
}

// Held rows and the row source are dropped because open() prefers both to the statement. The old
// parameters go with the old statement, so setParam has to come after this call.
void TfrmBaseReport::setStatement(const reports::Statement &statement)
{
    m_statement = statement;
    m_rows.reset();
    m_rowSource = nullptr;
}

void TfrmBaseReport::setSql(const QString &sql, const QVariantList &values)
{
    setStatement({sql, values, {}});
}

void TfrmBaseReport::setSql(const QString &sql, const QVariantMap &named)
{
    setStatement({sql, {}, named});
}

void TfrmBaseReport::setParam(const QString &name, const QVariant &value)
{
    QString key = name;
    // The map's keys are case-sensitive, so other spellings are erased first: with NO = 5 stored,
    // setting ":no" to 7 leaves the single entry no = 7.
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    // One entry per parameter whatever its spelling.
    for (auto it = m_statement.named.begin(); it != m_statement.named.end();) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            it = m_statement.named.erase(it);
        else
            ++it;
    }
    m_statement.named.insert(key, value);
}

void TfrmBaseReport::setRows(reports::DataSet rows)
{
    m_rows = std::move(rows);
    m_rowSource = nullptr;
}

reports::DataSet TfrmBaseReport::rowsOf(const procs::ResultRows &rows)
{
    reports::DataSet data(rows.columns());
    data.reserve(rows.rowCount());
    for (int i = 0; i < rows.rowCount(); ++i)
        data.addRow(rows.row(i));
    return data;
}

void TfrmBaseReport::setRowSource(RowSource source)
{
    m_rowSource = std::move(source);
    m_rows.reset();
}

void TfrmBaseReport::setLabel(const QString &name, const QString &text)
{
    for (const auto &band : m_layout.bands) {
        for (const auto &item : band.items) {
            if (item.kind == reports::Item::Kind::Label && item.name.compare(name, Qt::CaseInsensitive) == 0) {
                m_labels.set(name, text);
                return;
            }
        }
    }
    throw std::invalid_argument(QStringLiteral("报表 %1 没有标签 %2").arg(m_layout.name, name).toStdString());
}

// Gives the layout's own text until a caller has set one. An unknown name yields an empty string
// here, whereas setLabel throws.
QString TfrmBaseReport::label(const QString &name) const
{
    for (const auto &band : m_layout.bands) {
        for (const auto &item : band.items) {
            if (item.kind == reports::Item::Kind::Label && item.name.compare(name, Qt::CaseInsensitive) == 0)
                return m_labels.value(name, item.text);
        }
    }
    return {};
}

// Held rows come first and need no connection; a row source or a statement does. Held rows are
// returned as a copy, so the same report can be previewed and then printed.
reports::DataSet TfrmBaseReport::open()
{
    if (m_rows)
        return *m_rows;
    if (!m_db)
        throw DbError(QStringLiteral("报表没有数据库连接，无法打开。"));
    if (m_rowSource)
        return m_rowSource(*m_db);
    return reports::DataSet::fromStatement(*m_db, m_statement);
}

reports::Document TfrmBaseReport::build()
{
    const reports::DataSet data = open();
    return reports::paginate(m_layout, data, m_labels);
}

QWidget *TfrmBaseReport::ownerWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

void TfrmBaseReport::print(int mode, const QString &pdfPath)
{
    // The pages are complete before the job exists, so an exception from build() leaves this
    // method before printing::run is reached.
    auto doc = std::make_shared<const reports::Document>(build());
    printing::Job job = reports::makeJob(doc);
    job.pdfPath = pdfPath;
    printing::run(ownerWidget(), printing::Mode(mode), job);
}

void TfrmBaseReport::preview()
{
    print(int(printing::Mode::Preview), {});
}

void TfrmBaseReport::print()
{
    print(int(printing::Mode::Print), {});
}

void TfrmBaseReport::printToPdf(const QString &path)
{
    print(int(printing::Mode::Pdf), path);
}
