// Settings: sources in order of strength and the refusal of plain http off this machine.
#include "settings/app_config.h"
#include "test_certificates.h"

#include <QTemporaryDir>
#include <QTest>

class TestConfig : public QObject
{
    Q_OBJECT
private slots:
    void demoDefaultsPointAtTheLocalStandIn()
    {
        const AppConfig::Result r = AppConfig::load({}, QProcessEnvironment());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.config.apiBaseUrl.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(r.config.legacyKey.size(), 21);
        QCOMPARE(r.config.booksToken.size(), 50);
    }

    void environmentOverridesTheFile()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("ruvo.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nRUVO_LEGACY_KEY=from-file-key-21chars\nRUVO_SUPPORT_PHONE1=111\n"
                "RUVO_API_BASE_URL=https://api.example.org/api\n");
        f.close();
        QProcessEnvironment env;
        env.insert("RUVO_LEGACY_KEY", "from-env-key-21chars!");
        env.insert("RUVO_DATA_DIR", dir.path());
        const AppConfig::Result r = AppConfig::load({"ruvo", "--config", ini}, env);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.config.legacyKey, QStringLiteral("from-env-key-21chars!"));
        QCOMPARE(r.config.supportPhone1, QStringLiteral("111"));
        QCOMPARE(r.config.apiBaseUrl.toString(), QStringLiteral("https://api.example.org/api/"));
        QCOMPARE(r.config.dataDir, dir.path());
    }

    void urls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https remote") << "https://api.example.org/api/" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:9/api/" << true;
        QTest::newRow("http localhost") << "http://localhost:9/api/" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:9/api/" << true;
        QTest::newRow("http remote") << "http://api.example.org/api/" << false;
        QTest::newRow("http private address") << "http://192.168.1.2/api/" << false;
        QTest::newRow("not a url") << "api/" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/api/" << false;
    }

    void urls()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QProcessEnvironment env;
        env.insert("RUVO_GATEWAY_BASE", url);
        const AppConfig::Result r = AppConfig::load({}, env);
        QCOMPARE(r.error.isEmpty(), accepted);
        if (!accepted)
            QVERIFY(r.error.contains("RUVO_GATEWAY_BASE"));
    }

    void valuesAreTextAndKeysHaveTheirLengths_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("legacyKey"); // empty: start-up refused
        QTest::addColumn<QString>("refusal");
        const QByteArray token = "RUVO_BOOKS_TOKEN=" + QByteArray(50, 't') + "\n";
        QTest::newRow("comma stays a comma")
            << "RUVO_LEGACY_KEY=ab,cd,efghijklmnopqrs\n" + token << "ab,cd,efghijklmnopqrs"
            << "";
        QTest::newRow("quoted, with spaces and a semicolon")
            << "RUVO_LEGACY_KEY=\"a b;c,d=efghijklmnopq\"\n" + token << "a b;c,d=efghijklmnopq"
            << "";
        QTest::newRow("key too short") << "RUVO_LEGACY_KEY=short\n" + token << ""
                                       << "RUVO_LEGACY_KEY";
        QTest::newRow("key with a comma, once read as empty") << "RUVO_LEGACY_KEY=a,b\n" + token << ""
                                                              << "RUVO_LEGACY_KEY";
        QTest::newRow("books token too long")
            << "RUVO_LEGACY_KEY=abcdefghijklmnopqrstu\nRUVO_BOOKS_TOKEN=" + QByteArray(51, 't') + "\n"
            << ""
            << "RUVO_BOOKS_TOKEN";
        QTest::newRow("deadline not a number") << QByteArray("RUVO_REQUEST_DEADLINE_MS=soon\n") << ""
                                               << "RUVO_REQUEST_DEADLINE_MS";
    }

    void valuesAreTextAndKeysHaveTheirLengths()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, legacyKey);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QFile f(dir.filePath("ruvo.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\n" + ini);
        f.close();
        QProcessEnvironment env;
        env.insert("RUVO_DATA_DIR", dir.path());
        const AppConfig::Result r = AppConfig::load({"ruvo", "--config", f.fileName()}, env);
        if (refusal.isEmpty()) {
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QCOMPARE(r.config.legacyKey, legacyKey);
        } else {
            QVERIFY2(r.error.contains(refusal), qPrintable(r.error));
        }
    }

    // The one extra certificate: read when named, and a file that is not
    // exactly one certificate stops the start instead of being half-trusted.
    void trustedCertificate_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<bool>("accepted");
        const QByteArray one = TestCertificates::file(QStringLiteral("self-signed.crt"));
        QTest::newRow("one certificate") << one << true;
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("two certificates")
            << one + TestCertificates::file(QStringLiteral("other-self-signed.crt")) << false;
        QTest::newRow("not a certificate") << QByteArray("-----BEGIN CERTIFICATE-----\nnope\n") << false;
        QTest::newRow("a key, not a certificate") << QByteArray("-----BEGIN PRIVATE KEY-----\n") << false;
        QTest::newRow("far too long") << one + QByteArray(70 * 1024, '\n') << false;
        QTest::newRow("an authority, not a server's own")
            << TestCertificates::file(QStringLiteral("authority.crt")) << false;
    }

    void trustedCertificate()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString path = dir.filePath("trusted.pem");
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QProcessEnvironment env;
        env.insert("RUVO_TRUSTED_CERTIFICATE", path);
        const AppConfig::Result r = AppConfig::load({}, env);
        QCOMPARE(r.error.isEmpty(), accepted);
        QCOMPARE(r.config.trustedCertificate.isNull(), !accepted);
        if (!accepted)
            QVERIFY2(r.error.contains("RUVO_TRUSTED_CERTIFICATE"), qPrintable(r.error));
        QVERIFY(AppConfig::load({}, QProcessEnvironment()).config.trustedCertificate.isNull());
    }

    void missingConfigFileIsRefused()
    {
        const AppConfig::Result r = AppConfig::load({"ruvo", "--config", "/nonexistent/ruvo.ini"}, {});
        QVERIFY(r.error.contains("does not exist"));
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
