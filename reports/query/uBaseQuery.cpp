/*
 * Drives a list query window from typed condition to grid, print and spreadsheet. Each user step
 * copies the widgets' texts into m_filter with pullLists(), lets the filter work, and shows its
 * state again with pushLists(). A run passes its statement to openDisplay(), which opens the lazy
 * grid model and starts a row count on a pool thread. That count returns through a shared
 * PendingCount, which the window's thread polls, so the worker never touches a widget. Export
 * executes the model's statement again and streams the rows to the sheet writer. Columns and the
 * base statement have to be set before the first run.
 */
#include "reports/query/uBaseQuery.h"

#include "reports/query/GridFit.h"

#include "core/Application.h"
#include "core/Db.h"
#include "core/FileDialogs.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "reports/engine/Printing.h"
#include "reports/query/SheetExport.h"
#include "reports/rep/Reports.h"

#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

using query::Outcome;

// A count made on a pool thread; the window reads it once `done` is set.
struct TfrmBaseQuery::PendingCount
{
    // Guards done, rows and error, which the pool thread writes and the window's thread reads.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool shown = false; // window's thread only
    // Stays -1 when the count failed; 0 is a valid result.
    qint64 rows = -1;
    QString error;
};

namespace {

// Both hooks belong to the process, not to one window: once set, a hook serves every window of
// this class until it is replaced, and an empty one restores the ordinary behaviour.
TfrmBaseQuery::ExportPathHook g_exportPathHook;
TfrmBaseQuery::OpenFileHook g_openFileHook;

QComboBox *makeList(QWidget *parent, const char *name, bool editable)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(editable);
    // Enter moves to the next control; it must not add the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(130);
    return combo;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in one of the
    // lists would then press one.
    button->setAutoDefault(false);
    return button;
}

// Where exports go without asking anybody: TW_EXPORT_DIR, else the folder the printing is
// redirected to (the scripted-user harness); empty for a person at the screen.
QString headlessExportDir()
{
    const QString dir = qEnvironmentVariable("TW_EXPORT_DIR");
    return dir.isEmpty() ? printing::redirectDir() : dir;
}

// Counts on a clone of the connection named `source`: a connection belongs to the thread that
// opened it, and the program's own stays free for the user meanwhile.
void countRows(TfrmBaseQuery::PendingCount &job, const QString &source, const QString &sql, const QVariantList &values)
{
    // Each window has its own pool, so counts of two windows can run at once. The atomic number
    // keeps their connection names apart; a reused name would replace a connection still at work.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("tw_query_count_%1").arg(++counter);
    qint64 rows = -1;
    QString error;
    {
        // This block must end before removeDatabase(): the connection and its query have to be
        // destroyed first, or Qt finds the connection still in use.
        QSqlDatabase connection = QSqlDatabase::cloneDatabase(source, name);
        if (!connection.open()) {
            error = connection.lastError().text();
        } else {
            QSqlQuery q(connection);
            q.setForwardOnly(true);
            // The first step that fails turns ok false and skips the later ones, so lastError()
            // still describes that step and rows stays -1.
            bool ok = q.prepare(sql);
            for (qsizetype i = 0; ok && i < values.size(); ++i)
                q.bindValue(int(i), Db::bindable(values.at(i)));
            ok = ok && q.exec() && q.next();
            if (ok)
                rows = q.value(0).toLongLong();
            else
                error = q.lastError().text();
        }
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
    {
        // The result is stored before done becomes visible, under the same lock, so whoever sees
        // done set also sees the final rows and error.
        const std::lock_guard lock(job.mutex);
        job.rows = rows;
        job.error = error;
        job.done = true;
    }
    job.finished.notify_all();
}

// Shows `text` in the list: its item when it is one, else as typed.
void showText(QComboBox *combo, const QString &text)
{
    // Without the block, setting one list would run its change handler, whose pullLists() would
    // read the lists not yet updated back into the filter and lose the texts still to be shown.
    const QSignalBlocker block(combo);
    // A typed value such as "abc" that is no item gives index -1 and goes in as edit text; "并且" in
    // the connective list gives index 1. A list that is not editable shows nothing for a text it
    // does not hold.
    const int index = text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly);
    combo->setCurrentIndex(index);
    if (combo->isEditable() && index < 0)
        combo->setEditText(text);
}

} // namespace

