// Where the client keeps its files: folders of earlier versions moved once,
// nothing lost or overwritten; the log file rotated and kept private.
#include "utils/app_config.h"
#include "utils/app_folders.h"
#include "utils/log_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

AppConfig configUnder(const QString &root)
{
    AppConfig config;
    config.dataDir = root + QStringLiteral("/data");
    config.cacheDir = root + QStringLiteral("/cache");
    config.webDir = root + QStringLiteral("/local");
    config.legacyWebDir = root + QStringLiteral("/Documents/ruvo_webview");
    return config;
}

} // namespace

class TestAppFiles : public QObject
{
    Q_OBJECT
private slots:
    void oldFoldersMoveOnce()
    {
        QTemporaryDir root;
        const AppConfig config = configUnder(root.path());
        writeFile(config.dataDir + QStringLiteral("/image_cache/ab12.png"), "cover");
        writeFile(config.legacyWebDir + QStringLiteral("/Cookies"), "cookies");
        writeFile(config.legacyWebDir + QStringLiteral("/cache/Cache_Data/index"), "http cache");

        AppFolders::migrate(config);
        QCOMPARE(readFile(AppFolders::covers(config) + QStringLiteral("/ab12.png")), QByteArray("cover"));
        QCOMPARE(readFile(AppFolders::webProfile(config) + QStringLiteral("/Cookies")), QByteArray("cookies"));
        QCOMPARE(
            readFile(AppFolders::webCache(config) + QStringLiteral("/Cache_Data/index")), QByteArray("http cache"));
        QVERIFY(!QFileInfo::exists(config.dataDir + QStringLiteral("/image_cache")));
        QVERIFY(!QFileInfo::exists(config.legacyWebDir));
        QVERIFY(!QFileInfo::exists(AppFolders::webProfile(config) + QStringLiteral("/cache")));

        // A later start finds nothing to move and changes nothing.
        writeFile(AppFolders::covers(config) + QStringLiteral("/cd34.png"), "newer cover");
        AppFolders::migrate(config);
        QCOMPARE(readFile(AppFolders::covers(config) + QStringLiteral("/cd34.png")), QByteArray("newer cover"));
    }

    void anOldFolderNeverOverwritesANewOne()
    {
        QTemporaryDir root;
        const AppConfig config = configUnder(root.path());
        writeFile(config.legacyWebDir + QStringLiteral("/Cookies"), "old cookies");
        writeFile(AppFolders::webProfile(config) + QStringLiteral("/Cookies"), "current cookies");

        AppFolders::migrate(config);
        QCOMPARE(readFile(AppFolders::webProfile(config) + QStringLiteral("/Cookies")), QByteArray("current cookies"));
        QCOMPARE(readFile(config.legacyWebDir + QStringLiteral("/Cookies")), QByteArray("old cookies"));
    }

    void theLogFileRotatesAndStaysPrivate()
    {
        QTemporaryDir root;
        constexpr qint64 maxBytes = 4000;
        LogFile::install(root.path(), maxBytes);
        const QString line(100, QLatin1Char('x'));
        for (int i = 0; i < 250; ++i) // about 25 kB: more than the log and its kept files hold
            qWarning().noquote() << i << line;
        qWarning() << "the last line";
        LogFile::install(QString()); // closes the file

        const QString log = root.filePath(QStringLiteral("ruvo.log"));
        QVERIFY(readFile(log).contains("the last line"));
        QVERIFY(QFileInfo(log).size() <= maxBytes);
        for (int n = 1; n <= LogFile::keptFiles; ++n) {
            const QFileInfo kept(log + QLatin1Char('.') + QString::number(n));
            QVERIFY(kept.size() > maxBytes / 2 && kept.size() <= maxBytes);
        }
        QVERIFY(!QFileInfo::exists(log + QLatin1Char('.') + QString::number(LogFile::keptFiles + 1)));
        QCOMPARE(QFileInfo(log).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestAppFiles)
#include "tst_app_files.moc"
