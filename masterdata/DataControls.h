#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QStringList>
#include <QVariant>

class QButtonGroup;

// Data-aware controls of the master-table editors, mapped to a column through their `value`
// or `key` property by QDataWidgetMapper.

// A radio group whose items store fixed texts; the item index is the button id.
class DataRadioGroup final : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue USER true)
public:
    DataRadioGroup(const QString &caption, const QStringList &items, const QStringList &values, int columns,
                   QWidget *parent = nullptr);
    QVariant value() const;
    // A value that no item stores leaves no item chosen.
    void setValue(const QVariant &value);
    QButtonGroup *buttons() const { return m_group; }

signals:
    // A person chose an item.
    void chosen();

private:
    QButtonGroup *m_group = nullptr;
    QStringList m_values;
};

// A lookup list: items carry their key as Qt::UserRole data; the mapped value is the key.
class DataLookupBox final : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QVariant key READ key WRITE setKey USER true)
public:
    explicit DataLookupBox(QWidget *parent = nullptr);
    QVariant key() const;
    // A key not in the list shows nothing.
    void setKey(const QVariant &key);
};
