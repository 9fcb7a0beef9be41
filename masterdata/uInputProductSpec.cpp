#include "masterdata/uInputProductSpec.h"

TfrmInputProductSpec::TfrmInputProductSpec(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputProductSpec"));
    KeyFieldName = QStringLiteral("flno");
    setupTable(QStringLiteral("商品分类维护"), QStringLiteral("商品分类表"), QStringLiteral("SPFLB"), QString(),
               QStringLiteral("FLNo"), {
        {QStringLiteral("FLNo"), QStringLiteral("分类编号"), QString(), EditorModel::Kind::Text, 3, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("FLName"), QStringLiteral("分类名称"), QString(), EditorModel::Kind::Text, 12, InputField::Control::Edit, {}, {}, 2, QString()},
               });
    FormCreate();
}
