#include "menu/uImportData.h"

#include "core/FileDialogs.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The preview shows every problem row and, after them, the first rows that are fine.
constexpr int PreviewRows = 2000;

QComboBox *lookupList(QWidget *parent, const QString &name, const QString &sql)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    try {
        QSqlQuery q = appDb().exec(sql);
        while (q.next())
            box->addItem(q.value(0).toString() + QStringLiteral("  ") + q.value(1).toString(), q.value(0).toString());
    } catch (const DbError &) {
        // An empty list: the check then names what is missing.
    }
    box->setCurrentIndex(-1);
    return box;
}

} // namespace

TfrmImportData::TfrmImportData(QWidget *owner, std::unique_ptr<importing::Importer> importer, const QString &name)
    : TfrmBase(owner), m_importer(std::move(importer))
{
    setObjectName(name);
    setWindowTitle(m_importer->title());
    resize(780, 580);

    auto *layout = new QVBoxLayout(pnBaseHint);
    auto *top = new QGridLayout;
    layout->addLayout(top);
    edFileName = new QLineEdit(pnBaseHint);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    bitBrowse = new QPushButton(QStringLiteral("浏览…"), pnBaseHint);
    bitBrowse->setObjectName(QStringLiteral("bitBrowse"));
    top->addWidget(new QLabel(QStringLiteral("文件"), pnBaseHint), 0, 0);
    top->addWidget(edFileName, 0, 1, 1, 3);
    top->addWidget(bitBrowse, 0, 4);

    cbEncoding = new QComboBox(pnBaseHint);
    cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    cbEncoding->addItem(QStringLiteral("自动识别"), QStringLiteral("auto"));
    cbEncoding->addItem(QStringLiteral("UTF-8"), QStringLiteral("utf8"));
    cbEncoding->addItem(QStringLiteral("GBK"), QStringLiteral("gbk"));
    cbSheet = new QComboBox(pnBaseHint);
    cbSheet->setObjectName(QStringLiteral("cbSheet"));
    top->addWidget(new QLabel(QStringLiteral("编码"), pnBaseHint), 1, 0);
    top->addWidget(cbEncoding, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("工作表"), pnBaseHint), 1, 2);
    top->addWidget(cbSheet, 1, 3);

    int row = 2;
    if (m_importer->needsSupplier()) {
        lcbSupply = lookupList(pnBaseHint, QStringLiteral("lcbSupply"), QStringLiteral("SELECT CSNO, CSNAME FROM CSB ORDER BY CSNO"));
        top->addWidget(new QLabel(QStringLiteral("供货厂商"), pnBaseHint), row, 0);
        top->addWidget(lcbSupply, row, 1);
    }
    if (m_importer->usesStore()) {
        lcbStore = lookupList(pnBaseHint, QStringLiteral("lcbStore"), QStringLiteral("SELECT CKNO, CKNAME FROM STORE ORDER BY CKNO"));
        top->addWidget(new QLabel(QStringLiteral("仓库"), pnBaseHint), row, 2);
        top->addWidget(lcbStore, row, 3);
    }

    auto *options = new QHBoxLayout;
    layout->addLayout(options);
    rgMode = new QGroupBox(QStringLiteral("导入方式"), pnBaseHint);
    rgMode->setObjectName(QStringLiteral("rgMode"));
    auto *modeLayout = new QHBoxLayout(rgMode);
    m_mode = new QButtonGroup(rgMode);
    const QString modes[] = {QStringLiteral("只新增，已有的记录不动"), QStringLiteral("新增并更新已有的记录")};
    for (int i = 0; i < 2; ++i) {
        auto *b = new QRadioButton(modes[i], rgMode);
        m_mode->addButton(b, i);
        modeLayout->addWidget(b);
    }
    m_mode->button(0)->setChecked(true);
    rgMode->setVisible(m_importer->hasModes());
    options->addWidget(rgMode);
    cbCreateLookups = new QCheckBox(QStringLiteral("新建文件中未知的商品单位和分类"), pnBaseHint);
    cbCreateLookups->setObjectName(QStringLiteral("cbCreateLookups"));
    cbCreateLookups->setVisible(m_importer->canCreateLookups());
    options->addWidget(cbCreateLookups);
    options->addStretch();

    auto *grids = new QHBoxLayout;
    layout->addLayout(grids, 1);
    sgMapping = new QTableWidget(0, 2, pnBaseHint);
    sgMapping->setObjectName(QStringLiteral("sgMapping"));
    sgMapping->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("文件中的列")});
    sgMapping->verticalHeader()->hide();
    sgMapping->horizontalHeader()->setStretchLastSection(true);
    sgMapping->setMaximumWidth(280);
    sgMapping->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grids->addWidget(sgMapping);
    sgPreview = new QTableWidget(0, 0, pnBaseHint);
    sgPreview->setObjectName(QStringLiteral("sgPreview"));
    sgPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPreview->verticalHeader()->hide();
    grids->addWidget(sgPreview, 1);

    lbSummary = new QLabel(pnBaseHint);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    lbSummary->setWordWrap(true);
    layout->addWidget(lbSummary);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    pbImport = new QProgressBar(pnBaseHint);
    pbImport->setObjectName(QStringLiteral("pbImport"));
    pbImport->setValue(0);
    buttons->addWidget(pbImport, 1);
    bitCheck = new QPushButton(QStringLiteral("检查"), pnBaseHint);
    bitCheck->setObjectName(QStringLiteral("bitCheck"));
    bitImport = new QPushButton(QStringLiteral("导入"), pnBaseHint);
    bitImport->setObjectName(QStringLiteral("bitImport"));
    bitCancel = new QPushButton(QStringLiteral("取消"), pnBaseHint);
    bitCancel->setObjectName(QStringLiteral("bitCancel"));
    bitCancel->setEnabled(false);
    bitClose = new QPushButton(QStringLiteral("&E退出"), pnBaseHint);
    bitClose->setObjectName(QStringLiteral("bitClose"));
    for (QPushButton *b : {bitCheck, bitImport, bitCancel, bitClose})
        buttons->addWidget(b);

    fillMapping();
    connect(bitBrowse, &QPushButton::clicked, this, &TfrmImportData::bitBrowseClick);
    connect(bitCheck, &QPushButton::clicked, this, &TfrmImportData::bitCheckClick);
    connect(bitImport, &QPushButton::clicked, this, &TfrmImportData::bitImportClick);
    connect(bitCancel, &QPushButton::clicked, this, &TfrmImportData::bitCancelClick);
    connect(bitClose, &QPushButton::clicked, this, &QDialog::close);
    connect(edFileName, &QLineEdit::textChanged, this, &TfrmImportData::fileChanged);
    connect(cbEncoding, &QComboBox::activated, this, [this] { m_sheetRead = false; m_checkedValid = false; });
    connect(cbSheet, &QComboBox::activated, this, [this] { m_sheetRead = false; m_checkedValid = false; });
    for (QComboBox *box : {lcbSupply, lcbStore}) {
        if (box)
            connect(box, &QComboBox::activated, this, [this] { m_checkedValid = false; });
    }
    connect(m_mode, &QButtonGroup::idClicked, this, [this] { m_checkedValid = false; });
    connect(cbCreateLookups, &QCheckBox::toggled, this, [this] { m_checkedValid = false; });
    FormCreate();
}

