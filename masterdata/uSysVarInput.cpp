#include "masterdata/uSysVarInput.h"

TfrmSysVarInput::TfrmSysVarInput(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmSysVarInput"));
    KeyFieldName = QStringLiteral("VRNAME");
    setupTable(QStringLiteral("系统变量维护"), QStringLiteral("系统变量表"), QStringLiteral("SYSVARIABLE"), QString(),
               QString(), {
        {QStringLiteral("VRNAME"), QStringLiteral("变量名"), QString(), EditorModel::Kind::Text, 30, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("VRVALUE"), QStringLiteral("变量值"), QString(), EditorModel::Kind::Text, 100, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("VRSCRIPT"), QStringLiteral("变量描述"), QString(), EditorModel::Kind::Text, 100, InputField::Control::Edit, {}, {}, 2, QString()},
               });
    FormCreate();
}
