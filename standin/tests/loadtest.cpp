// Load test: starts ruvo-standin, signs a user in, then lets 100 clients
// each send 50 requests (profile, ListClasses, RegPush) at the same time.
// Every answer must be a success and every RegPush must be stored.
// Usage: standin_load_test path/to/ruvo-standin
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kClients = 100;
constexpr int kRequestsPerClient = 50;
constexpr int kTimeLimitMs = 90000;

QTextStream out(stdout);

struct Env {
    QMap<QString, QString> settings;
    QString origin;
    QString token;
};

[[noreturn]] void die(const QString &why)
{
    out << "FAIL: " << why << Qt::endl;
    std::exit(1);
}

QByteArray wait(QNetworkReply *reply, int *status = nullptr)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!reply->isFinished())
        die(QStringLiteral("no answer from %1").arg(reply->url().toString()));
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

QHttpMultiPart *form(const QList<QPair<QString, QString>> &fields)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multi->append(part);
    }
    return multi;
}

QNetworkReply *postForm(QNetworkAccessManager &nam, const QString &url,
                        const QList<QPair<QString, QString>> &fields)
{
    QHttpMultiPart *multi = form(fields);
    QNetworkReply *reply = nam.post(QNetworkRequest(QUrl(url)), multi);
    multi->setParent(reply);
    return reply;
}

// One client: its own connection, its requests one after the other.
class Client : public QObject {
public:
    Client(int id, const Env &env, std::function<void(Client *)> done)
        : m_id(id), m_env(env), m_done(std::move(done)) {}

    void next()
    {
        if (m_sent == kRequestsPerClient) {
            m_done(this);
            return;
        }
        const int i = m_sent++;
        QNetworkReply *reply = nullptr;
        switch (i % 3) {
        case 0: {
            QNetworkRequest req(QUrl(m_env.settings.value("RUVO_API_BASE_URL") + "users/auth/profile"));
            req.setRawHeader("Authorization", "Bearer " + m_env.token.toUtf8());
            req.setRawHeader("Accept", "application/json");
            reply = m_nam.get(req);
            break;
        }
        case 1:
            reply = postForm(m_nam, m_env.settings.value("RUVO_LEGACY_URL"),
                             {{"Action", "ListClasses"}, {"auth", m_env.settings.value("RUVO_LEGACY_KEY")}});
            break;
        default:
            reply = postForm(m_nam, m_env.settings.value("RUVO_LEGACY_URL"),
                             {{"Action", "RegPush"}, {"uuid", QStringLiteral("load-%1-%2").arg(m_id).arg(i)},
                              {"platform", "ios"}, {"auth", m_env.settings.value("RUVO_LEGACY_KEY")}});
            ++m_pushes;
            break;
        }
        connect(reply, &QNetworkReply::finished, this, [this, reply, i] {
            check(reply, i);
            reply->deleteLater();
            next();
        });
    }

    int errors = 0;
    QString firstError;
    int pushes() const { return m_pushes; }

private:
    void check(QNetworkReply *reply, int i)
    {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        const bool ok = reply->error() == QNetworkReply::NoError && status == 200
            && (i % 3 == 0 ? body.value("success").toBool() && body.value("data").toObject().value("id").isDouble()
                           : body.value("status").toString() == QLatin1String("success"));
        if (!ok) {
            if (!errors)
                firstError = QStringLiteral("client %1 request %2: status %3, %4").arg(m_id).arg(i).arg(status)
                                 .arg(reply->errorString());
            ++errors;
        }
    }

    int m_id;
    const Env &m_env;
    std::function<void(Client *)> m_done;
    QNetworkAccessManager m_nam;
    int m_sent = 0;
    int m_pushes = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        die("usage: standin_load_test path/to/ruvo-standin");

    QTemporaryDir dir;
    QProcess standin;
    standin.setProgram(QString::fromLocal8Bit(argv[1]));
    standin.setArguments({"--port", "0", "--gateway-port", "0", "--data", dir.path(), "--quiet"});
    standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    standin.start();
    if (!standin.waitForStarted(5000))
        die("ruvo-standin did not start");

    Env env;
    QByteArray printed;
    QElapsedTimer startClock;
    startClock.start();
    while (!printed.contains("# ready")) {
        if (startClock.elapsed() > 5000 || standin.state() != QProcess::Running)
            die("no settings printed");
        standin.waitForReadyRead(200);
        printed += standin.readAllStandardOutput();
    }
    for (const QByteArray &line : printed.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (line.startsWith("RUVO_") && eq > 0)
            env.settings.insert(QString::fromUtf8(line.left(eq)),
                                QString::fromUtf8(line.mid(eq + 1)).remove(QLatin1Char('\'')));
    }
    env.origin = env.settings.value("RUVO_API_BASE_URL").chopped(QStringLiteral("api/").size());
    // The process must keep running while its output is not read.
    QObject::connect(&standin, &QProcess::readyReadStandardOutput, [&] { standin.readAllStandardOutput(); });

    // Sign in the active demo account.
    QNetworkAccessManager nam;
    const QString api = env.settings.value("RUVO_API_BASE_URL");
    const QJsonObject login = QJsonDocument::fromJson(
        wait(postForm(nam, api + "users/auth/login", {{"email", "active@example.com"}, {"uuid", "load"}}))).object();
    env.token = login.value("data").toObject().value("access_token").toString();
    const QJsonArray mails = QJsonDocument::fromJson(
        wait(nam.get(QNetworkRequest(QUrl(env.origin + "dev/outbox"))))).array();
    const QString code = mails.last().toObject().value("code").toString();
    const QJsonObject verified = QJsonDocument::fromJson(
        wait(postForm(nam, api + "users/auth/verify-email-code", {{"code", code}, {"email", "active@example.com"}})))
        .object();
    if (env.token.isEmpty() || !verified.value("success").toBool())
        die("could not sign in the demo account");

    std::vector<std::unique_ptr<Client>> clients;
    int finished = 0;
    QElapsedTimer clock;
    clock.start();
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<Client>(c, env, [&](Client *) {
            if (++finished == kClients)
                app.quit();
        }));
    }
    for (auto &client : clients)
        client->next();
    QTimer::singleShot(kTimeLimitMs, &app, [&] { die(QStringLiteral("only %1 of %2 clients finished in time")
                                                         .arg(finished).arg(kClients)); });
    app.exec();
    const qint64 elapsed = clock.elapsed();

    int errors = 0;
    int pushes = 0;
    QString firstError;
    for (auto &client : clients) {
        errors += client->errors;
        pushes += client->pushes();
        if (firstError.isEmpty())
            firstError = client->firstError;
    }
    const QJsonArray stored = QJsonDocument::fromJson(
        wait(nam.get(QNetworkRequest(QUrl(env.origin + "dev/pushes"))))).array();
    QSet<QString> uuids;
    for (const QJsonValue &v : stored)
        uuids.insert(v.toObject().value("uuid").toString());

    out << kClients * kRequestsPerClient << " requests from " << kClients << " clients in " << elapsed
        << " ms; errors: " << errors << "; pushes sent " << pushes << ", stored " << stored.size()
        << " (" << uuids.size() << " distinct)" << Qt::endl;
    standin.kill();
    standin.waitForFinished(3000);
    if (errors)
        die(firstError);
    if (stored.size() != pushes || uuids.size() != pushes)
        die("lost or doubled writes");
    out << "load passed" << Qt::endl;
    return 0;
}