void TfrmImportData::bitBrowseClick()
{
    const QString path = fileDialogs::getOpenFileName(this, QStringLiteral("选择要导入的文件"),
                                                      QFileInfo(edFileName->text()).path(),
                                                      QStringLiteral("表格文件 (*.xlsx *.csv *.txt *.tsv);;所有文件 (*)"));
    if (!path.isEmpty())
        edFileName->setText(path);
}

void TfrmImportData::fileChanged()
{
    m_sheetRead = false;
    m_checkedValid = false;
    cbSheet->clear();
    // A new file is read by its own encoding; the list then shows the one found.
    cbEncoding->setCurrentIndex(0);
}

bool TfrmImportData::readFile()
{
    if (m_sheetRead)
        return m_sheet.ok();
    const QString path = edFileName->text().trimmed();
    if (path.isEmpty()) {
        ui::info(this, QStringLiteral("请选择要导入的文件！"));
        return false;
    }
    const QString enc = cbEncoding->currentData().toString();
    const importing::Encoding encoding = enc == u"utf8" ? importing::Encoding::Utf8
                                         : enc == u"gbk" ? importing::Encoding::Gbk
                                                         : importing::Encoding::Auto;
    m_sheet = importing::readFile(path, encoding, cbSheet->currentText());
    m_sheetRead = true;
    if (!m_sheet.ok()) {
        ui::info(this, QStringLiteral("文件无法读取：%1").arg(m_sheet.error));
        return false;
    }
    if (cbSheet->count() == 0 && !m_sheet.sheetNames.isEmpty()) {
        cbSheet->addItems(m_sheet.sheetNames);
        cbSheet->setCurrentText(m_sheet.sheetName);
    }
    if (importing::kindOf(path) != importing::FileKind::Xlsx && enc == u"auto")
        cbEncoding->setCurrentIndex(m_sheet.encoding == importing::Encoding::Gbk ? 2 : 1);
    m_mapping = importing::mapHeadings(m_importer->fields(), m_sheet);
    fillMapping();
    return true;
}

