#pragma once
#include "httplimits.h"

#include <QString>
#include <QStringList>

// Settings of the stand-in: shared demo values (keys, tokens, contacts) and
// its own listening ports. Read from an INI file (the embedded demo.ini by
// default); environment variables of the same RUVO_ names win.
struct Settings
{
    QString legacyKey;
    QString booksToken;
    QString gatewayPublicKey;
    QString gatewaySecretKey;
    QString supportPhone1;
    QString supportPhone2;
    QString contactEmail1;
    QString contactEmail2;
    int port = 8642;
    int gatewayPort = 8643;
    HttpLimits limits; // per server: connections, sizes, deadlines

    // Loads from `iniPath` (empty: the embedded demo settings) and applies
    // the environment overrides. Returns false with `error` set on failure.
    static bool load(const QString &iniPath, Settings &out, QString *error);
};

// Quotes a value so that a POSIX shell reads it back unchanged.
QString shellQuote(const QString &value);
