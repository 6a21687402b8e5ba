/*
 * Feeds the class and book lists to QML. Each model holds a copy of the answer's records and
 * replaces it whole on each set call. It shows rows either as a ClassCard value or as book roles
 * and QVariantMaps built from the same record.
 */
#include "catalogue_list_models.h"

void ClassListModel::setClasses(const QList<SchoolClass> &classes)
{
    // The reset must bracket the swap so attached views drop their old rows before m_items
    // changes; countChanged follows, so count already reads the new size.
    beginResetModel();
    m_items = classes;
    endResetModel();
    emit countChanged();
}

ClassCard ClassListModel::get(int row) const
{
    // An out-of-range row, such as -1 or count(), gives a default ClassCard: hasId false and an
    // empty title.
    return row >= 0 && row < m_items.size() ? ClassCard::from(m_items.at(row)) : ClassCard();
}

int ClassListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a child of some row, which a flat list never has.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ClassListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    // Only ClassRole carries data; any other role gives an empty QVariant.
    return role == ClassRole ? QVariant::fromValue(ClassCard::from(m_items.at(index.row()))) : QVariant();
}

QHash<int, QByteArray> ClassListModel::roleNames() const
{
    return {{ClassRole, "classModel"}};
}

void BookListModel::setBooks(const QList<Book> &books)
{
    // Same reset order as setClasses: begin, swap, end, then countChanged.
    beginResetModel();
    m_items = books;
    endResetModel();
    emit countChanged();
}

QString BookListModel::displayText(const Book &book)
{
    if (book.name)
        return *book.name;
    return book.title.value_or(QString());
}

QVariantMap BookListModel::toVariant(const Book &book)
{
    // Every absent member becomes an empty string, so each key is always present in the map, and
    // displayText is added beside the raw members.
    return {{QStringLiteral("id"), book.id.value_or(QString())}, {QStringLiteral("url"), book.url.value_or(QString())},
        {QStringLiteral("name"), book.name.value_or(QString())},
        {QStringLiteral("title"), book.title.value_or(QString())},
        {QStringLiteral("img"), book.img.value_or(QString())}, {QStringLiteral("displayText"), displayText(book)}};
}

QVariantMap BookListModel::get(int row) const
{
    return row >= 0 && row < m_items.size() ? toVariant(m_items.at(row)) : QVariantMap();
}

int BookListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant BookListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Book &b = m_items.at(index.row());
    switch (role) {
    case DisplayTextRole:
        // Worked case: name present but empty and title "Math" gives the empty text, because a
        // present name wins.
        return displayText(b);
    case NameRole:
        return b.name.value_or(QString());
    case UrlRole:
        return b.url.value_or(QString());
    case ImgRole:
        return b.img.value_or(QString());
    case BookIdRole:
        return b.id.value_or(QString());
    case BookRole:
        return toVariant(b);
    default:
        return {};
    }
}

QHash<int, QByteArray> BookListModel::roleNames() const
{
    return {{DisplayTextRole, "displayText"}, {NameRole, "name"}, {UrlRole, "url"}, {ImgRole, "img"},
        {BookIdRole, "bookId"}, {BookRole, "book"}};
}
