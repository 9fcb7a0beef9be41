#include "masterdata/uOfficeClerk.h"

TfrmOfficeClerk::TfrmOfficeClerk(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmOfficeClerk"));
    KeyFieldName = QStringLiteral("ZYNO");
    setupTable(QStringLiteral("工作人员信息维护"), QStringLiteral("工作人员信息"), QStringLiteral("GZRYB"), QString(),
               QString(), {
        {QStringLiteral("ZYNO"), QStringLiteral("编号"), QString(), EditorModel::Kind::Text, 3, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("NAME"), QStringLiteral("名称"), QStringLiteral("姓名"), EditorModel::Kind::Text, 10, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("ZW"), QStringLiteral("职务"), QString(), EditorModel::Kind::Text, 0, InputField::Control::Radio, {QStringLiteral("业务员"), QStringLiteral("营业员")}, {QStringLiteral("0"), QStringLiteral("1")}, 2, QString()},
               });
    setCodeLabels(QStringLiteral("ZW"), {{QStringLiteral("0"), QStringLiteral("业务员")}, {QStringLiteral("1"), QStringLiteral("营业员")}});
    FormCreate();
}

void TfrmOfficeClerk::BitAddClick()
{
    if (state() != State::Browse)
        return;
    TfrmBaseInput::BitAddClick();
    setFieldValue(QStringLiteral("ZW"), QStringLiteral("1"));
}
