#include "masterdata/uProductInput.h"

#include "core/EditHelpers.h"
#include "core/LineGrid.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "data/ScaleCode.h"
#include "data/dm/uDM.h"
#include "masterdata/DataControls.h"
#include "masterdata/ProductLabels.h"
#include "masterdata/ProductNoGenerator.h"
#include "masterdata/uInputScaleFormat.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>

TfrmProductInput::TfrmProductInput(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmProductInput"));
    KeyFieldName = QStringLiteral("SPNO");
    AllowEdit = true;
    using C = InputField::Control;
    using K = EditorModel::Kind;
    setupTable(QStringLiteral("商品目录维护"), QStringLiteral("商品目录表"), QStringLiteral("SPB"), QString(),
               QStringLiteral("SPLB, SPNO"),
               {
                   // The catalogue holds codes of 18 bytes, every document line only 15: a longer code could
                   // be entered but never sold, so entry stops at what the lines hold.
                   {QStringLiteral("SPNO"), QStringLiteral("商品编码"), QString(), K::Text, 15, C::Edit, {}, {}, 2,
                    QStringLiteral("edProductSerialNo")},
                   {QStringLiteral("SPNAME"), QStringLiteral("名称"), QStringLiteral("商品名称"), K::Text, 40, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("SPLB"), QString(), QStringLiteral("商品类别"), K::Text, 0, C::Lookup, {}, {}, 2, QStringLiteral("lcbKind")},
                   {QStringLiteral("SPDW"), QStringLiteral("单位"), QStringLiteral("商品单位"), K::Text, 0, C::Lookup, {}, {}, 2,
                    QStringLiteral("lcbUnit")},
                   {QStringLiteral("BZJG"), QStringLiteral("销售价"), QStringLiteral("销售价格"), K::Money, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("ZDJG"), QString(), QStringLiteral("最低价格"), K::Money, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("PFJG"), QString(), QStringLiteral("批发价"), K::Money, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("KCMAX"), QStringLiteral("库存上限"), QString(), K::Integer, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("KCMIN"), QStringLiteral("库存下限"), QString(), K::Integer, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("BZ"), QString(), QStringLiteral("备注"), K::Text, 60, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("QSGYS"), QString(), QStringLiteral("缺省供应商"), K::Text, 0, C::Lookup, {}, {}, 2,
                    QStringLiteral("cbSupply")},
                   {QStringLiteral("BMNO"), QString(), QStringLiteral("所属部门"), K::Text, 0, C::Lookup, {}, {}, 2, QStringLiteral("lcbDept")},
                   {QStringLiteral("XSFS"), QString(), QStringLiteral("代销"), K::Flag, 0, C::Check, {}, {}, 2, QStringLiteral("cbXSFS")},
                   {QStringLiteral("CBJG"), QString(), QString(), K::Money, 0, C::None, {}, {}, 2, QString()},
                   // The number a label scale prints for the product (PLU); its price is per kilogram.
                   {QStringLiteral("CZBM"), QString(), QStringLiteral("称重秤号"), K::Text, 6, C::Edit, {}, {}, 2,
                    QStringLiteral("edCZBM")},
               });
    edProductSerialNo = qobject_cast<QLineEdit *>(fieldControl(QStringLiteral("SPNO")));
    // The consignment box and the scale number share a row, so the window still fits 800×600.
    {
        QWidget *consignment = fieldControl(QStringLiteral("XSFS"));
        QWidget *scaleNo = fieldControl(QStringLiteral("CZBM"));
        const QFormLayout::TakeRowResult a = m_form->takeRow(consignment);
        const QFormLayout::TakeRowResult b = m_form->takeRow(scaleNo);
        auto *row = new QHBoxLayout;
        row->addWidget(consignment);
        row->addStretch(1);
        if (b.labelItem && b.labelItem->widget())
            row->addWidget(b.labelItem->widget());
        row->addWidget(scaleNo, 1);
        for (QLayoutItem *item : {a.labelItem, a.fieldItem, b.labelItem, b.fieldItem})
            delete item;
        m_form->addRow(row);
    }
    lcbKind = qobject_cast<DataLookupBox *>(fieldControl(QStringLiteral("SPLB")));
    lcbUnit = qobject_cast<DataLookupBox *>(fieldControl(QStringLiteral("SPDW")));
    cbSupply = qobject_cast<DataLookupBox *>(fieldControl(QStringLiteral("QSGYS")));
    lcbDept = qobject_cast<DataLookupBox *>(fieldControl(QStringLiteral("BMNO")));

    cbAutoSPNO = new QCheckBox(QStringLiteral("自动生成商品编码"), pnBaseHint);
    cbAutoSPNO->setObjectName(QStringLiteral("cbAutoSPNO"));
    cbAutoSPNO->setToolTip(QStringLiteral("自动生成编号长度为8位，其中后3位由系统自动生成"));
    m_form->insertRow(1, cbAutoSPNO);

    auto *find = new QHBoxLayout;
    edFindProductNo = new QLineEdit(pnBaseHint);
    edFindProductNo->setObjectName(QStringLiteral("edFindProductNo"));
    edits::limitWidth(edFindProductNo, 18);
    bitFind = new QPushButton(QStringLiteral("查找"), pnBaseHint);
    bitFind->setObjectName(QStringLiteral("bitFind"));
    find->addWidget(edFindProductNo, 1);
    find->addWidget(bitFind);
    bitScaleFormat = new QPushButton(QStringLiteral("称重条码格式"), pnBaseHint);
    bitScaleFormat->setObjectName(QStringLiteral("bitScaleFormat"));
    find->addWidget(bitScaleFormat);
    m_right->insertLayout(0, find);
    auto *last = new QHBoxLayout;
    last->addWidget(new QLabel(QStringLiteral("最后发生业务日期"), pnBaseHint));
    pnLastDate = new QLabel(pnBaseHint);
    pnLastDate->setObjectName(QStringLiteral("pnLastDate"));
    pnLastDate->setFrameShape(QFrame::Panel);
    pnLastDate->setFrameShadow(QFrame::Sunken);
    last->addWidget(pnLastDate, 1);
    m_right->insertLayout(1, last);
    auto *labelRow = new QHBoxLayout;
    labelRow->addWidget(new QLabel(QStringLiteral("标签张数"), pnBaseHint));
    seLabelCount = new QSpinBox(pnBaseHint);
    seLabelCount->setObjectName(QStringLiteral("seLabelCount"));
    seLabelCount->setRange(1, 240);
    labelRow->addWidget(seLabelCount);
    // Weighed goods: a label as the scale prints it, for a weight typed here.
    labelRow->addWidget(new QLabel(QStringLiteral("称重(公斤)"), pnBaseHint));
    edLabelWeight = new QLineEdit(pnBaseHint);
    edLabelWeight->setObjectName(QStringLiteral("edLabelWeight"));
    edLabelWeight->setMaxLength(8);
    edLabelWeight->setMaximumWidth(70);
    labelRow->addWidget(edLabelWeight);
    bitPrintLabel = new QPushButton(QStringLiteral("打印标签"), pnBaseHint);
    bitPrintLabel->setObjectName(QStringLiteral("bitPrintLabel"));
    labelRow->addWidget(bitPrintLabel, 1);
    m_right->insertLayout(2, labelRow);

    connect(bitFind, &QPushButton::clicked, this, [this] { bitFindClick(); });
    connect(bitPrintLabel, &QPushButton::clicked, this, [this] { bitPrintLabelClick(); });
    connect(bitScaleFormat, &QPushButton::clicked, this, [this] { ui::openModal(new TfrmInputScaleFormat(this)); });
    connect(cbAutoSPNO, &QCheckBox::clicked, this, [this] { cbAutoSPNOClick(); });
    onExit(edFindProductNo, [this] { edFindProductNoExit(); });

    FormCreate();
    openLookups();
}

