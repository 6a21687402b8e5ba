#pragma once

#include <QDateTime>
#include <QNetworkDiskCache>

// The HTTP cache of the shared network manager, where covers are kept as they
// were downloaded; service answers never come here (their requests say so).
// HTTP's own rules decide when a kept cover is fresh and when it is asked for
// again with If-None-Match / If-Modified-Since. On top of them: an entry goes
// 30 days after it was stored or last confirmed by the server, at most 200
// entries and maxBytes are kept (the oldest go first), and only whole 200
// answers are kept. Everything runs on the manager's (UI) thread, as Qt asks.
class CoverDiskCache : public QNetworkDiskCache
{
    Q_OBJECT
public:
    static constexpr int maxAgeDays = 30;
    static constexpr int maxFiles = 200;
    static constexpr qint64 maxBytes = 100 * 1024 * 1024;

    // Keeps the entries in folder (made when missing); entries there past the
    // rules go at once.
    explicit CoverDiskCache(const QString &folder, QObject *parent = nullptr);

    QNetworkCacheMetaData metaData(const QUrl &url) override;
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    void insert(QIODevice *device) override;
    bool remove(const QUrl &url) override;
    void updateMetaData(const QNetworkCacheMetaData &metaData) override;

protected:
    qint64 expire() override;

private:
    // Walks the folder: removes what breaks a rule, counts what stays, and
    // returns its bytes.
    qint64 trim();

    qint64 m_bytes = -1; // unknown until the next walk
    int m_files = 0;
    bool m_replacing = false; // an update puts a new file in place of one already counted
    QDateTime m_nextAgeCheck; // when the oldest kept entry turns maxAgeDays old
};
