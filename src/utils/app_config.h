#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

// The settings read at start. Sources, strongest first: environment variables,
// the INI file (--config FILE, else ruvo.ini in the platform's config folder),
// then the bundled demo settings that point at the local stand-in service.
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
    QString dataDir;       // session store, caches, web-view data
    QString documentsDir;  // parent of the web-view data folders
    bool secretsInFile = false; // RUVO_SECRET_STORE=file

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