void TfrmProductInput::openLookups()
{
    const struct
    {
        DataLookupBox *box;
        const char *sql;
    } lookups[] = {
        {lcbUnit, "SELECT DWMC, DWMC FROM SPDWB ORDER BY DWBH"},
        {lcbKind, "SELECT FLNO, FLNAME FROM SPFLB ORDER BY FLNO"},
        {lcbDept, "select BMNO, BMNAME from dept order by BMNO"},
        {cbSupply, "SELECT CSNO, CSNAME FROM CSB order by CSNO"},
    };
    bool failed = false;
    for (const auto &l : lookups) {
        try {
            QSqlQuery q = appDb().exec(QString::fromLatin1(l.sql));
            while (q.next())
                l.box->addItem(q.value(1).toString(), q.value(0).toString());
        } catch (const DbError &) {
            failed = true;
        }
        l.box->setCurrentIndex(-1);
    }
    if (failed)
        ui::info(this, QStringLiteral("商品基本表忙，请稍后再试！"));
}

void TfrmProductInput::BitAddClick()
{
    if (state() != State::Browse)
        return;
    TfrmBaseInput::BitAddClick();
    setFieldValue(QStringLiteral("XSFS"), false);
    edProductSerialNo->setFocus(Qt::OtherFocusReason);
}

