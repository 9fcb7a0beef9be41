#pragma once

#include "core/Db.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QString>

// The edited table of a master-table editor: a QSqlTableModel with manual submit on the
// program's connection that shows and takes each column in its screen form. Money columns are
// raw ten-thousandths in the database and "0.00" text on screen; a password column shows a mask
// and takes clear text, which it stores as its salted hash; code columns show their label in
// the grid. A value written that equals the stored one leaves the row unchanged, so a row the
// user did not change is never written, and an untouched column of a new row takes the
// database's default.
class EditorModel final : public QSqlTableModel
{
    Q_OBJECT
public:
    enum class Kind { Text, Money, Integer, Password, Flag, DateTime };

    EditorModel(const QSqlDatabase &db, QObject *parent = nullptr);

    // The table, a WHERE condition (may be empty) and an ORDER BY list (may be empty).
    void setSource(const QString &table, const QString &filter, const QString &orderBy);
    void setKind(const QString &column, Kind kind);
    Kind kind(int column) const;
    // Labels the grid shows for the stored codes of a column; a code not listed shows nothing.
    void setCodeLabels(const QString &column, const QList<QPair<QString, QString>> &labels);

    // The model column of a table column, found without regard to case; -1 when missing.
    int columnOf(const QString &name) const;
    // Reads the table again and fetches every row.
    bool selectAll();
    // The first row whose column holds exactly the text; -1 when none.
    int findRow(int column, const QString &value) const;
    // The stored value (raw) of a cell, whatever its kind.
    QVariant rawValue(int row, int column) const;

    // Screen text to stored value; false when the text does not read for the column's kind.
    static bool toStored(Kind kind, const QVariant &screen, QVariant *stored);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Every row added, changed or deleted is written to the audit log on this connection, inside the
    // transaction the caller holds around submitAll() (a price of a product as a price change). A
    // password (Kind::Password, only BMAN.BNPASSWORD) is never part of the row's own statement: it is
    // stored through the data module's one password writer on this connection, which logs it as a
    // password change; without this connection, or on any other column, a typed password is refused.
    void setAuditDb(Db *db) { m_auditDb = db; }

protected:
    QString orderByClause() const override;
    bool updateRowInTable(int row, const QSqlRecord &values) override;
    bool insertRowIntoTable(const QSqlRecord &values) override;
    bool deleteRowFromTable(int row) override;

private:
    // A row's values without its password column, and the hash typed for it (empty: none typed).
    struct PasswordSplit
    {
        QSqlRecord rest;
        QStringList columns; // the password columns written (lower case)
        QString hash;
    };
    PasswordSplit splitPassword(const QSqlRecord &values) const;
    bool passwordWritable(const PasswordSplit &split);
    bool storePassword(const QString &operatorNo, const QString &hash);
    QString nameOf(int column) const;
    QVariantMap storedRow(const QSqlRecord &key) const;
    QString keyText(const QSqlRecord &values) const;
    QVariantMap shown(QVariantMap values) const;

    Db *m_auditDb = nullptr;

    QString m_orderBy;
    QHash<QString, Kind> m_kinds;                               // by lower-case column name
    QHash<QString, QList<QPair<QString, QString>>> m_labels;    // by lower-case column name
};
