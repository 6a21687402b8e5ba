/*
 * Opens a card's book in its own web-view window once the address policy allows it, and records
 * each book that opened in the account's offline copy. openBook calls launch first and keeps the
 * book only when the window opened, so the recent list never holds a refused or failed book. The
 * offline copy's change signal feeds readRecentBooks, which rebuilds the recent-books model from
 * the kept objects and then emits recentBooksRead.
 */
#include "book_launcher.h"

#include "core/snacks.h"
#include "logging/logging.h"
#include "records/json_reader.h"
#include "security/url_policy.h"
#include "services/session/offline_copy.h"
#include "webview/web_view_factory.h"

#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickWindow>

BookLauncher::BookLauncher(QObject *parent)
    : QObject(parent)
{
    // Without an offline copy nothing is connected, and the recent list stays as the single read
    // below left it.
    if (OfflineCopy *copy = OfflineCopy::instance())
        // After the press that opened a book is handled, not under its card.
        connect(copy, &OfflineCopy::recentBooksChanged, this, &BookLauncher::readRecentBooks, Qt::QueuedConnection);
    // Read once here so the model has content before any change signal arrives.
    readRecentBooks();
}

void BookLauncher::openBook(const QVariantMap &book, QQuickWindow *mainWindow)
{
    const QString url = book.value(QStringLiteral("url")).toString();
    // A refused address or a window that failed to open returns here, before anything is kept.
    if (!launch(url, book.value(QStringLiteral("displayText")).toString(), mainWindow))
        return;
    OfflineCopy *copy = OfflineCopy::instance();
    if (!copy)
        return;
    // Kept as the card showed it: its display text is the name.
    QJsonObject kept {
        {QStringLiteral("url"), url}, {QStringLiteral("name"), book.value(QStringLiteral("displayText")).toString()}};
    // Each of these keys is copied only when it is not empty; a card with an empty img, for
    // example, is kept with url, name, id and title only.
    for (const QString &key : {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("img")}) {
        if (const QString value = book.value(key).toString(); !value.isEmpty())
            kept.insert(key, value);
    }
    copy->noteBookOpened(kept);
}

bool BookLauncher::launch(const QString &url, const QString &name, QQuickWindow *mainWindow)
{
    // Parsed in strict mode, and anything other than an Allow verdict refuses the book.
    const QUrl address(url, QUrl::StrictMode);
    if (UrlPolicy::check(UrlPolicy::Use::Book, address) != UrlPolicy::Verdict::Allow) {
        qCWarning(lcApp).noquote() << "book refused: its address is not a web address" << Mask::url(address);
        Snacks::error(QStringLiteral("تعذر فتح الكتاب: عنوانه غير صالح. يرجى المحاولة لاحقا أو التواصل معنا."));
        return false;
    }
    if (!WebViewFactory::launch(qmlEngine(this), mainWindow, url, name)) {
        Snacks::error(QStringLiteral("تعذر فتح نافذة الكتاب."));
        return false;
    }
    return true;
}

void BookLauncher::readRecentBooks()
{
    QList<Book> books;
    if (OfflineCopy *copy = OfflineCopy::instance()) {
        for (const QJsonObject &kept : copy->recentBooks()) {
            // Each kept object goes back to compact JSON and through the same record reader as a
            // server answer; one that fails to read is skipped silently.
            const ReadResult<Book> book = readRecord<Book>(QJsonDocument(kept).toJson(QJsonDocument::Compact));
            if (const Book *read = std::get_if<Book>(&book))
                books.append(*read);
        }
    }
    m_recent.setBooks(books);
    emit recentBooksRead();
}
