#include "masterdata/DataControls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

DataRadioGroup::DataRadioGroup(const QString &caption, const QStringList &items, const QStringList &values,
                               int columns, QWidget *parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)), m_values(values)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    columns = std::max(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        m_group->addButton(button, i);
        layout->addWidget(button, i / columns, i % columns);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this] { emit chosen(); });
}

QVariant DataRadioGroup::value() const
{
    const int id = m_group->checkedId();
    return id >= 0 && id < m_values.size() ? QVariant(m_values.at(id)) : QVariant();
}

void DataRadioGroup::setValue(const QVariant &value)
{
    const int id = value.isNull() || !value.isValid() ? -1 : int(m_values.indexOf(value.toString()));
    if (id >= 0) {
        m_group->button(id)->setChecked(true);
        return;
    }
    // No item: the exclusive group would keep its checked button otherwise.
    m_group->setExclusive(false);
    for (QAbstractButton *b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
}

DataLookupBox::DataLookupBox(QWidget *parent) : QComboBox(parent) {}

QVariant DataLookupBox::key() const
{
    return currentIndex() < 0 ? QVariant() : currentData(Qt::UserRole);
}

void DataLookupBox::setKey(const QVariant &key)
{
    setCurrentIndex(key.isNull() || !key.isValid() ? -1 : findData(key.toString(), Qt::UserRole));
}
