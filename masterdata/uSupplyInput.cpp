#include "masterdata/uSupplyInput.h"

TfrmSupplyInput::TfrmSupplyInput(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmSupplyInput"));
    KeyFieldName = QStringLiteral("CSNO");
    setupTable(QStringLiteral("厂商维护"), QStringLiteral("厂商表"), QStringLiteral("CSB"), QString(),
               QStringLiteral("CSNO"), {
        {QStringLiteral("CSNO"), QStringLiteral("编号"), QString(), EditorModel::Kind::Text, 3, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("CSNAME"), QStringLiteral("名称"), QString(), EditorModel::Kind::Text, 40, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("LXR"), QStringLiteral("联系人"), QString(), EditorModel::Kind::Text, 12, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("LXDH"), QStringLiteral("联系电话"), QString(), EditorModel::Kind::Text, 20, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("LXDZ"), QStringLiteral("联系地址"), QString(), EditorModel::Kind::Text, 40, InputField::Control::Edit, {}, {}, 2, QString()},
               });
    FormCreate();
}
