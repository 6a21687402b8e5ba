// Load test: starts ruvo-standin, signs a user in, then lets 100 clients
// each send 50 requests (profile, ListClasses, RegPush, a TeleLink payment)
// at the same time. Every answer must be a success and every RegPush and
// every payment must be stored. Prints requests a second and the p50/p99
// answer times.
// Usage: standin_load_test path/to/ruvo-standin [clients [requests-per-client]]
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
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Not const because the command line may override it.
int kClients = 100;
// At least kKinds when set from the command line, so each kind runs at least once per client.
int kRequestsPerClient = 50;
// Limit for the whole run; past it the test dies with the count of finished clients.
constexpr int kTimeLimitMs = 90000;
// Request i of a client is of kind i % 4.
constexpr int kKinds = 4; // profile, ListClasses, RegPush, TeleLink payment

QTextStream out(stdout);

struct Env
{
    QMap<QString, QString> settings;
    QString origin;
    QString token;
};

[[noreturn]] void die(const QString &why)
{
    out << "FAIL: " << why << Qt::endl;
    std::exit(1);
}

// Waits up to 10 s; status is filled only when a pointer is given.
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

// The caller must parent the result to the reply that sends it.
QHttpMultiPart *form(const QList<QPair<QString, QString>> &fields)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        multi->append(part);
    }
    return multi;
}

// Sends no Authorization header, so it is used only for calls that need none.
QNetworkReply *postForm(QNetworkAccessManager &nam, const QString &url, const QList<QPair<QString, QString>> &fields)
{
    QHttpMultiPart *multi = form(fields);
    QNetworkReply *reply = nam.post(QNetworkRequest(QUrl(url)), multi);
    multi->setParent(reply);
    return reply;
}

// One client: its own connection, its requests one after the other.
class Client : public QObject
{
public:
    // env is held by reference and must outlive the client; done runs once, after the last answer.
    Client(int id, const Env &env, std::function<void(Client *)> done)
        : m_id(id)
        , m_env(env)
        , m_done(std::move(done))
    { }

    // Sends one request and, from its finished handler, the next, so a client never has two in
    // flight; with 50 requests indices 2, 6, ..., 46 give 12 RegPush and 3, 7, ..., 47 give 12
    // payments.
    void next()
    {
        if (m_sent == kRequestsPerClient) {
            m_done(this);
            return;
        }
        const int i = m_sent++;
        QNetworkReply *reply = nullptr;
        // One timer is enough because only one request of this client is outstanding at a time.
        m_clock.start();
        switch (i % kKinds) {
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
        case 2:
            reply = postForm(m_nam, m_env.settings.value("RUVO_LEGACY_URL"),
                {{"Action", "RegPush"}, {"uuid", QStringLiteral("load-%1-%2").arg(m_id).arg(i)}, {"platform", "ios"},
                    {"auth", m_env.settings.value("RUVO_LEGACY_KEY")}});
            // Counted when sent, not when answered, so a failed request also raises the number
            // expected in the store.
            ++m_pushes;
            break;
        default: {
            QNetworkRequest req(QUrl(m_env.settings.value("RUVO_API_BASE_URL") + "users/auth/pay"));
            req.setRawHeader("Authorization", "Bearer " + m_env.token.toUtf8());
            QHttpMultiPart *multi
                = form({{"plan_id", "1"}, {"code", ""}, {"payment_details", ""}, {"type", "telelink"}});
            reply = m_nam.post(req, multi);
            multi->setParent(reply);
            ++m_orders;
            break;
        }
        }
        connect(reply, &QNetworkReply::finished, this, [this, reply, i] {
            // Latency is kept in microseconds and recorded for failed requests too.
            latencies.push_back(m_clock.nsecsElapsed() / 1000);
            check(reply, i);
            reply->deleteLater();
            next();
        });
    }

