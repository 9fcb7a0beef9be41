#include "masterdata/uSysCodeInput.h"

TfrmSysCodeInput::TfrmSysCodeInput(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmSysCodeInput"));
    KeyFieldName = QStringLiteral("LSTNO");
    setupTable(QStringLiteral("标准代码维护"), QStringLiteral("标准代码表"), QStringLiteral("SYSCODELIST"), QString(),
               QStringLiteral("LSTNO, LSTITEM"), {
        {QStringLiteral("LSTNO"), QStringLiteral("功能编号"), QString(), EditorModel::Kind::Text, 10, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("LSTITEM"), QStringLiteral("项目编号"), QString(), EditorModel::Kind::Text, 10, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("LSTNAME"), QStringLiteral("项目名称"), QString(), EditorModel::Kind::Text, 60, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("LSTSCRIPT"), QStringLiteral("说明"), QString(), EditorModel::Kind::Text, 100, InputField::Control::Edit, {}, {}, 2, QString()},
               });
    FormCreate();
}