// A null db selects the application's own connection.
TfrmBaseQuery::TfrmBaseQuery(QWidget *owner, Db *db) : TfrmBase(owner), m_db(db ? *db : appDb())
{
    setObjectName(QStringLiteral("frmBaseQuery"));
    setWindowTitle(QStringLiteral("查询基类"));
    resize(760, 520);

    auto *content = new QVBoxLayout(pnBaseHint);

    GroupBox1 = new QGroupBox(QStringLiteral("查询条件"), pnBaseHint);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *lists = new QGridLayout(GroupBox1);
    cbSelectItem = makeList(GroupBox1, "cbSelectItem", true);
    cbSelectCompare = makeList(GroupBox1, "cbSelectCompare", true);
    cbSelectContent = makeList(GroupBox1, "cbSelectContent", true);
    cbSelectLogic = makeList(GroupBox1, "cbSelectLogic", false);
    const QStringList captions{QStringLiteral("查询项"), QStringLiteral("比较符"), QStringLiteral("查询内容"),
                               QStringLiteral("逻辑连接")};
    const QList<QComboBox *> combos{cbSelectItem, cbSelectCompare, cbSelectContent, cbSelectLogic};
    for (int i = 0; i < combos.size(); ++i) {
        auto *label = new QLabel(captions.at(i), GroupBox1);
        label->setBuddy(combos.at(i));
        lists->addWidget(label, 0, i);
        lists->addWidget(combos.at(i), 1, i);
    }
    content->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("查询条件描述"), pnBaseHint);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *describe = new QHBoxLayout(GroupBox2);
    edRemark = new QLineEdit(GroupBox2);
    edRemark->setObjectName(QStringLiteral("edRemark"));
    describe->addWidget(edRemark, 1);
    describe->addWidget(new QLabel(QStringLiteral("记录数"), GroupBox2));
    auto *countPanel = new QFrame(GroupBox2);
    countPanel->setFrameShape(QFrame::Panel);
    countPanel->setFrameShadow(QFrame::Sunken);
    countPanel->setMinimumWidth(90);
    auto *countLayout = new QHBoxLayout(countPanel);
    countLayout->setContentsMargins(2, 2, 2, 2);
    lbCount = new QLabel(countPanel);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    lbCount->setAlignment(Qt::AlignCenter);
    lbCount->setStyleSheet(QStringLiteral("color: blue;"));
    countLayout->addWidget(lbCount);
    describe->addWidget(countPanel);
    content->addWidget(GroupBox2);

    m_model = new query::LazyQueryModel(this);
    // Grid cells get their text from cellText(), which the export also uses for yes/no columns, so
    // both show the same words.
    m_model->setFormatter([this](int column, const QVariant &value) { return cellText(column, value); });
    dgDisplayData = new QTableView(pnBaseHint);
    dgDisplayData->setObjectName(QStringLiteral("dgDisplayData"));
    dgDisplayData->setModel(m_model);
    dgDisplayData->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgDisplayData->setSelectionMode(QAbstractItemView::SingleSelection);
    dgDisplayData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgDisplayData->setTabKeyNavigation(true);
    dgDisplayData->setShowGrid(true);
    dgDisplayData->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dgDisplayData->horizontalHeader()->setStretchLastSection(true);
    dgDisplayData->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { color: navy; }"));
    dgDisplayData->verticalHeader()->setDefaultSectionSize(20);
    // Widths from the headings and the schema with the columns, from the first rows with a result.
    query::fitColumnsOnReset(dgDisplayData, [this](int column) {
        return column < m_model->columns().size() ? query::schemaWidthOf(m_model->columns().at(column).name) : 0;
    });
    content->addWidget(dgDisplayData, 1);

    buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    bitExcel = makeButton(pnBaseHint, "bitExcel", QStringLiteral("输出到Excel"));
    bitPrint = makeButton(pnBaseHint, "bitPrint", QStringLiteral("&P打印"));
    bitSelect = makeButton(pnBaseHint, "bitSelect", QStringLiteral("[F8]查询"));
    bitClose = makeButton(pnBaseHint, "bitClose", QStringLiteral("&E退出"));
    for (QPushButton *b : {bitExcel, bitPrint, bitSelect, bitClose})
        buttonRow->addWidget(b);
    content->addLayout(buttonRow);

    // Filling an empty combo box makes its first item current. The handlers are connected only
    // afterwards, and pushLists() in FormCreate() puts the filter's own texts in place.
    cbSelectCompare->addItems(query::QueryFilter::compareItems());
    cbSelectLogic->addItems(query::QueryFilter::logicItems());

    connect(cbSelectItem, &QComboBox::currentTextChanged, this, [this] { cbSelectItemChange(); });
    connect(cbSelectCompare, &QComboBox::currentTextChanged, this, [this] { cbSelectCompareChange(); });
    connect(cbSelectContent, &QComboBox::currentTextChanged, this, [this] { cbSelectContentChange(); });
    // activated reports only a choice made by the user, also when the same item is picked again,
    // as after a refused step. Index changes made by the program do not gather a condition.
    connect(cbSelectLogic, &QComboBox::activated, this, &TfrmBaseQuery::cbSelectLogicChange);
    connect(bitSelect, &QPushButton::clicked, this, [this] { bitSelectClick(); });
    connect(bitPrint, &QPushButton::clicked, this, &TfrmBaseQuery::bitPrintClick);
    connect(bitExcel, &QPushButton::clicked, this, &TfrmBaseQuery::bitExcelClick);
    connect(bitClose, &QPushButton::clicked, this, &TfrmBaseQuery::bitCloseClick);

    // One count at a time; a count still running when the window closes is waited for by the
    // pool, so that no connection outlives the window.
    m_countPool = new QThreadPool(this);
    m_countPool->setMaxThreadCount(1);
    m_countPoll = new QTimer(this);
    // Polling every 10 ms keeps the label update on the window's thread; the timer runs only while
    // a count is awaited.
    m_countPoll->setInterval(10);
    connect(m_countPoll, &QTimer::timeout, this, &TfrmBaseQuery::showCount);
}

