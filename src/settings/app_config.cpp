/*
 * Builds the application's settings from three layered sources and checks them before use. load()
 * finds the INI file from --config or the platform config folder, reads each setting through
 * Sources, and checks the numbers, the key lengths, the trusted certificate and the four service
 * addresses. It then derives the data, cache and web folders and returns either a config or the
 * first error it meets. current() and setCurrent() share one function-local instance, created on
 * first call.
 */
#include "app_config.h"

#include "ini_file.h"
#include "logging/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSslCertificateExtension>
#include <QStandardPaths>

#include <limits>
#include <optional>

namespace {

// Made on first use, not at load: its certificate member starts the TLS
// backend, which must not happen before the application object exists.
AppConfig &currentConfig()
{
    static AppConfig config;
    return config;
}

// The first --config wins, in either form; a bare --config as the last argument is ignored. mid(9)
// skips the nine characters of "--config=", and an empty value counts as no file.
QString configFileFromArguments(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--config") && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (a.startsWith(QLatin1String("--config=")))
            return a.mid(9);
    }
    return {};
}

// Looks each name up in the environment, then the INI file, then the bundled defaults; a variable
// set to an empty text still wins over both files.
class Sources
{
public:
    Sources(const QProcessEnvironment &env, const QString &iniPath)
        : m_env(env)
        , m_ini(IniFile::read(iniPath))
        , m_defaults(IniFile::read(QStringLiteral(":/config/default.ini")))
    { }

    QString value(const QString &name) const
    {
        if (m_env.contains(name))
            return m_env.value(name);
        if (m_ini.contains(name))
            return m_ini.value(name);
        return m_defaults.value(name);
    }

private:
    // Only a reference: Sources must not outlive the environment it was given, which in load() is
    // a parameter of the same call.
    const QProcessEnvironment &m_env;
    IniFile m_ini;
    IniFile m_defaults;
};

// A URL must be absolute http(s); plain http is accepted only on loopback,
// since it would carry the bearer token in the clear.
QString checkUrl(const QString &name, const QUrl &url)
{
    // An empty setting gives no host, so each address checked here has to be set in some source.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return QStringLiteral("%1 must be an absolute http or https address.").arg(name);
    if (url.scheme() == QLatin1String("http") && !isLoopbackHost(url.host()))
        return QStringLiteral("%1 uses plain http to %2; only https is allowed for hosts other than "
                              "this machine, since the sign-in token would travel unencrypted.")
            .arg(name, url.host());
    return {};
}

// A whole number of at least 1 written in decimal, or nothing (the default).
std::optional<qint64> positiveNumber(const QString &text, QString *problem, const char *name)
{
    // Empty means unset: no problem is recorded and the caller keeps its default.
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // The upper bound is the int maximum even for the qint64 fields. "0", "-3" and "12ms" all
    // fail.
    if (!ok || n < 1 || n > std::numeric_limits<int>::max()) {
        *problem = QStringLiteral("%1 must be a whole number from 1 to %2.")
                       .arg(QLatin1String(name))
                       .arg(std::numeric_limits<int>::max());
        return std::nullopt;
    }
    return n;
}

