#pragma once

#include "settings/app_config.h"

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// The local stand-in service, started for a test on free ports of 127.0.0.1.
// Its printed settings become an AppConfig for the client under test.
class StandinProcess
{
public:
    // dataDir: the stand-in's store; empty for a fresh temporary one.
    explicit StandinProcess(const QString &dataDir = {}, const QStringList &extraArguments = {});
    ~StandinProcess();

    // Starts it and waits for "# ready"; false (with error()) when it did not come up.
    bool start(int timeoutMs = 15000);
    void stop();
    QString error() const { return m_error; }

    // The settings it printed, by name (RUVO_LEGACY_URL, RUVO_LEGACY_KEY, ...).
    QString setting(const QString &name) const { return m_settings.value(name); }
    QProcessEnvironment settings() const;
    // On the port it listens on, e.g. serviceUrl("/dev/stats").
    QUrl serviceUrl(const QString &path) const;

    // A client configuration pointing at this stand-in, keeping its data in clientDataDir.
    AppConfig clientConfig(const QString &clientDataDir) const;

    // GET on the service port, synchronously (for dev routes such as /dev/stats).
    QJsonObject getJson(const QString &path) const;
    // POST of a JSON object (for /dev/faults, which needs --faults).
    bool postJson(const QString &path, const QJsonObject &body) const;
    // The newest code the stand-in mailed to the address (its /dev/outbox); empty when none.
    QString mailedCode(const QString &email) const;
    // Signs the account in through the REST API (login, the mailed code from
    // /dev/outbox, verification); its usable access token, empty on failure.
    // userId, when given, receives the account's id.
    QString signIn(const QString &email, QString *userId = nullptr) const;
    // Writes a client session into clientDataDir that starts signed in as this
    // account (a fresh token kept in the session file, the address and the id);
    // false when sign-in failed.
    bool writeSignedInSession(const QString &clientDataDir, const QString &email) const;
    // How often a path was requested, from /dev/stats ("covers" paths included).
    int requestCount(const QString &path) const;

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_dataDir;
    QStringList m_extra;
    QProcess m_process;
    QProcessEnvironment m_settings;
    QString m_directOrigin; // where the service listens
    QString m_error;
};
