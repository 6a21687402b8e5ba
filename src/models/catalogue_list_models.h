#pragma once

#include "catalogue_models.h"
#include "class_card.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The classes as the class list shows them, in the order of the answer.
class ClassListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by ClassesController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { ClassRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    void setClasses(const QList<SchoolClass> &classes);
    const QList<SchoolClass> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    // The class at row as QML passes it on.
    Q_INVOKABLE ClassCard get(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<SchoolClass> m_items;
};

// The books of one semester, as the book cards and the book screen show them.
class BookListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by UserBooksController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { DisplayTextRole = Qt::UserRole + 1, NameRole, UrlRole, ImgRole, BookIdRole, BookRole };
    using QAbstractListModel::QAbstractListModel;

    void setBooks(const QList<Book> &books);
    const QList<Book> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    Q_INVOKABLE QVariantMap get(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The landscape card's and the book screen's text: name when present (even
    // empty), else title, else the empty text.
    static QString displayText(const Book &book);
    static QVariantMap toVariant(const Book &book);

signals:
    void countChanged();

private:
    QList<Book> m_items;
};