// Drops a count that has not started and blocks until a running one has finished and removed its
// connection.
TfrmBaseQuery::~TfrmBaseQuery()
{
    m_countPool->clear();
    m_countPool->waitForDone();
}

void TfrmBaseQuery::FormCreate()
{
    TfrmBase::FormCreate();
    pushLists();
    lbCount->clear();
}

// The last member, gridTitle, stays empty, so title() falls back to the caption for the grid
// heading.
query::Column TfrmBaseQuery::col(const char *name, const char *caption, query::FieldKind kind)
{
    return {QString::fromUtf8(name), QString::fromUtf8(caption), kind, {}};
}

// Filter, model and list get the same columns in the same order. Signals are blocked while the
// list is refilled, and it ends with no item and no text, so no column is preselected.
void TfrmBaseQuery::setSelectFields(const QList<query::Column> &columns)
{
    m_filter.setColumns(columns);
    m_model->setColumns(columns);
    const QSignalBlocker block(cbSelectItem);
    cbSelectItem->clear();
    for (const query::Column &c : columns)
        cbSelectItem->addItem(c.caption);
    cbSelectItem->setCurrentIndex(-1);
    cbSelectItem->clearEditText();
}

// The text ends with its Where and a blank, since the conditions are appended to it. The filter's
// engine flag starts as false and is taken from the connection here.
void TfrmBaseQuery::setBaseSql(const QString &sql)
{
    m_filter.setPostgres(m_db.isPostgres());
    m_filter.setBaseSql(sql);
}

void TfrmBaseQuery::setOrderSql(const QString &sql)
{
    m_filter.setOrderSql(sql);
}

// The column is an index into the model's columns and must be in range, as at() does not accept
// any other.
QString TfrmBaseQuery::cellText(int column, const QVariant &value) const
{
    return query::LazyQueryModel::defaultText(m_model->columns().at(column).kind, value);
}

// Has to run before each filter step. The description box has no change handler connected here, so
// a description edited by hand reaches the filter only through this call.
void TfrmBaseQuery::pullLists()
{
    m_filter.itemText = cbSelectItem->currentText();
    m_filter.compareText = cbSelectCompare->currentText();
    m_filter.contentText = cbSelectContent->currentText();
    m_filter.logicText = cbSelectLogic->currentText();
    m_filter.remark = edRemark->text();
}

