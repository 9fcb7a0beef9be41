#include "masterdata/uInputSupplyAndProduct.h"

#include "core/Application.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "data/dm/uDM.h"
#include "masterdata/DataControls.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>

TfrmInputSupplyAndProduct::TfrmInputSupplyAndProduct(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputSupplyAndProduct"));
    KeyFieldName = QStringLiteral("SANDPNO");
    using C = InputField::Control;
    using K = EditorModel::Kind;
    setupTable(QStringLiteral("厂商商品维护"), QStringLiteral("厂商商品表"), QStringLiteral("SUPPLYANDPRODUCT"), QString(),
               QStringLiteral("BPSERIALNO"),
               {
                   {QStringLiteral("BPSERIALNO"), QStringLiteral("商品编号"), QStringLiteral("商品编码"), K::Text, 18, C::Edit,
                    {}, {}, 2, QStringLiteral("edProductNo")},
                   {QStringLiteral("BSNO"), QStringLiteral("厂家编号"), QStringLiteral("厂家编码"), K::Text, 0, C::Lookup, {}, {}, 2,
                    QStringLiteral("lcbSupply")},
                   {QStringLiteral("SPSELLTYPE"), QStringLiteral("销售类型"), QString(), K::Text, 0, C::Radio,
                    {QStringLiteral("包销"), QStringLiteral("代销")}, {QStringLiteral("0"), QStringLiteral("1")}, 2,
                    QStringLiteral("rgSellType")},
                   {QStringLiteral("SANDPNO"), QString(), QString(), K::Text, 22, C::Hidden, {}, {}, 2, QStringLiteral("edSANDPNO")},
               });
    setCodeLabels(QStringLiteral("SPSELLTYPE"), {{QStringLiteral("0"), QStringLiteral("包销")}, {QStringLiteral("1"), QStringLiteral("代销")}});
    edProductNo = qobject_cast<QLineEdit *>(fieldControl(QStringLiteral("BPSERIALNO")));
    pnName = new QLabel(pnBaseHint);
    pnName->setObjectName(QStringLiteral("pnName"));
    pnName->setFrameShape(QFrame::Panel);
    pnName->setFrameShadow(QFrame::Sunken);
    m_form->insertRow(1, QStringLiteral("商品名称"), pnName);
    onExit(edProductNo, [this] { edProductNoExit(); });
    FormCreate();

    // The supplier list; a failure leaves it empty and is reported as any uncaught error.
    auto *suppliers = qobject_cast<DataLookupBox *>(fieldControl(QStringLiteral("BSNO")));
    try {
        QSqlQuery q = appDb().exec(QStringLiteral("select BSNO, BSNAME from BSUPPLY order by BSNO"));
        while (q.next())
            suppliers->addItem(q.value(0).toString() + QStringLiteral("  ") + q.value(1).toString(), q.value(0).toString());
        suppliers->setCurrentIndex(-1);
    } catch (const DbError &e) {
        app::reportError(e);
    }
}

void TfrmInputSupplyAndProduct::edProductNoExit()
{
    TfrmDM *dm = TfrmDM::instance();
    if (dm && dm->FindProduct(edProductNo->text())) {
        pnName->setText(dm->ProductName);
        return;
    }
    pnName->clear();
    ui::info(this, QStringLiteral("没有该商品信息，请重新录入！"));
    focusAndSelect(edProductNo);
}

void TfrmInputSupplyAndProduct::BitAddClick()
{
    if (state() != State::Browse)
        return;
    TfrmBaseInput::BitAddClick();
    edProductNo->setFocus(Qt::OtherFocusReason);
}

bool TfrmInputSupplyAndProduct::beforePost()
{
    const QString key = fieldValue(QStringLiteral("BSNO")).toString() + u'-' + fieldValue(QStringLiteral("BPSERIALNO")).toString();
    return setFieldValue(QStringLiteral("SANDPNO"), key);
}
