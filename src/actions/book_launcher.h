#pragma once

#include "models/catalogue_list_models.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;
// moc needs the whole type for the invokable's argument.
Q_MOC_INCLUDE(<QQuickWindow>)

// Opens a book card's book in a web-view window of its own, beside the main
// window, and keeps the books opened last for the home tab's "continue
// reading" row (in the account's offline copy).
class BookLauncher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The books opened last, most recent first.
    Q_PROPERTY(BookListModel *recentBooks READ recentBooks CONSTANT)
public:
    explicit BookLauncher(QObject *parent = nullptr);

    // Opens book (a card's book: url, name, title, img, id) and puts it first
    // among the recent books.
    Q_INVOKABLE void openBook(const QVariantMap &book, QQuickWindow *mainWindow);

    BookListModel *recentBooks() { return &m_recent; }

signals:
    // The recent books were read again (a book opened moves to the front).
    void recentBooksRead();

private:
    bool launch(const QString &url, const QString &name, QQuickWindow *mainWindow);
    void readRecentBooks();

    BookListModel m_recent;
};
