#include "masterdata/uInputStoreCard.h"

TfrmInputStoreCard::TfrmInputStoreCard(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputStoreCard"));
    KeyFieldName = QStringLiteral("BSCARDNO");
    AllowEdit = false;
    using C = InputField::Control;
    using K = EditorModel::Kind;
    setupTable(QStringLiteral("储值卡信息维护"), QStringLiteral("储值卡表"), QStringLiteral("BSTORECARD"), QString(),
               QStringLiteral("BSCARDNO"),
               {
                   {QStringLiteral("BSCARDNO"), QStringLiteral("卡号"), QString(), K::Text, 20, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("BSTOTALMONEY"), QStringLiteral("总额"), QStringLiteral("面值总额"), K::Money, 0, C::Edit, {}, {}, 2,
                    QString()},
                   {QStringLiteral("BSOVERMONEY"), QStringLiteral("余额"), QString(), K::Money, 0, C::None, {}, {}, 2, QString()},
               });
    FormCreate();
}

bool TfrmInputStoreCard::beforePost()
{
    const QVariant total = fieldValue(QStringLiteral("BSTOTALMONEY"));
    const int row = currentRow();
    return row >= 0 && qy->QSqlTableModel::setData(qy->index(row, qy->columnOf(QStringLiteral("BSOVERMONEY"))), total);
}
