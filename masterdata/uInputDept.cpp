#include "masterdata/uInputDept.h"

TfrmInputDept::TfrmInputDept(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputDept"));
    KeyFieldName = QStringLiteral("BMNO");
    setupTable(QStringLiteral("部门信息维护"), QStringLiteral("部门表"), QStringLiteral("DEPT"), QString(),
               QStringLiteral("BMNO"), {
        {QStringLiteral("BMNO"), QStringLiteral("部门编号"), QString(), EditorModel::Kind::Text, 3, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("BMName"), QStringLiteral("部门名称"), QString(), EditorModel::Kind::Text, 12, InputField::Control::Edit, {}, {}, 2, QString()},
               });
    FormCreate();
}
