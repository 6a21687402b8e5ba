#include "settings.h"

#include "settings/ini_file.h"

#include <QFile>
#include <QProcessEnvironment>
#include <limits>

namespace {

struct Key
{
    const char *iniKey; // key inside the INI file
    const char *envName; // environment variable that overrides it
    QString Settings::*field;
};

const Key kTextKeys[] = {
    {"RUVO_LEGACY_KEY", "RUVO_LEGACY_KEY", &Settings::legacyKey},
    {"RUVO_BOOKS_TOKEN", "RUVO_BOOKS_TOKEN", &Settings::booksToken},
    {"RUVO_SUPPORT_PHONE1", "RUVO_SUPPORT_PHONE1", &Settings::supportPhone1},
    {"RUVO_SUPPORT_PHONE2", "RUVO_SUPPORT_PHONE2", &Settings::supportPhone2},
    {"RUVO_CONTACT_EMAIL1", "RUVO_CONTACT_EMAIL1", &Settings::contactEmail1},
    {"RUVO_CONTACT_EMAIL2", "RUVO_CONTACT_EMAIL2", &Settings::contactEmail2},
    {"standin/gateway_public_key", "RUVO_GATEWAY_PUBLIC_KEY", &Settings::gatewayPublicKey},
    {"standin/gateway_secret_key", "RUVO_GATEWAY_SECRET_KEY", &Settings::gatewaySecretKey},
};

} // namespace

bool Settings::load(const QString &iniPath, Settings &out, QString *error)
{
    const QString path = iniPath.isEmpty() ? QStringLiteral(":/standin/demo.ini") : iniPath;
    if (!QFile::exists(path)) {
        if (error)
            *error = QStringLiteral("settings file not found: %1").arg(path);
        return false;
    }
    const IniFile ini = IniFile::read(path);
    const auto env = QProcessEnvironment::systemEnvironment();

    for (const Key &k : kTextKeys) {
        QString v = ini.value(QLatin1String(k.iniKey));
        if (env.contains(QLatin1String(k.envName)))
            v = env.value(QLatin1String(k.envName));
        out.*(k.field) = v;
    }

    auto readPort = [&](const char *iniKey, const char *envName, int &target) {
        QString v = ini.value(QLatin1String(iniKey));
        if (env.contains(QLatin1String(envName)))
            v = env.value(QLatin1String(envName));
        if (v.isEmpty())
            return true;
        bool ok = false;
        const int p = v.toInt(&ok);
        if (!ok || p < 0 || p > 65535) {
            if (error)
                *error = QStringLiteral("bad port value for %1").arg(QLatin1String(iniKey));
            return false;
        }
        target = p;
        return true;
    };
    if (!readPort("standin/port", "RUVO_STANDIN_PORT", out.port))
        return false;
    if (!readPort("standin/gateway_port", "RUVO_STANDIN_GATEWAY_PORT", out.gatewayPort))
        return false;

    // Limits: whole numbers from 1 up.
    struct LimitKey
    {
        const char *iniKey;
        const char *envName;
        qint64 *target64;
        int *target;
    };
    qint64 maxBody = out.limits.maxBodyBytes;
    const LimitKey limitKeys[] = {
        {"standin/max_connections", "RUVO_STANDIN_MAX_CONNECTIONS", nullptr, &out.limits.maxConnections},
        {"standin/max_body_bytes", "RUVO_STANDIN_MAX_BODY_BYTES", &maxBody, nullptr},
        {"standin/max_header_bytes", "RUVO_STANDIN_MAX_HEADER_BYTES", nullptr, &out.limits.maxHeaderBytes},
        {"standin/idle_timeout_ms", "RUVO_STANDIN_IDLE_TIMEOUT_MS", nullptr, &out.limits.idleTimeoutMs},
        {"standin/header_timeout_ms", "RUVO_STANDIN_HEADER_TIMEOUT_MS", nullptr, &out.limits.headerTimeoutMs},
        {"standin/body_timeout_ms", "RUVO_STANDIN_BODY_TIMEOUT_MS", nullptr, &out.limits.bodyTimeoutMs},
        {"standin/min_body_rate", "RUVO_STANDIN_MIN_BODY_RATE", nullptr, &out.limits.minBodyRate},
        {"standin/handshake_timeout_ms", "RUVO_STANDIN_HANDSHAKE_TIMEOUT_MS", nullptr, &out.limits.handshakeTimeoutMs},
    };
    for (const LimitKey &k : limitKeys) {
        QString v = ini.value(QLatin1String(k.iniKey));
        if (env.contains(QLatin1String(k.envName)))
            v = env.value(QLatin1String(k.envName));
        if (v.isEmpty())
            continue;
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok || n < 1 || (k.target && n > std::numeric_limits<int>::max())) {
            if (error)
                *error = QStringLiteral("bad value for %1: a whole number from 1 up").arg(QLatin1String(k.iniKey));
            return false;
        }
        if (k.target)
            *k.target = int(n);
        else
            *k.target64 = n;
    }
    out.limits.maxBodyBytes = maxBody;

    if (out.legacyKey.isEmpty() || out.booksToken.isEmpty() || out.gatewaySecretKey.isEmpty()) {
        if (error)
            *error = QStringLiteral("the legacy key, the books token and the gateway secret key must be set");
        return false;
    }
    return true;
}

QString shellQuote(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
