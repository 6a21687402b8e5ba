#pragma once

#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

// The settings read at start. Sources, strongest first: environment variables,
// the INI file (--config FILE, else ruvo.ini in the platform's config folder),
// then the bundled default settings (for development: the demo settings that
// point at the local stand-in service).
struct AppConfig
{
    QUrl apiBaseUrl;
    QUrl legacyUrl;
    QString legacyKey;
    QString booksToken;
    QUrl contactUrl;
    QUrl gatewayBase;
    QString supportPhone1;
    QString supportPhone2;
    QString contactEmail1;
    QString contactEmail2;
    QString dataDir; // session store, window place, log files (RUVO_DATA_DIR: everything)
    QString cacheDir; // covers and the web cache: may be emptied at any time
    QString webDir; // the web views' profile: cookies, storage (local, never roaming)
    QString legacyWebDir; // where earlier versions kept the web views' data
    // RUVO_TRUSTED_CERTIFICATE: a PEM file of one certificate trusted beside
    // the system's authorities (the demo service's own); none by default.
    QSslCertificate trustedCertificate;
    bool secretsInFile = false; // RUVO_SECRET_STORE=file
    int requestDeadlineMs = 30000; // RUVO_REQUEST_DEADLINE_MS: a whole request, start to end
    qint64 maxAnswerBytes = 8 * 1024 * 1024; // RUVO_MAX_ANSWER_BYTES: longest service answer
    qint64 maxCoverBytes = 16 * 1024 * 1024; // RUVO_MAX_COVER_BYTES: longest cover picture
    // Connection and idle time-outs of the service clients (not read from the settings).
    int restTimeoutMs = 90000; // REST API
    int legacyTimeoutMs = 50000; // legacy action endpoint and the gateway's initialisation

    static constexpr qsizetype legacyKeyLength = 21;
    static constexpr qsizetype booksTokenLength = 50;

    struct Result;
    static Result load(const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    // The one app-wide configuration, set once at start.
    static const AppConfig &current();
    static void setCurrent(const AppConfig &config);
};

struct AppConfig::Result
{
    AppConfig config;
    QString error; // empty when the settings are usable
};

// True for hosts whose traffic never leaves the machine.
bool isLoopbackHost(const QString &host);
