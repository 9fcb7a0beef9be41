#include "masterdata/uClientInput.h"

TfrmClientInput::TfrmClientInput(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmClientInput"));
    KeyFieldName = QStringLiteral("KHNO");
    setupTable(QStringLiteral("客户维护"), QStringLiteral("客户表"), QStringLiteral("KHB"), QStringLiteral("KHNO <> '000'"),
               QStringLiteral("KHNO"), {
        {QStringLiteral("KHNO"), QStringLiteral("编号"), QString(), EditorModel::Kind::Text, 3, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("KHNAME"), QStringLiteral("名称"), QString(), EditorModel::Kind::Text, 40, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("LXR"), QStringLiteral("联系人"), QString(), EditorModel::Kind::Text, 12, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("LXDH"), QStringLiteral("联系电话"), QString(), EditorModel::Kind::Text, 20, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("LXDZ"), QStringLiteral("联系地址"), QString(), EditorModel::Kind::Text, 40, InputField::Control::Edit, {}, {}, 2, QString()},
               });
    FormCreate();
}