void TfrmImportData::fillMapping()
{
    const QList<importing::Field> fields = m_importer->fields();
    sgMapping->setRowCount(int(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        const importing::Field &f = fields.at(i);
        auto *item = new QTableWidgetItem(f.required ? f.heading + QStringLiteral("*") : f.heading);
        sgMapping->setItem(i, 0, item);
        auto *box = new QComboBox(sgMapping);
        box->setObjectName(QStringLiteral("cbMap") + f.column);
        box->addItem(QStringLiteral("（不导入）"), QStringLiteral("-1"));
        for (int c = 0; c < m_mapping.headings.size(); ++c) {
            const QString h = m_mapping.headings.at(c);
            box->addItem(QStringLiteral("%1列 %2").arg(c + 1).arg(h), QString::number(c));
        }
        box->setCurrentIndex(m_mapping.columns.value(i, -1) + 1);
        connect(box, &QComboBox::activated, this, [this] { m_checkedValid = false; });
        sgMapping->setCellWidget(i, 1, box);
    }
    sgMapping->resizeColumnToContents(0);
}

importing::Mapping TfrmImportData::mapping() const
{
    importing::Mapping m = m_mapping;
    m.columns.clear();
    for (int i = 0; i < sgMapping->rowCount(); ++i) {
        const auto *box = qobject_cast<QComboBox *>(sgMapping->cellWidget(i, 1));
        m.columns << (box ? box->currentData().toString().toInt() : -1);
    }
    return m;
}

importing::Options TfrmImportData::options() const
{
    importing::Options o;
    o.mode = m_mode->checkedId() == 1 ? importing::Mode::InsertOrUpdate : importing::Mode::InsertOnly;
    o.createLookups = cbCreateLookups->isVisible() && cbCreateLookups->isChecked();
    o.supplierNo = lcbSupply ? lcbSupply->currentData().toString() : QString();
    o.storeNo = lcbStore ? lcbStore->currentData().toString() : QString();
    o.operatorNo = CurrentOperatorNo;
    return o;
}

importing::Progress TfrmImportData::progress()
{
    return [this](qint64 done, qint64 total) {
        pbImport->setMaximum(int(std::max<qint64>(total, 1)));
        pbImport->setValue(int(std::min(done, total)));
        // The one thread keeps the window alive, so that "取消" can be pressed.
        QCoreApplication::processEvents();
        return !m_cancel;
    };
}

void TfrmImportData::setBusy(bool busy)
{
    m_busy = busy;
    m_cancel = false;
    bitCancel->setEnabled(busy);
    for (QWidget *w : {static_cast<QWidget *>(bitCheck), static_cast<QWidget *>(bitImport), static_cast<QWidget *>(bitClose),
                       static_cast<QWidget *>(bitBrowse), static_cast<QWidget *>(sgMapping)})
        w->setEnabled(!busy);
}

bool TfrmImportData::runCheck()
{
    if (!readFile())
        return false;
    setBusy(true);
    try {
        m_checked = m_importer->check(m_sheet, mapping(), options(), progress());
    } catch (const DbError &e) {
        setBusy(false);
        ui::info(this, e.userText());
        return false;
    }
    setBusy(false);
    if (m_checked.cancelled) {
        lbSummary->setText(QStringLiteral("检查已取消。"));
        return false;
    }
    m_checkedValid = true;
    showResult();
    return true;
}

void TfrmImportData::showResult()
{
    const QList<importing::Field> &fields = m_checked.fields;
    QStringList headers{QStringLiteral("行号"), QStringLiteral("检查结果")};
    for (const importing::Field &f : fields)
        headers << f.heading;
    sgPreview->clear();
    sgPreview->setColumnCount(int(headers.size()));
    sgPreview->setHorizontalHeaderLabels(headers);
    QList<const importing::CheckedRow *> shown;
    for (const importing::CheckedRow &r : m_checked.rows) {
        if (!r.problems.isEmpty())
            shown << &r;
    }
    for (const importing::CheckedRow &r : m_checked.rows) {
        if (shown.size() >= PreviewRows)
            break;
        if (r.problems.isEmpty())
            shown << &r;
    }
    sgPreview->setRowCount(int(shown.size()));
    for (int i = 0; i < shown.size(); ++i) {
        const importing::CheckedRow &r = *shown.at(i);
        sgPreview->setItem(i, 0, new QTableWidgetItem(QString::number(r.line)));
        auto *result = new QTableWidgetItem(r.problems.isEmpty() ? r.note : r.problems.join(QStringLiteral("；")));
        if (!r.problems.isEmpty())
            result->setForeground(Qt::red);
        sgPreview->setItem(i, 1, result);
        for (int c = 0; c < r.texts.size(); ++c)
            sgPreview->setItem(i, c + 2, new QTableWidgetItem(r.texts.at(c)));
    }
    sgPreview->resizeColumnsToContents();

    QString summary;
    if (!m_checked.fileProblems.isEmpty())
        summary = m_checked.fileProblems.join(QStringLiteral("；"));
    else
        summary = QStringLiteral("共%1行：新增%2行，更新%3行，跳过%4行，有问题%5行")
                      .arg(m_checked.rows.size())
                      .arg(m_checked.count(importing::CheckedRow::Action::Insert))
                      .arg(m_checked.count(importing::CheckedRow::Action::Update))
                      .arg(m_checked.count(importing::CheckedRow::Action::Skip))
                      .arg(m_checked.problemRows());
    lbSummary->setText(summary);
}

void TfrmImportData::bitCheckClick()
{
    m_checkedValid = false;
    runCheck();
}

void TfrmImportData::bitImportClick()
{
    if (!m_checkedValid && !runCheck())
        return;
    if (!m_checked.fileProblems.isEmpty()) {
        ui::info(this, m_checked.fileProblems.join(u'\n'));
        return;
    }
    if (!m_checked.ok()) {
        ui::info(this, m_checked.rows.isEmpty()
                           ? QStringLiteral("文件中没有数据行，没有写入任何数据。")
                           : QStringLiteral("有%1处问题，没有写入任何数据。请改正后重新导入。")
                                 .arg(m_checked.problemRows() + m_checked.fileProblems.size()));
        return;
    }
    setBusy(true);
    importing::WriteResult written;
    try {
        written = m_importer->write(m_checked, options(), progress());
    } catch (const DbError &e) {
        written.error = e.userText();
    }
    setBusy(false);
    m_checkedValid = false;
    if (!written.ok) {
        lbSummary->setText(written.error);
        ui::info(this, written.error);
        return;
    }
    const QString done = QStringLiteral("导入完成：新增%1行，更新%2行，跳过%3行。")
                             .arg(written.inserted)
                             .arg(written.updated)
                             .arg(written.skipped);
    lbSummary->setText(done + (written.documentNo.isEmpty() ? QString() : QStringLiteral("入库单号%1。").arg(written.documentNo)));
    ui::info(this, done);
}

void TfrmImportData::bitCancelClick()
{
    m_cancel = true;
}

void TfrmImportData::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        m_cancel = true;
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}

void TfrmImportData::reject()
{
    if (m_busy) {
        m_cancel = true;
        return;
    }
    TfrmBase::reject();
}
