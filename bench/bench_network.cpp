// The client over a distant link: the stand-in served over HTTPS behind the
// network shaper, at chosen round trips, along three roads a pupil takes:
//   start  a signed-in start, from the first byte on the wire to the class list shown
//   books  class, semester, its books with every cover shown
//   warm   the same again after a restart of the picture memory (covers from the disk)
// For each: time, connections opened (each one a TLS handshake), bytes, CPU
// time of this process (the shaper's share included), and the ratio to the
// road's floor: one TCP and one TLS handshake (a round trip each) per origin,
// plus one round trip per request that must wait for another, plus the same
// road's time with no delay on the link (screens, transitions, decoding),
// measured first in the same run.
//
// It builds against this tree and against an older one (scripts/bench.sh
// --baseline REV), so it uses only what both have: the client window, the
// shaper and the image cache's reset.
//
// Usage: bench_network --standin PATH [--rtt 20,100,300] [--runs 3] [--label NAME]
#include "bench_common.h"
#include "client_window.h"
#include "network_shaper.h"
#include "services/http/http_client.h"
#include "test_probe.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

struct Road
{
    const char *name;
    int floorRoundTrips; // handshakes (TCP, TLS) plus requests that wait on another
};
const Road roads[] = {{"start", 2 + 2}, {"books", 2 + 2}, {"warm", 2 + 1}};

struct Figures
{
    double ms = 0;
    int connections = 0;
    qint64 bytesUp = 0;
    qint64 bytesDown = 0;
    int coverRequests = 0;
    double cpuMs = 0;
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QJsonDocument waitDocument(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll());
}

QJsonObject waitJson(QNetworkReply *reply)
{
    return waitDocument(reply).object();
}

// The stand-in over HTTPS, reached by the client through the shaper.
class Service
{
public:
    bool start(const QString &program, quint16 shaperPort)
    {
        m_port = freePort();
        m_process.setProgram(program);
        m_process.setArguments({"--https", "--port", QString::number(m_port), "--gateway-port", "0", "--data",
            m_data.path(), "--quiet", "--public-origin", QStringLiteral("https://127.0.0.1:%1").arg(shaperPort)});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        static const QRegularExpression line(QStringLiteral(R"(^(RUVO_[A-Z0-9_]+)='([^']*)'$)"));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000 && m_process.waitForReadyRead(15000)) {
            out += m_process.readAllStandardOutput();
            if (out.contains("# ready\n"))
                break;
        }
        for (const QByteArray &l : out.split('\n')) {
            const auto m = line.match(QString::fromUtf8(l));
            if (m.hasMatch())
                m_settings.insert(m.captured(1), m.captured(2));
        }
        if (!out.contains("# ready\n"))
            return false;
        // The client of an older tree cannot be told which certificate to
        // trust; this process trusts it for every client it holds.
        QFile pem(m_settings.value(QStringLiteral("RUVO_TRUSTED_CERTIFICATE")));
        if (!pem.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
        authorities.append(QSslCertificate(pem.readAll()));
        tls.setCaCertificates(authorities);
        QSslConfiguration::setDefaultConfiguration(tls);
        return true;
    }

    ~Service()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    quint16 port() const { return m_port; }

    // Straight to the service, past the shaper.
    QUrl direct(const QString &path) const
    {
        QUrl url(QStringLiteral("https://127.0.0.1:%1").arg(m_port));
        url.setPath(path.section('?', 0, 0));
        url.setQuery(path.section('?', 1));
        return url;
    }

