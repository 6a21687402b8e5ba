// Where the client keeps its files: folders of earlier versions moved once,
// nothing lost or overwritten; the cover files of earlier versions removed
// once, nothing else touched; the log file rotated and kept private.
#include "logging/log_file.h"
#include "settings/app_config.h"
#include "settings/app_folders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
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

    static QFileDevice::Permissions othersCan(const QString &path)
    {
        return QFileInfo(path).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                | QFileDevice::WriteOther | QFileDevice::ExeOther);
    }

private slots:
#ifdef Q_OS_UNIX
    // What an earlier run left readable by others is made the user's own at
    // start, and what the client makes from then on is the user's alone;
    // a file of someone else's in the data folder is left as it is.
    void everythingAboutTheUserIsTheUsersAlone()
    {
        QTemporaryDir root;
        const AppConfig config = configUnder(root.path());
        const QString data = config.dataDir;
        const QStringList older {data + "/window.ini", data + "/book-zoom.ini", data + "/ruvo.lock",
            data + "/session.json", data + "/offline-copy.json", AppFolders::logs(config) + "/ruvo.log",
            AppFolders::covers(config) + "/data8/0/cover.d", AppFolders::webProfile(config) + "/Local Storage/x.ldb",
            AppFolders::webCache(config) + "/Cache_Data/index"};
        const QFileDevice::Permissions open
            = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        for (const QString &path : older) {
            writeFile(path, "x");
            QFile::setPermissions(path, open);
        }
        writeFile(data + "/notes.txt", "not the client's");
        QFile::setPermissions(data + "/notes.txt", open);
        QDirIterator dirs(root.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (dirs.hasNext())
            QFile::setPermissions(
                dirs.next(), open | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);

        AppFolders::makePrivate(config);
        for (const QString &path : older) {
            QCOMPARE(othersCan(path), QFileDevice::Permissions());
            for (QString up = QFileInfo(path).absolutePath(); up.startsWith(root.path() + "/");
                 up = QFileInfo(up).absolutePath())
                QVERIFY2(othersCan(up) == QFileDevice::Permissions(), qPrintable(up));
        }
        QCOMPARE(othersCan(data + "/notes.txt"), QFileDevice::ReadGroup | QFileDevice::ReadOther);

        // Made after the start: a new folder and file, as the logs, the covers and the lock are.
        const QString fresh = AppFolders::logs(config) + "/later/ruvo.log";
        writeFile(fresh, "y");
        QCOMPARE(othersCan(fresh), QFileDevice::Permissions());
        QCOMPARE(othersCan(QFileInfo(fresh).absolutePath()), QFileDevice::Permissions());
    }
#endif

    void oldFoldersMoveOnce()
    {
        QTemporaryDir root;
        const AppConfig config = configUnder(root.path());
        writeFile(config.legacyWebDir + QStringLiteral("/Cookies"), "cookies");
        writeFile(config.legacyWebDir + QStringLiteral("/cache/Cache_Data/index"), "http cache");

        AppFolders::migrate(config);
        QCOMPARE(readFile(AppFolders::webProfile(config) + QStringLiteral("/Cookies")), QByteArray("cookies"));
        QCOMPARE(
            readFile(AppFolders::webCache(config) + QStringLiteral("/Cache_Data/index")), QByteArray("http cache"));
        QVERIFY(!QFileInfo::exists(config.legacyWebDir));
        QVERIFY(!QFileInfo::exists(AppFolders::webProfile(config) + QStringLiteral("/cache")));

        // A later start finds nothing to move and changes nothing.
        writeFile(AppFolders::webCache(config) + QStringLiteral("/Cache_Data/index"), "newer http cache");
        AppFolders::migrate(config);
        QCOMPARE(readFile(AppFolders::webCache(config) + QStringLiteral("/Cache_Data/index")),
            QByteArray("newer http cache"));
    }

    // Earlier versions kept each cover in a file named by the SHA-1 of its
    // address, in the covers folder or, before that, in the data folder's
    // image_cache; the HTTP cache has its own layout beside them.
    void oldCoverFilesGoOnce()
    {
        QTemporaryDir root;
        const AppConfig config = configUnder(root.path());
        const QString sha1 = QStringLiteral("/0123456789abcdef0123456789abcdef01234567");
        const QString oldFolder = config.dataDir + QStringLiteral("/image_cache");
        const QString covers = AppFolders::covers(config);
        writeFile(oldFolder + sha1, "old cover");
        writeFile(covers + sha1, "cover");
        writeFile(covers + QStringLiteral("/fedcba9876543210fedcba9876543210fedcba98"), "cover");
        const QStringList others {QStringLiteral("/data8/a/1b2c3d4e.d"), QStringLiteral("/prepared/x1y2z3.d"),
            QStringLiteral("/notes.txt"), QStringLiteral("/0123456789ABCDEF0123456789ABCDEF01234567"),
            QStringLiteral("/data8/0123456789abcdef0123456789abcdef01234567")};
        for (const QString &other : others)
            writeFile(covers + other, "kept");

        AppFolders::migrate(config);
        QVERIFY(!QFileInfo::exists(oldFolder));
        QVERIFY(!QFileInfo::exists(covers + sha1));
        QVERIFY(!QFileInfo::exists(covers + QStringLiteral("/fedcba9876543210fedcba9876543210fedcba98")));
        for (const QString &other : others)
            QCOMPARE(readFile(covers + other), QByteArray("kept"));

        // A later start finds nothing more to remove.
        AppFolders::migrate(config);
        for (const QString &other : others)
            QCOMPARE(readFile(covers + other), QByteArray("kept"));
    }

    // An old folder with something else in it stays, with that in it.
    void anOldCoverFolderWithOtherFilesStays()
    {
        QTemporaryDir root;
        const AppConfig config = configUnder(root.path());
        const QString oldFolder = config.dataDir + QStringLiteral("/image_cache");
        writeFile(oldFolder + QStringLiteral("/0123456789abcdef0123456789abcdef01234567"), "old cover");
        writeFile(oldFolder + QStringLiteral("/mine.txt"), "the user's");
        AppFolders::migrate(config);
        QCOMPARE(QDir(oldFolder).entryList(QDir::Files), QStringList {QStringLiteral("mine.txt")});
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

    // A line says when, how bad and where from; the toolkit's known noise stays
    // out unless asked for, and everything else, the toolkit's too, stays in.
    void theLogSaysWhenHowBadAndWhereFrom()
    {
        QTemporaryDir root;
        LogFile::setQuietDefaults();
        LogFile::install(root.path());
        const QLoggingCategory screen("ruvo.screen");
        qCWarning(screen) << "ClassesController could not load: the service could not be reached";
        qWarning() << "QWebEngineCertificateError is neither a QObject, nor default- and copy-constructible."
                   << "You should not use it as a QML type.";
        qWarning().noquote() << "qrc:/Ruvo/components/CachedImage.qml:74:5: QML Image: cover: Connection refused";
        qWarning().noquote() << "qrc:/Ruvo/view/Other.qml:3:1: QML Image: Connection refused";
        qWarning().noquote()
            << "qrc:/Ruvo/components/CachedImage.qml:74:5: QML Image: Failed to get image from provider";
        qWarning() << "Mine is neither a QObject, nor default- and copy-constructible.";
        qCDebug(screen) << "a debug line";
        QLoggingCategory::setFilterRules(QStringLiteral("ruvo.toolkit.debug=true"));
        qWarning() << "QWebEngineLoadingInfo is neither a QObject, nor default- and copy-constructible.";
        LogFile::setQuietDefaults();
        LogFile::install(QString());

        const QStringList lines
            = QString::fromUtf8(readFile(root.filePath(QStringLiteral("ruvo.log")))).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        const QRegularExpression shape(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (warning|info|debug|critical) [\\w.]+: "));
        for (const QString &line : lines)
            QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines[0].contains(" warning ruvo.screen: ClassesController could not load"));
        QVERIFY(lines[1].contains("Other.qml:3:1: QML Image")); // not a cover: kept
        QVERIFY(lines[2].contains("Failed to get image from provider")); // Qt's own: kept
        QVERIFY(lines[3].contains("Mine is neither")); // not the web engine's: kept
        QVERIFY(lines[4].contains("QWebEngineLoadingInfo")); // asked for
    }
};

QTEST_GUILESS_MAIN(TestAppFiles)
#include "tst_app_files.moc"
