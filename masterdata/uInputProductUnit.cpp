#include "masterdata/uInputProductUnit.h"

TfrmInputProductUnit::TfrmInputProductUnit(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputProductUnit"));
    KeyFieldName = QStringLiteral("DWBH");
    setupTable(QStringLiteral("商品单位维护"), QStringLiteral("商品单位表"), QStringLiteral("SPDWB"), QString(),
               QStringLiteral("DWBH"), {
        {QStringLiteral("DWBH"), QStringLiteral("单位编号"), QString(), EditorModel::Kind::Text, 3, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("DWMC"), QStringLiteral("单位名称"), QString(), EditorModel::Kind::Text, 4, InputField::Control::Edit, {}, {}, 2, QString()},
               });
    FormCreate();
}