    // Signs the account in and writes the session a signed-in client starts with.
    bool writeSession(const QString &folder, const QString &email)
    {
        QNetworkAccessManager nam;
        const auto post = [&](const QString &path, const QJsonObject &body) {
            QNetworkRequest request(direct(path));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            return waitJson(nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        };
        const QJsonObject login = post("/api/users/auth/login", {{"email", email}, {"uuid", "bench"}});
        const QJsonObject data = login.value("data").toObject();
        const QString token = data.value("access_token").toString();
        const QJsonDocument outbox = waitDocument(nam.get(QNetworkRequest(direct("/dev/outbox?email=" + email))));
        const QJsonArray mails = outbox.isArray() ? outbox.array() : outbox.object().value("data").toArray();
        QString code;
        for (const QJsonValue &mail : mails)
            code = mail.toObject().value("code").toString();
        post("/api/users/auth/verify-email-code", {{"code", code}, {"email", email}});
        QFile file(QDir(folder).filePath("session.json"));
        if (token.isEmpty() || !file.open(QIODevice::WriteOnly))
            return false;
        QJsonValue id = data.value("user").toObject().value("id");
        file.write(QJsonDocument(QJsonObject {{"/is_login-key", true}, {"/token-key", token}, {"/email-key", email},
                                     {"/id-key", id.isDouble() ? QString::number(id.toInt()) : id.toString()}})
                       .toJson(QJsonDocument::Compact));
        return true;
    }

    int coverRequests()
    {
        QNetworkAccessManager nam;
        const QJsonObject covers = waitJson(nam.get(QNetworkRequest(direct("/dev/stats")))).value("covers").toObject();
        int n = 0;
        for (const QJsonValue &v : covers)
            n += v.toInt();
        return n;
    }

    AppConfig clientConfig(const QString &folder) const
    {
        QProcessEnvironment env = m_settings;
        env.insert("RUVO_DATA_DIR", folder);
        env.insert("RUVO_SECRET_STORE", "file");
        return AppConfig::load({}, env).config;
    }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    quint16 m_port = 0;
    QProcessEnvironment m_settings;
};

QList<QQuickItem *> findAll(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    if (!root)
        return out;
    if (root->objectName() == name && root->isVisible())
        out.append(root);
    for (QQuickItem *child : root->childItems())
        out += findAll(child, name);
    return out;
}

// Milliseconds on `clock` at the first frame drawn once `shown` holds; -1 on time-out.
double whenShown(QQuickWindow *window, const QElapsedTimer &clock, const std::function<bool()> &shown)
{
    double at = -1;
    QEventLoop loop;
    const auto check = [&] {
        if (at < 0 && shown()) {
            at = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    };
    const QMetaObject::Connection frames = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, check);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    window->update();
    check();
    if (at < 0)
        loop.exec();
    QObject::disconnect(frames);
    return at;
}

bool allCoversLoaded(QQuickWindow *window)
{
    const QList<QQuickItem *> covers = findAll(window->contentItem(), "cover");
    return !covers.isEmpty() && std::all_of(covers.cbegin(), covers.cend(), [](QQuickItem *c) {
        return c->property("status").toString() == QLatin1String("loaded");
    });
}

// One client run: the three roads, their figures in order. One stand-in and
// one shaper serve every run (a certificate made once); each run starts with
// no pooled connection and empty caches.
QList<Figures> runOnce(Service &service, NetworkShaper &shaper, QString *error)
{
    HttpClient::network()->clearConnectionCache();
    QTemporaryDir data;
    if (!service.writeSession(data.path(), "active@example.com")) {
        *error = "sign-in failed";
        return {};
    }
    const AppConfig config = service.clientConfig(data.path());

    QList<Figures> out;
    QElapsedTimer clock;
    qint64 cpuAtStart = 0;
    int coversAtStart = 0;
    const auto begin = [&] {
        shaper.resetCounters();
        coversAtStart = service.coverRequests();
        cpuAtStart = bench::cpuTicks();
        clock.start();
    };
    const auto end = [&](double ms) {
        Figures f;
        f.ms = ms;
        f.connections = shaper.connections();
        f.bytesUp = shaper.bytesUp();
        f.bytesDown = shaper.bytesDown();
        f.cpuMs = double(bench::cpuTicks() - cpuAtStart) * 1000.0 / double(sysconf(_SC_CLK_TCK));
        f.coverRequests = service.coverRequests() - coversAtStart;
        out.append(f);
    };

    TestProbe::resetImageCache();
    const int coversBefore = service.coverRequests();
    auto client = std::make_unique<ClientWindow>(config);
    // Start: the clock runs from the first connection (the splash's profile
    // check), not through the splash's own fixed wait.
    shaper.resetCounters();
    if (!QTest::qWaitFor([&] { return shaper.connections() > 0; }, 30000)) {
        *error = "no connection from the client";
        return {};
    }
    cpuAtStart = bench::cpuTicks();
    coversAtStart = coversBefore;
    clock.start();
    end(whenShown(client->window, clock, [&] { return client->item("classCard") != nullptr; }));
    if (out.constLast().ms < 0) {
        *error = "the class list did not show";
        return {};
    }

    // Books: class, first semester, the grid with every cover.
    const auto books = [&] {
        begin();
        client->click(client->item("classCard"));
        if (!QTest::qWaitFor([&] { return client->item("semesterCard0") != nullptr; }, 60000))
            return -1.0;
        client->click(client->item("semesterCard0"));
        if (!QTest::qWaitFor([&] { return client->item("cover") != nullptr; }, 60000))
            return -1.0;
        return whenShown(client->window, clock, [&] {
            return client->topScreen() && client->topScreen()->objectName() == "screen:ClassBooksScreen"
                && allCoversLoaded(client->window);
        });
    };
    end(books());
    if (out.constLast().ms < 0) {
        *error = "the books did not show";
        return {};
    }

    // Warm: the client started again (pictures no longer in memory), the same road.
    client.reset();
    TestProbe::resetImageCache();
    client = std::make_unique<ClientWindow>(config);
    if (!QTest::qWaitFor([&] { return client->item("classCard") != nullptr; }, 60000)) {
        *error = "the second start did not reach the class list";
        return {};
    }
    end(books());
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"standin", "the ruvo-standin program", "PATH"},
        {"rtt", "round trips in ms", "LIST", "20,100,300"}, {"runs", "runs per round trip", "N", "3"},
        {"label", "name of this client in the figures", "NAME", "client"}});
    parser.process(app);
    // The figures only: no request log, no screen log.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nruvo.*.info=false"));
    const QString label = parser.value("label");
    const int runs = parser.value("runs").toInt();

    NetworkShaper shaper(0, NetworkShaper::Shape {});
    Service service;
    if (!service.start(parser.value("standin"), shaper.port())) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    shaper.setTargetPort(service.port());

    QList<double> local; // each road's median with no delay: what no network can save
    QStringList roundTrips = parser.value("rtt").split(',');
    roundTrips.prepend(QStringLiteral("0"));
    for (const QString &rttText : roundTrips) {
        const int rtt = rttText.toInt();
        QList<QList<Figures>> all;
        for (int run = 0; run < runs; ++run) {
            QString error;
            NetworkShaper::Shape shape;
            shape.roundTripMs = rtt;
            shape.tcpHandshake = true;
            shaper.setShape(shape);
            const QList<Figures> figures = runOnce(service, shaper, &error);
            if (figures.size() != 3
                || std::any_of(figures.cbegin(), figures.cend(), [](const Figures &f) { return f.ms < 0; })) {
                std::fprintf(stderr, "%s at %d ms: run %d failed: %s\n", qPrintable(label), rtt, run + 1,
                    qPrintable(error.isEmpty() ? QStringLiteral("a road did not finish") : error));
                return 1;
            }
            all.append(figures);
        }
        for (int r = 0; r < 3; ++r) {
            QList<double> ms, cpu;
            for (const auto &figures : all) {
                ms.append(figures[r].ms);
                cpu.append(figures[r].cpuMs);
            }
            const Figures &last = all.constLast()[r];
            const double median = bench::summarize(ms).median;
            if (rtt == 0)
                local.append(median);
            const double floor = double(roads[r].floorRoundTrips * rtt) + local.value(r);
            std::printf("%s, %d ms round trip, %s: %.0f ms (floor %.0f ms, %.2fx), %d connection(s), "
                        "%lld B up, %lld B down, %d cover request(s), CPU %.0f ms\n",
                qPrintable(label), rtt, roads[r].name, median, floor, median / floor, last.connections, last.bytesUp,
                last.bytesDown, last.coverRequests, bench::summarize(cpu).median);
            std::printf("NET,%s,%d,%s,%.1f,%.0f,%d,%lld,%lld,%d,%.0f\n", qPrintable(label), rtt, roads[r].name, median,
                floor, last.connections, last.bytesUp, last.bytesDown, last.coverRequests,
                bench::summarize(cpu).median);
            std::fflush(stdout);
        }
    }
    return 0;
}