    int errors = 0;
    QString firstError;
    std::vector<qint64> latencies; // microseconds
    int pushes() const { return m_pushes; }
    int orders() const { return m_orders; }

private:
    void check(QNetworkReply *reply, int i)
    {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        // Kinds 0 and 3 must answer success true with a numeric data.id; kinds 1 and 2 must answer
        // status "success"; any network error or non-200 status fails.
        const bool ok = reply->error() == QNetworkReply::NoError && status == 200
            && (i % kKinds == 0 || i % kKinds == 3
                    ? body.value("success").toBool() && body.value("data").toObject().value("id").isDouble()
                    : body.value("status").toString() == QLatin1String("success"));
        // Only the first failure's text is kept; later ones only raise the count.
        if (!ok) {
            if (!errors)
                firstError = QStringLiteral("client %1 request %2: status %3, %4")
                                 .arg(m_id)
                                 .arg(i)
                                 .arg(status)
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
    int m_orders = 0;
    QElapsedTimer m_clock;
};

qint64 percentile(std::vector<qint64> &values, double p)
{
    if (values.empty())
        return 0;
    // Index floor(p * n) clamped to n - 1, e.g. 5000 values with p 0.99 give index 4950;
    // nth_element reorders the caller's vector.
    const size_t k = std::min(values.size() - 1, size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + qptrdiff(k), values.end());
    return values[k];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        die("usage: standin_load_test path/to/ruvo-standin [clients [requests-per-client]]");
    if (argc > 2)
        kClients = std::max(1, QByteArray(argv[2]).toInt());
    if (argc > 3)
        kRequestsPerClient = std::max(kKinds, QByteArray(argv[3]).toInt());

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
        // Gives up after 5 s or when the process has exited before printing "# ready".
        if (startClock.elapsed() > 5000 || standin.state() != QProcess::Running)
            die("no settings printed");
        standin.waitForReadyRead(200);
        printed += standin.readAllStandardOutput();
    }
    for (const QByteArray &line : printed.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Lines such as RUVO_NAME='value' become entries with the quotes removed.
        if (line.startsWith("RUVO_") && eq > 0)
            env.settings.insert(
                QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).remove(QLatin1Char('\'')));
    }
    // Chops the four characters of "api/" so the dev endpoints can be reached under the server
    // root.
    env.origin = env.settings.value("RUVO_API_BASE_URL").chopped(QStringLiteral("api/").size());
    // The process must keep running while its output is not read.
    QObject::connect(&standin, &QProcess::readyReadStandardOutput, [&] { standin.readAllStandardOutput(); });

    // Sign in the active demo account.
    QNetworkAccessManager nam;
    // The demo account is signed in once and its token shared by every client.
    const QString api = env.settings.value("RUVO_API_BASE_URL");
    const QJsonObject login = QJsonDocument::fromJson(
        wait(postForm(nam, api + "users/auth/login", {{"email", "active@example.com"}, {"uuid", "load"}})))
                                  .object();
    env.token = login.value("data").toObject().value("access_token").toString();
    const QJsonArray mails
        = QJsonDocument::fromJson(wait(nam.get(QNetworkRequest(QUrl(env.origin + "dev/outbox"))))).array();
    // The verification code is the last entry of the dev outbox.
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
        // The last client to finish ends the event loop.
        clients.push_back(std::make_unique<Client>(c, env, [&](Client *) {
            if (++finished == kClients)
                app.quit();
        }));
    }
    for (auto &client : clients)
        client->next();
    // die exits the process at once, so a stalled run ends here with the count reached so far.
    QTimer::singleShot(kTimeLimitMs, &app,
        [&] { die(QStringLiteral("only %1 of %2 clients finished in time").arg(finished).arg(kClients)); });
    app.exec();
    const qint64 elapsed = clock.elapsed();

    int errors = 0;
    int pushes = 0;
    int orders = 0;
    QString firstError;
    std::vector<qint64> latencies;
    for (auto &client : clients) {
        errors += client->errors;
        pushes += client->pushes();
        orders += client->orders();
        latencies.insert(latencies.end(), client->latencies.begin(), client->latencies.end());
        if (firstError.isEmpty())
            firstError = client->firstError;
    }
    const QJsonArray stored
        = QJsonDocument::fromJson(wait(nam.get(QNetworkRequest(QUrl(env.origin + "dev/pushes"))))).array();
    QSet<QString> uuids;
    for (const QJsonValue &v : stored)
        uuids.insert(v.toObject().value("uuid").toString());

    const QJsonArray storedOrders
        = QJsonDocument::fromJson(wait(nam.get(QNetworkRequest(QUrl(env.origin + "dev/orders"))))).array();
    const int requests = kClients * kRequestsPerClient;
    // Sent minus stored for both kinds; duplicates in the store can make this negative, so the
    // final check compares counts directly.
    const int lost = int(pushes - uuids.size()) + int(orders - storedOrders.size());
    out << requests << " requests from " << kClients << " clients in " << elapsed
        << " ms: " << qRound64(requests * 1000.0 / std::max<qint64>(1, elapsed)) << " requests/s, p50 "
        << percentile(latencies, 0.50) / 1000.0 << " ms, p99 " << percentile(latencies, 0.99) / 1000.0
        << " ms; errors: " << errors << "; pushes sent " << pushes << ", stored " << stored.size() << " ("
        << uuids.size() << " distinct); payments sent " << orders << ", stored " << storedOrders.size()
        << "; lost writes: " << lost << Qt::endl;
    // Stopped before the checks so no failure path below leaves it running.
    standin.kill();
    standin.waitForFinished(3000);
    if (errors)
        die(firstError);
    // Equality catches doubled writes too: more stored pushes than sent, or repeated uuids, fail
    // as well as missing ones.
    if (stored.size() != pushes || uuids.size() != pushes || storedOrders.size() != orders)
        die("lost or doubled writes");
    out << "load passed" << Qt::endl;
    return 0;
}
