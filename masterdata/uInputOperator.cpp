#include "masterdata/uInputOperator.h"

TfrmInputOperator::TfrmInputOperator(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputOperator"));
    KeyFieldName = QStringLiteral("BNNO");
    setupTable(QStringLiteral("操作员信息维护"), QStringLiteral("操作员表"), QStringLiteral("BMAN"), QString(),
               QString(), {
        {QStringLiteral("BNNO"), QStringLiteral("工号"), QString(), EditorModel::Kind::Text, 3, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("BNNAME"), QStringLiteral("姓名"), QString(), EditorModel::Kind::Text, 12, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("BNPOST"), QStringLiteral("职务"), QString(), EditorModel::Kind::Text, 10, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("BNPASSWORD"), QStringLiteral("密码"), QString(), EditorModel::Kind::Password, 10, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("ZKXE"), QStringLiteral("折扣上限%"), QStringLiteral("最大折扣(%)"), EditorModel::Kind::Integer, 0, InputField::Control::Edit, {}, {}, 2, QString()},
               });
    FormCreate();
}