// Shows the filter's state, including whether the connective list may be used. The three change
// handlers stay silent because showText() blocks the signals.
void TfrmBaseQuery::pushLists()
{
    showText(cbSelectItem, m_filter.itemText);
    showText(cbSelectCompare, m_filter.compareText);
    showText(cbSelectContent, m_filter.contentText);
    showText(cbSelectLogic, m_filter.logicText);
    cbSelectLogic->setEnabled(m_filter.logicEnabled());
    edRemark->setText(m_filter.remark);
}

// Serves all three condition lists. It updates only the connective list's enabled state and pushes
// no texts back, which would rewrite the box the user is typing in.
void TfrmBaseQuery::cbSelectItemChange()
{
    pullLists();
    m_filter.updateLogicEnabled();
    cbSelectLogic->setEnabled(m_filter.logicEnabled());
}

void TfrmBaseQuery::cbSelectCompareChange()
{
    cbSelectItemChange();
}

void TfrmBaseQuery::cbSelectContentChange()
{
    cbSelectItemChange();
}

void TfrmBaseQuery::showOutcome(Outcome outcome)
{
    // An irregular condition is shown as an error, while a mismatch or a missing condition is only
    // a notice.
    switch (outcome) {
    case Outcome::Done:
        return;
    case Outcome::Irregular:
        ui::message({this, QStringLiteral("错误"), query::messageText(outcome), ui::Icon::Critical, ui::Buttons::Ok});
        return;
    case Outcome::Mismatch:
    case Outcome::NoCondition:
        ui::info(this, query::messageText(outcome));
        return;
    }
}

void TfrmBaseQuery::cbSelectLogicChange(int index)
{
    pullLists();
    const Outcome outcome = m_filter.chooseLogic(index);
    // The lists show the step's result before any message: a refused step leaves them as typed.
    pushLists();
    showOutcome(outcome);
    // After a successful step the three lists are empty, so the focus returns to the first one for
    // the next condition.
    if (outcome == Outcome::Done)
        cbSelectItem->setFocus(Qt::OtherFocusReason);
}

// The previous count is dropped before the model opens, so its number cannot stand beside the new
// rows. If opening fails, the model is closed and the exception passed on, because
// QueryFilter::run() needs it to report the refusal. No count starts in that case.
void TfrmBaseQuery::openDisplay(const query::Statement &statement)
{
    m_count.reset();
    m_countPoll->stop();
    lbCount->clear();
    try {
        m_model->open(m_db, statement);
    } catch (...) {
        m_model->close();
        throw;
    }
    startCount(statement);
}

void TfrmBaseQuery::startCount(const query::Statement &statement)
{
    // Counting needs no order: the window's own order tail is left out (the user's values
    // are all bound, so the only "Order by" in the text is the window's).
    QString counted = statement.sql;
    // For example, "select * from v where x = ? order by x" is cut at "order" and wrapped as
    // "SELECT COUNT(*) FROM (select * from v where x = ? ) q". A text without an order part gives
    // -1 and stays whole. The order tail must hold no '?', since all the values are still bound.
    const qsizetype order = counted.lastIndexOf(QLatin1String("order by"), -1, Qt::CaseInsensitive);
    if (order > 0)
        counted.truncate(order);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM (") + counted + QStringLiteral(") q");

    // Every run gets a fresh job. A count still running for an earlier run holds its own job and
    // finishes into that, so its late result cannot appear under the new statement.
    auto job = std::make_shared<PendingCount>();
    m_count = job;
    // A count of an earlier run that has not started yet is no longer wanted.
    m_countPool->clear();
    const QString source = m_db.handle().connectionName();
    const QVariantList values = statement.values;
    // The task captures copies and no pointer to the window; its share of the job keeps that alive
    // until the notification is over.
    m_countPool->start([job, source, sql, values] { countRows(*job, source, sql, values); });
    m_countPoll->start();
    // With printing redirected, the count is waited for, so a scripted user does not depend on the
    // poll's timing. The zero timer puts the wait after the current handler, and is cancelled if
    // the window is destroyed first.
    if (!printing::redirectDir().isEmpty())
        QTimer::singleShot(0, this, [this] { settleCount(); });
}