// The one certificate of a PEM file, or an error: missing, too long, or
// holding no or several certificates.
QSslCertificate readCertificateFile(const QString &path, QString *error)
{
    // A certificate file is a couple of kilobytes; anything this long is not one.
    constexpr qint64 maxBytes = 64 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("RUVO_TRUSTED_CERTIFICATE: cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    // Reading one byte past the limit detects an oversized file: exactly 64 KiB is parsed, and 64
    // KiB plus one byte is refused without parsing.
    const QByteArray pem = file.read(maxBytes + 1);
    const QList<QSslCertificate> certificates
        = pem.size() > maxBytes ? QList<QSslCertificate>() : QSslCertificate::fromData(pem, QSsl::Pem);
    if (certificates.size() != 1 || certificates.constFirst().isNull()) {
        *error = QStringLiteral("RUVO_TRUSTED_CERTIFICATE: %1 must hold exactly one PEM certificate.").arg(path);
        return {};
    }
    // A server's own certificate, never an authority: trusted as one, it would
    // vouch for any certificate made with its key, for any host.
    for (const QSslCertificateExtension &extension : certificates.constFirst().extensions()) {
        // Only an extension whose ca flag is true makes the file refused; a certificate without
        // basicConstraints is accepted.
        if (extension.name() == QLatin1String("basicConstraints")
            && extension.value().toMap().value(QStringLiteral("ca")).toBool()) {
            *error = QStringLiteral("RUVO_TRUSTED_CERTIFICATE: %1 is a certificate authority; name the server's own "
                                    "certificate instead.")
                         .arg(path);
            return {};
        }
    }
    return certificates.constFirst();
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    // Matches only the exact name localhost, in any case; other names are not resolved, so they
    // count as remote.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

AppConfig::Result AppConfig::load(const QStringList &arguments, const QProcessEnvironment &environment)
{
    Result result;
    QString iniPath = configFileFromArguments(arguments);
    // A file named on the command line must exist, while a missing platform file only leaves the
    // INI source empty.
    if (!iniPath.isEmpty() && !QFileInfo::exists(iniPath)) {
        result.error = QStringLiteral("The settings file %1 does not exist.").arg(iniPath);
        return result;
    }
    if (iniPath.isEmpty()) {
        const QString platform = QStandardPaths::locate(QStandardPaths::AppConfigLocation, QStringLiteral("ruvo.ini"));
        iniPath = platform;
    }
    const Sources s(environment, iniPath);
    AppConfig &c = result.config;
    c.apiBaseUrl = QUrl(s.value(QStringLiteral("RUVO_API_BASE_URL")));
    c.legacyUrl = QUrl(s.value(QStringLiteral("RUVO_LEGACY_URL")));
    c.legacyKey = s.value(QStringLiteral("RUVO_LEGACY_KEY"));
    c.booksToken = s.value(QStringLiteral("RUVO_BOOKS_TOKEN"));
    c.contactUrl = QUrl(s.value(QStringLiteral("RUVO_CONTACT_URL")));
    c.gatewayBase = QUrl(s.value(QStringLiteral("RUVO_GATEWAY_BASE")));
    c.supportPhone1 = s.value(QStringLiteral("RUVO_SUPPORT_PHONE1"));
    c.supportPhone2 = s.value(QStringLiteral("RUVO_SUPPORT_PHONE2"));
    c.contactEmail1 = s.value(QStringLiteral("RUVO_CONTACT_EMAIL1"));
    c.contactEmail2 = s.value(QStringLiteral("RUVO_CONTACT_EMAIL2"));
    // Each failing number overwrites problem, so all three are read but only the last failure is
    // reported.
    QString problem;
    if (auto n
        = positiveNumber(s.value(QStringLiteral("RUVO_REQUEST_DEADLINE_MS")), &problem, "RUVO_REQUEST_DEADLINE_MS"))
        c.requestDeadlineMs = int(*n);
    if (auto n = positiveNumber(s.value(QStringLiteral("RUVO_MAX_ANSWER_BYTES")), &problem, "RUVO_MAX_ANSWER_BYTES"))
        c.maxAnswerBytes = *n;
    if (auto n = positiveNumber(s.value(QStringLiteral("RUVO_MAX_COVER_BYTES")), &problem, "RUVO_MAX_COVER_BYTES"))
        c.maxCoverBytes = *n;
    if (!problem.isEmpty()) {
        result.error = problem;
        return result;
    }
    // Both are fixed-length texts of the service: a wrong length is a broken
    // setting, and every request would carry it.
    if (c.legacyKey.size() != legacyKeyLength) {
        result.error = QStringLiteral("RUVO_LEGACY_KEY must be %1 characters long; it has %2.")
                           .arg(legacyKeyLength)
                           .arg(c.legacyKey.size());
        return result;
    }
    if (c.booksToken.size() != booksTokenLength) {
        result.error = QStringLiteral("RUVO_BOOKS_TOKEN must be %1 characters long; it has %2.")
                           .arg(booksTokenLength)
                           .arg(c.booksToken.size());
        return result;
    }
    // Only the exact lowercase text file selects the file store; any other value, empty included,
    // leaves it false.
    c.secretsInFile = s.value(QStringLiteral("RUVO_SECRET_STORE")) == QLatin1String("file");
    const QString certificateFile = s.value(QStringLiteral("RUVO_TRUSTED_CERTIFICATE"));
    if (!certificateFile.isEmpty()) {
        // readCertificateFile writes its message straight into result.error, which is tested next.
        c.trustedCertificate = readCertificateFile(certificateFile, &result.error);
        if (!result.error.isEmpty())
            return result;
    }

    c.dataDir = s.value(QStringLiteral("RUVO_DATA_DIR"));
    // Without RUVO_DATA_DIR, each folder comes from the platform; with it, the cache goes into its
    // cache subfolder and the web profile shares the data folder itself.
    if (c.dataDir.isEmpty()) {
        c.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        c.cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        c.webDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // With no documents folder there is no legacy web folder, and that empty path stays empty
        // below.
        if (!documents.isEmpty())
            c.legacyWebDir = QDir(documents).filePath(QStringLiteral("ruvo_webview"));
    } else {
        c.cacheDir = QDir(c.dataDir).filePath(QStringLiteral("cache"));
        c.webDir = c.dataDir;
        c.legacyWebDir = QDir(c.dataDir).filePath(QStringLiteral("ruvo_webview"));
    }
    // Makes each folder absolute and cleaned, so a relative RUVO_DATA_DIR is taken from the
    // current working folder; empty paths are left as they are.
    for (QString *folder : {&c.dataDir, &c.cacheDir, &c.webDir, &c.legacyWebDir}) {
        if (!folder->isEmpty())
            *folder = QDir::cleanPath(QDir(*folder).absolutePath());
    }

    // Checked after the returns above, so a bad number, key or certificate is reported before a
    // bad address.
    const std::pair<const char *, QUrl> urls[] = {
        {"RUVO_API_BASE_URL", c.apiBaseUrl},
        {"RUVO_LEGACY_URL", c.legacyUrl},
        {"RUVO_CONTACT_URL", c.contactUrl},
        {"RUVO_GATEWAY_BASE", c.gatewayBase},
    };
    for (const auto &[name, url] : urls) {
        const QString problem = checkUrl(QString::fromLatin1(name), url);
        if (!problem.isEmpty()) {
            result.error = problem;
            return result;
        }
    }
    // A trailing slash keeps the last path segment when relative paths are resolved against the
    // base: books against /api gives /books, but against /api/ it gives /api/books.
    if (!c.apiBaseUrl.path().endsWith(QLatin1Char('/')))
        c.apiBaseUrl.setPath(c.apiBaseUrl.path() + QLatin1Char('/'));
    qCInfo(lcConfig).noquote() << "REST API" << c.apiBaseUrl.toString() << "legacy" << c.legacyUrl.toString() << "data"
                               << c.dataDir;
    return result;
}

const AppConfig &AppConfig::current()
{
    return currentConfig();
}

void AppConfig::setCurrent(const AppConfig &config)
{
    // Replaces the shared instance in place, so a reference returned by current() before this call
    // sees the new values.
    currentConfig() = config;
}
