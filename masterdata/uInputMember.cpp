#include "masterdata/uInputMember.h"

#include "core/Application.h"
#include "core/uBaseDataModule.h"
#include "masterdata/DataControls.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QSqlQuery>

TfrmInputMember::TfrmInputMember(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputMember"));
    KeyFieldName = QStringLiteral("BMCARDNO");
    using C = InputField::Control;
    using K = EditorModel::Kind;
    setupTable(QStringLiteral("会员信息维护"), QStringLiteral("会员表"), QStringLiteral("BMEMBER"), QString(),
               QStringLiteral("BMCARDNO"),
               {
                   {QStringLiteral("BMCARDNO"), QStringLiteral("卡号"), QString(), K::Text, 20, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("BMNAME"), QStringLiteral("姓名"), QString(), K::Text, 20, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("BMSEX"), QStringLiteral("性别"), QString(), K::Text, 0, C::Combo,
                    {QStringLiteral("男"), QStringLiteral("女")}, {}, 2, QStringLiteral("cbSex")},
                   {QStringLiteral("IDCARD"), QStringLiteral("身份证号"), QString(), K::Text, 20, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("BMLEVEL"), QStringLiteral("级别"), QString(), K::Text, 10, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("BMTELEPHONE"), QStringLiteral("联系电话"), QString(), K::Text, 20, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("BMADRESS"), QStringLiteral("联系地址"), QString(), K::Text, 40, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("BMBIRTHDAY"), QStringLiteral("生日"), QString(), K::DateTime, 0, C::None, {}, {}, 2, QString()},
                   {QStringLiteral("BMJOINDATE"), QStringLiteral("加入日期"), QString(), K::DateTime, 0, C::None, {}, {}, 2, QString()},
                   {QStringLiteral("BSNO"), QStringLiteral("分店编号"), QString(), K::Text, 0, C::Lookup, {}, {}, 2,
                    QStringLiteral("lcbShop")},
               });
    dtBirthday = new QDateTimeEdit(pnBaseHint);
    dtBirthday->setObjectName(QStringLiteral("dtBirthday"));
    dtJoinDate = new QDateTimeEdit(pnBaseHint);
    dtJoinDate->setObjectName(QStringLiteral("dtJoinDate"));
    for (QDateTimeEdit *d : {dtBirthday, dtJoinDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        d->setCalendarPopup(true);
        d->setEnabled(false);
    }
    m_form->addRow(QStringLiteral("生日"), dtBirthday);
    m_form->addRow(QStringLiteral("加入日期"), dtJoinDate);
    FormCreate();

    auto *shops = qobject_cast<DataLookupBox *>(fieldControl(QStringLiteral("BSNO")));
    try {
        QSqlQuery q = appDb().exec(QStringLiteral("Select BSPNO, BSPNAME From BShop order by BSPNO"));
        while (q.next())
            shops->addItem(q.value(0).toString() + QStringLiteral("  ") + q.value(1).toString(), q.value(0).toString());
        shops->setCurrentIndex(-1);
    } catch (const DbError &e) {
        app::reportError(e);
    }
}

void TfrmInputMember::currentRowChanged()
{
    const QDateTime birthday = qy->data(qy->index(currentRow(), qy->columnOf(QStringLiteral("BMBIRTHDAY"))), Qt::EditRole).toDateTime();
    const QDateTime joined = qy->data(qy->index(currentRow(), qy->columnOf(QStringLiteral("BMJOINDATE"))), Qt::EditRole).toDateTime();
    dtBirthday->setDateTime(birthday.isValid() ? birthday : dtBirthday->minimumDateTime());
    dtJoinDate->setDateTime(joined.isValid() ? joined : dtJoinDate->minimumDateTime());
}

void TfrmInputMember::BitAddClick()
{
    if (state() != State::Browse)
        return;
    TfrmBaseInput::BitAddClick();
    const QDateTime now = QDateTime::currentDateTime();
    setFieldValue(QStringLiteral("BMJOINDATE"), now);
    dtBirthday->setDateTime(now);
    dtJoinDate->setDateTime(now);
}
