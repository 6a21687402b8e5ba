#include "cover_disk_cache.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>

#include <algorithm>

CoverDiskCache::CoverDiskCache(const QString &folder, QObject *parent)
    : QNetworkDiskCache(parent)
{
    setMaximumCacheSize(maxBytes);
    setCacheDirectory(folder);
    trim();
}

QNetworkCacheMetaData CoverDiskCache::metaData(const QUrl &url)
{
    // The app may still run on the day the oldest entry turns too old.
    if (m_nextAgeCheck.isValid() && QDateTime::currentDateTimeUtc() >= m_nextAgeCheck)
        trim();
    return QNetworkDiskCache::metaData(url);
}

namespace {

// A cover whose server says nothing of its freshness (no Cache-Control, no
// Expires) is used for maxAgeDays after it came, as covers always were; a
// server that does say is followed.
QNetworkCacheMetaData withFreshness(QNetworkCacheMetaData metaData)
{
    const auto said = [&](const QByteArray &name) {
        const auto headers = metaData.rawHeaders();
        return std::any_of(headers.cbegin(), headers.cend(),
            [&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    };
    if (!metaData.expirationDate().isValid() && !said("Cache-Control") && !said("Expires"))
        metaData.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(CoverDiskCache::maxAgeDays));
    return metaData;
}

} // namespace

QIODevice *CoverDiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    // Qt would keep any answer; an error page or a partial answer is no cover.
    if (metaData.attributes().value(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return nullptr;
    return QNetworkDiskCache::prepare(withFreshness(metaData));
}

void CoverDiskCache::insert(QIODevice *device)
{
    QNetworkDiskCache::insert(device);
    // Qt adds the new file's size to what expire() returned just before.
    m_bytes = QNetworkDiskCache::cacheSize();
    if (!m_replacing)
        ++m_files;
    if (!m_nextAgeCheck.isValid())
        m_nextAgeCheck = QDateTime::currentDateTimeUtc().addDays(maxAgeDays);
    if (m_files > maxFiles || m_bytes > maximumCacheSize())
        trim();
}

bool CoverDiskCache::remove(const QUrl &url)
{
    const bool removed = QNetworkDiskCache::remove(url);
    if (removed)
        m_bytes = -1; // counted again before the next entry is stored
    return removed;
}

void CoverDiskCache::updateMetaData(const QNetworkCacheMetaData &metaData)
{
    // A cover the server confirmed (304) is written again with the new
    // headers, which also starts its 30 days again.
    m_replacing = true;
    QNetworkDiskCache::updateMetaData(withFreshness(metaData));
    m_replacing = false;
}

qint64 CoverDiskCache::expire()
{
    // Qt asks before storing each entry; the folder is walked only when a rule may be broken.
    const bool withinRules = m_bytes >= 0 && m_bytes <= maximumCacheSize() && m_files <= maxFiles
        && (!m_nextAgeCheck.isValid() || QDateTime::currentDateTimeUtc() < m_nextAgeCheck);
    return withinRules ? m_bytes : trim();
}

qint64 CoverDiskCache::trim()
{
    m_bytes = 0;
    m_files = 0;
    m_nextAgeCheck = QDateTime();
    const QString folder = cacheDirectory();
    if (folder.isEmpty())
        return 0;
    const QDateTime tooOld = QDateTime::currentDateTimeUtc().addDays(-maxAgeDays);
    const QString prepared = QDir::cleanPath(folder + QStringLiteral("/prepared"));
    struct Entry
    {
        QDateTime stored;
        qint64 size;
        QString path;
    };
    QList<Entry> entries;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (!info.fileName().endsWith(QLatin1String(".d")))
            continue; // not one of Qt's entries
        const QDateTime stored = info.lastModified().toUTC();
        if (QDir::cleanPath(info.path()) == prepared) {
            // Half written: a download under way, or one a crash left behind.
            if (stored < tooOld)
                QFile::remove(info.filePath());
            continue;
        }
        entries.append({stored, info.size(), info.filePath()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.stored > b.stored; });

    qint64 total = 0;
    for (const Entry &e : std::as_const(entries))
        total += e.size;
    // A tenth below a bound once it is passed, so that the next downloads do
    // not walk the folder again at once.
    const int keepFiles = entries.size() > maxFiles ? maxFiles * 9 / 10 : maxFiles;
    const qint64 keepBytes = total > maximumCacheSize() ? maximumCacheSize() * 9 / 10 : maximumCacheSize();
    bool removed = false;
    QString kept;
    for (const Entry &e : std::as_const(entries)) {
        const bool keep = e.stored >= tooOld && m_files < keepFiles && m_bytes + e.size <= keepBytes;
        if (!keep && QFile::remove(e.path)) {
            removed = true;
            continue;
        }
        ++m_files;
        m_bytes += e.size;
        m_nextAgeCheck = e.stored.addDays(maxAgeDays); // the oldest kept so far
        kept = e.path;
    }
    // Qt remembers the last entry it read and answers from that memory; reading
    // a kept entry makes sure it is not one just removed.
    if (removed && !kept.isEmpty())
        (void)fileMetaData(kept);
    return m_bytes;
}