// Called by the timer and by settleCount(); shown lets only the first call after completion act.
// While the count is unfinished it returns with the timer still running.
void TfrmBaseQuery::showCount()
{
    const std::shared_ptr<PendingCount> job = m_count;
    if (!job) {
        m_countPoll->stop();
        return;
    }
    {
        const std::lock_guard lock(job->mutex);
        if (!job->done || job->shown)
            return;
        job->shown = true;
    }
    m_countPoll->stop();
    // Reading without the lock is sound here, because the worker writes nothing after setting
    // done. A failed count leaves the label empty and only goes to the log.
    if (job->rows >= 0)
        lbCount->setText(QString::number(job->rows));
    else
        qWarning("query window %s: the count failed: %s", qPrintable(objectName()), qPrintable(job->error));
}

void TfrmBaseQuery::settleCount()
{
    const std::shared_ptr<PendingCount> job = m_count;
    if (!job)
        return;
    {
        // Blocks the window's thread. The predicate covers a count that finished before the wait
        // began as well as spurious wake-ups. The wait ends only if the job really runs, so
        // m_count must not keep a job that clear() dropped; startCount() replaces it whenever it
        // clears the pool.
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&job] { return job->done; });
    }
    showCount();
}

// The lists are pushed back after a failed run too, so they show the filter's state behind any
// message.
void TfrmBaseQuery::bitSelectClick()
{
    pullLists();
    const Outcome outcome = m_filter.run([this](const query::Statement &s) { openDisplay(s); });
    pushLists();
    showOutcome(outcome);
}

bool TfrmBaseQuery::FormKeyDown(QKeyEvent *event)
{
    // The base class sees every key first, but F8 runs the query whatever it answered and always
    // counts as consumed.
    const bool consumed = TfrmBase::FormKeyDown(event);
    if (event->key() == Qt::Key_F8) {
        bitSelectClick();
        return true;
    }
    return consumed;
}

void TfrmBaseQuery::bitPrintClick()
{
    try {
        // The report takes the last statement with its bound values, so conditions typed since
        // then do not affect the printout.
        const query::Statement last = lastStatement();
        if (last.isEmpty())
            throw DbError(QStringLiteral("报表查询语句为空，请先查询。"));
        // The report is owned by this block and is destroyed once preview() returns. An unknown
        // class name gives null, which is turned into an exception so that the catch below reports
        // it like other failures.
        std::unique_ptr<TfrmBaseReport> report = reports::createReport(m_reportClass, &m_db, this);
        if (!report)
            throw std::runtime_error(("no report named " + m_reportClass).toStdString());
        report->setStatement({last.sql, last.values, {}});
        report->preview();
    } catch (const std::exception &e) {
        app::reportError(e);
    }
}

void TfrmBaseQuery::bitCloseClick()
{
    close();
}

void TfrmBaseQuery::setExportPathHook(ExportPathHook hook)
{
    g_exportPathHook = std::move(hook);
}

void TfrmBaseQuery::setOpenFileHook(OpenFileHook hook)
{
    g_openFileHook = std::move(hook);
}

// Characters that Windows forbids in file names become underscores; a slash would also be read as
// a folder by filePath(). The caption "A/B:C" gives "A_B_C", then a dash, the day as eight digits
// and ".xlsx".
QString TfrmBaseQuery::defaultExportName() const
{
    QString caption = windowTitle();
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : caption) {
        if (forbidden.contains(c))
            c = u'_';
    }
    return caption + u'-' + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xlsx");
}

// The hook decides first, then the headless folder, and only then is the user asked. An empty
// result means cancelled, and the caller stops without a message.
QString TfrmBaseQuery::exportPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(defaultExportName());
    if (g_exportPathHook)
        return g_exportPathHook(this, suggested);
    const QString headlessDir = headlessExportDir();
    // The name holds only caption and day, so a second export of the same window on one day
    // replaces the first.
    if (!headlessDir.isEmpty())
        return QDir(headlessDir).filePath(defaultExportName());
    // Types from names only: the dialog never opens the database's files (core/FileDialogs.h).
    QString path = fileDialogs::getSaveFileName(this, QStringLiteral("输出到Excel"), suggested,
                                                QStringLiteral("Excel 工作簿 (*.xlsx)"));
    // "list" becomes "list.xlsx", while "list.XLSX" is kept as typed.
    if (!path.isEmpty() && !path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    return path;
}