void TfrmProductInput::bitFindClick()
{
    const QString text = edFindProductNo->text();
    if (TfrmDM *dm = TfrmDM::instance())
        pnLastDate->setText(dm->GetProductLastDate(text));
    const int row = model()->findRow(model()->columnOf(QStringLiteral("SPNO")), text);
    if (row >= 0) {
        if (state() == State::Browse)
            moveTo(row);
        return;
    }
    ui::info(this, QStringLiteral("没有该商品信息，请重新录入！"));
    edFindProductNo->selectAll();
}

void TfrmProductInput::bitPrintLabelClick()
{
    const QString code = fieldValue(QStringLiteral("SPNO")).toString().trimmed();
    if (currentRow() < 0 || code.isEmpty()) {
        ui::info(this, QStringLiteral("请先选择要打印标签的商品！"));
        return;
    }
    labels::LabelProduct product{code, fieldValue(QStringLiteral("SPNAME")).toString(),
                                 Money::fromDb(fieldValue(QStringLiteral("BZJG")))};
    if (!edLabelWeight->text().trimmed().isEmpty()) {
        const std::optional<labels::LabelProduct> weighed = scaleLabel(product);
        if (!weighed)
            return;
        product = *weighed;
    }
    try {
        // Previewed first: the preview's printer choice takes an A4 sheet or a label printer.
        printing::run(this, printing::Mode::Preview, labels::labelSheetJob(labels::repeatCopies({product}, seLabelCount->value())));
    } catch (const std::exception &e) {
        ui::info(this, QStringLiteral("标签未能打印！\n%1").arg(QString::fromUtf8(e.what())));
    }
}

std::optional<labels::LabelProduct> TfrmProductInput::scaleLabel(const labels::LabelProduct &product)
{
    const QString plu = fieldValue(QStringLiteral("CZBM")).toString().trimmed();
    if (plu.isEmpty()) {
        ui::info(this, QStringLiteral("该商品没有称重秤号，不能打印称重标签！"));
        return std::nullopt;
    }
    // The weight in kilograms to the gram.
    const std::optional<Money> kg = Money::parse(edLabelWeight->text());
    if (!kg || kg->isNegative() || kg->isZero() || kg->raw() % 10 != 0) {
        ui::info(this, QStringLiteral("称重标签重量必须是大于0的公斤数，最多3位小数，请重新输入！"));
        edLabelWeight->selectAll();
        return std::nullopt;
    }
    const QList<scale::Format> formats = scale::loadFormats(appDb());
    const std::optional<scale::PrintedLabel> label =
        formats.isEmpty() ? std::nullopt : scale::labelFor(formats.first(), plu, kg->raw() / 10, product.price);
    if (!label) {
        ui::info(this, QStringLiteral("秤号或重量超出称重条码格式的位数，不能打印称重标签！"));
        return std::nullopt;
    }
    return labels::LabelProduct{label->code,
                                QStringLiteral("%1 %2公斤 单价%3").arg(product.name, shortMoneyText(*kg), product.price.toString()),
                                label->amount};
}

bool TfrmProductInput::beforePost()
{
    // The till compares scale numbers as digits; anything else could never be scanned.
    const QString plu = fieldValue(QStringLiteral("CZBM")).toString().trimmed();
    for (QChar c : plu) {
        if (c < u'0' || c > u'9') {
            ui::info(this, QStringLiteral("称重秤号只能是数字，请重新输入！"));
            return false;
        }
    }
    return true;
}

void TfrmProductInput::edFindProductNoExit()
{
    bitFindClick();
}

void TfrmProductInput::cbAutoSPNOClick()
{
    generateProductNo();
}

bool TfrmProductInput::FormKeyDown(QKeyEvent *event)
{
    // edProductSerialNoKeyDown: Enter makes a number while the generator is ticked.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == edProductSerialNo
        && cbAutoSPNO->isChecked() && (state() == State::Insert || state() == State::Edit))
        generateProductNo();
    return TfrmBaseInput::FormKeyDown(event);
}

void TfrmProductInput::generateProductNo()
{
    const QString typed = edProductSerialNo->text();
    if (!productno::prefixHasLength(typed)) {
        ui::info(this, productno::lengthMessage());
        return;
    }
    if (state() != State::Insert && state() != State::Edit)
        return;
    const productno::Proposal p = productno::next(appDb(), typed);
    if (p.outcome == productno::Outcome::Exhausted) {
        ui::info(this, productno::exhaustedMessage(typed));
        return;
    }
    edProductSerialNo->setText(p.number);
}
