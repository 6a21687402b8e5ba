#include "standin_process.h"

#include "services/http/server_trust.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#ifndef RUVO_STANDIN_EXE
#define RUVO_STANDIN_EXE "ruvo-standin" // looked up on PATH
#endif

StandinProcess::StandinProcess(const QString &dataDir, const QStringList &extraArguments)
    : m_dataDir(dataDir)
    , m_extra(extraArguments)
{
    if (m_dataDir.isEmpty()) {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_dataDir = m_tmp->path();
    }
}

StandinProcess::~StandinProcess()
{
    stop();
}

bool StandinProcess::start(int timeoutMs)
{
    m_process.setProgram(QStringLiteral(RUVO_STANDIN_EXE));
    m_process.setArguments(QStringList {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--gateway-port"),
                               QStringLiteral("0"), QStringLiteral("--data"), m_dataDir, QStringLiteral("--quiet")}
        + m_extra);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("the stand-in did not start: ") + m_process.errorString();
        return false;
    }
    // Lines: RUVO_NAME='value' (shell-quoted), comments starting with '#', then "# ready".
    static const QRegularExpression line(QStringLiteral(R"(^(RUVO_[A-Z0-9_]+)='((?:[^']|'\\'')*)'$)"));
    QDeadlineTimer deadline(timeoutMs);
    QByteArray pending;
    while (!deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_process.state() != QProcess::Running)
                break;
            continue;
        }
        pending += m_process.readAllStandardOutput();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString text = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (text == QLatin1String("# ready")) {
                // Over HTTPS: the test's own requests trust it as the client does.
                const QString certificate = setting(QStringLiteral("RUVO_TRUSTED_CERTIFICATE"));
                if (!certificate.isEmpty()) {
                    QFile pem(certificate);
                    if (pem.open(QIODevice::ReadOnly))
                        ServerTrust::setExtraCertificate(QSslCertificate(pem.readAll()));
                }
                return true;
            }
            static const QString listening = QStringLiteral("# ruvo-standin service on ");
            if (text.startsWith(listening))
                m_directOrigin = text.mid(listening.size());
            const QRegularExpressionMatch m = line.match(text);
            if (m.hasMatch())
                m_settings.insert(m.captured(1), m.captured(2).replace(QStringLiteral("'\\''"), QStringLiteral("'")));
        }
    }
    m_error = QStringLiteral("the stand-in did not report ready");
    stop();
    return false;
}

void StandinProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QProcessEnvironment StandinProcess::settings() const
{
    return m_settings;
}

QUrl StandinProcess::serviceUrl(const QString &path) const
{
    // Straight to the port it listens on, past anything that stands in between.
    QUrl url(m_directOrigin);
    url.setPath(path.section(QLatin1Char('?'), 0, 0));
    url.setQuery(path.section(QLatin1Char('?'), 1));
    return url;
}

AppConfig StandinProcess::clientConfig(const QString &clientDataDir) const
{
    QProcessEnvironment env = m_settings;
    env.insert(QStringLiteral("RUVO_DATA_DIR"), clientDataDir);
    env.insert(QStringLiteral("RUVO_SECRET_STORE"), QStringLiteral("file"));
    AppConfig::Result result = AppConfig::load({}, env);
    Q_ASSERT_X(result.error.isEmpty(), "StandinProcess::clientConfig", qPrintable(result.error));
    return result.config;
}

namespace {
QByteArray waitFor(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}
} // namespace

QJsonObject StandinProcess::getJson(const QString &path) const
{
    QNetworkAccessManager nam;
    return QJsonDocument::fromJson(waitFor(nam.get(QNetworkRequest(serviceUrl(path))))).object();
}

bool StandinProcess::postJson(const QString &path, const QJsonObject &body) const
{
    QNetworkAccessManager nam;
    QNetworkRequest request(serviceUrl(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

int StandinProcess::requestCount(const QString &path) const
{
    const QJsonObject stats = getJson(QStringLiteral("/dev/stats"));
    for (const char *group : {"requests", "covers", "books"}) {
        const QJsonValue v = stats.value(QLatin1String(group)).toObject().value(path);
        if (v.isDouble())
            return v.toInt();
    }
    return 0;
}

bool StandinProcess::writeSignedInSession(const QString &clientDataDir, const QString &email) const
{
    QString userId;
    const QString token = signIn(email, &userId);
    QFile file(QDir(clientDataDir).filePath(QStringLiteral("session.json")));
    if (token.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    // As the client's own sign-in leaves it: the token, the address and the id.
    file.write(
        QJsonDocument(QJsonObject {{QStringLiteral("/is_login-key"), true}, {QStringLiteral("/token-key"), token},
                          {QStringLiteral("/email-key"), email}, {QStringLiteral("/id-key"), userId}})
            .toJson(QJsonDocument::Compact));
    return true;
}

QString StandinProcess::mailedCode(const QString &email) const
{
    QNetworkAccessManager nam;
    QString code;
    const QJsonValue outbox = QJsonDocument::fromJson(
        waitFor(nam.get(QNetworkRequest(
            serviceUrl(QStringLiteral("/dev/outbox?email=") + QString::fromUtf8(QUrl::toPercentEncoding(email)))))))
                                  .toVariant()
                                  .toJsonValue();
    const QJsonArray mails
        = outbox.isArray() ? outbox.toArray() : outbox.toObject().value(QStringLiteral("data")).toArray();
    for (const QJsonValue &mail : mails)
        code = mail.toObject().value(QStringLiteral("code")).toString(); // the newest is last
    return code;
}

QString StandinProcess::signIn(const QString &email, QString *userId) const
{
    QNetworkAccessManager nam;
    const auto post = [&](const QString &path, const QJsonObject &body) {
        QNetworkRequest request(serviceUrl(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return QJsonDocument::fromJson(waitFor(nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact))))
            .object();
    };
    const QJsonObject login = post(QStringLiteral("/api/users/auth/login"),
        {{QStringLiteral("email"), email}, {QStringLiteral("uuid"), QStringLiteral("test-device")}});
    const QString token
        = login.value(QStringLiteral("data")).toObject().value(QStringLiteral("access_token")).toString();
    if (token.isEmpty())
        return {};
    if (userId) {
        const QJsonValue id = login.value(QStringLiteral("data"))
                                  .toObject()
                                  .value(QStringLiteral("user"))
                                  .toObject()
                                  .value(QStringLiteral("id"));
        *userId = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
    }
    const QString code = mailedCode(email);
    if (code.isEmpty())
        return {};
    const QJsonObject verified = post(QStringLiteral("/api/users/auth/verify-email-code"),
        {{QStringLiteral("email"), email}, {QStringLiteral("code"), code}});
    return verified.value(QStringLiteral("success")).toBool() ? token : QString();
}