void TfrmBaseQuery::bitExcelClick()
{
    if (!m_model->isOpen()) {
        app::reportError(DbError(QStringLiteral("查询结果未打开，无法输出。")));
        return;
    }
    // The question appears only for an empty result; any answer but Ok ends the export.
    if (m_model->rowCount() == 0
        && ui::message({this, QStringLiteral("提示"), QStringLiteral("不存在符合条件信息,是否打印至Excel?"),
                        ui::Icon::Question, ui::Buttons::OkCancel})
               != ui::Answer::Ok)
        return;

    const QString path = exportPath();
    if (path.isEmpty())
        return;

    query::sheet::Content content;
    // The sheet carries the title its printed report carries; a window without one, its caption.
    try {
        // The report is created just to read its title. A failure here does not stop the export:
        // the title is cleared and the window's caption takes its place.
        if (const std::unique_ptr<TfrmBaseReport> report = reports::createReport(m_reportClass, &m_db, this))
            content.title = report->label(QStringLiteral("lbTitle"));
    } catch (const std::exception &) {
        content.title.clear();
    }
    if (content.title.trimmed().isEmpty())
        content.title = windowTitle();
    content.sheetName = content.title;
    content.secondRow = query::sheet::secondRowText(QDate::currentDate(), edRemark->text());
    // Only the columns the grid shows: a column hidden from this operator (the cost price in
    // the till's product search) is not written either. Yes/no columns are written as the grid
    // shows them (the sale mode as 代销/包销).
    const QList<query::Column> &columns = m_model->columns();
    // Maps positions in the sheet to model columns: with columns 0, 1 and 2 and column 1 hidden it
    // holds 0 and 2, so sheet position 1 is model column 2.
    QList<int> shownColumns;
    for (int i = 0; i < columns.size(); ++i) {
        if (dgDisplayData->isColumnHidden(i))
            continue;
        shownColumns << i;
        content.headers << columns.at(i).title();
        content.kinds << (columns.at(i).kind == query::FieldKind::Bool ? query::FieldKind::Text : columns.at(i).kind);
    }
    // The rows are read again, straight from the database, so that a result of any size is
    // written without being held in memory.
    const query::Statement shown = m_model->statement();
    // The query starts at the first request for a row, inside write(), so a database error there
    // is caught and comes back as the error text.
    std::optional<QSqlQuery> rows;
    QList<int> fields;
    // The lambda refers to locals of this method, so it must not be called after the method
    // returns.
    content.nextRow = [&](QVariantList &row) {
        if (!rows) {
            rows = m_db.exec(shown.sql, shown.values);
            // Fields are found by name, as their order in the result need not match the columns. A
            // column absent from the result gives -1 and is read as a null value.
            const QSqlRecord record = rows->record();
            for (const int i : shownColumns)
                fields << record.indexOf(columns.at(i).name);
        }
        if (!rows->next())
            return false;
        // Values are appended, in the order of shownColumns; this relies on the sheet writer
        // emptying the row before each call.
        for (int k = 0; k < fields.size(); ++k) {
            const int i = shownColumns.at(k);
            const QVariant v = fields.at(k) < 0 ? QVariant() : rows->value(fields.at(k));
            row << (columns.at(i).kind == query::FieldKind::Bool ? QVariant(cellText(i, v)) : v);
        }
        return true;
    };
    const QString error = query::sheet::write(path, content);
    // Ends the query before a message box can wait for the user, so no result stays open on the
    // connection meanwhile.
    rows.reset();
    if (!error.isEmpty()) {
        ui::message({this, QStringLiteral("注意"), QStringLiteral("输出到Excel失败：") + error, ui::Icon::Warning,
                     ui::Buttons::Ok});
        return;
    }

    // A headless export opens nothing and stays silent, as opened remains true. Otherwise, if the
    // hook or the desktop cannot open the file, the user is told where it was saved.
    bool opened = true;
    if (g_openFileHook)
        opened = g_openFileHook(path);
    else if (headlessExportDir().isEmpty())
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        ui::info(this, QStringLiteral("文件已保存到：") + QDir::toNativeSeparators(path));
}
