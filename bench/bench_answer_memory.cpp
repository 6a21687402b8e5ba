// Peak memory of one REST call per byte of answer: a child process serves a
// JSON answer of the given size on 127.0.0.1; this process fetches it through
// the client (request log on, as in a normal run) and reads the peak resident
// size before and after.
//
//   bench_answer_memory [megabytes]      (default 64; the answer-size cap is raised for it)

#include "services/http/http_client.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

namespace {

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A list of short book-like objects, about bytes long.
QByteArray answerOf(qint64 bytes)
{
    const QByteArray item = R"({"id":"12345","name":"كتاب الرياضيات","img":"https://books.example/c/1.jpg"},)";
    QByteArray out = R"({"status":"success","data":{"first":[)";
    out.reserve(bytes + item.size() * 2);
    while (out.size() < bytes)
        out += item;
    out.chop(1);
    out += "]}}";
    return out;
}

int serve(qint64 bytes)
{
    const QByteArray body = answerOf(bytes);
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QTextStream(stdout) << server.serverPort() << Qt::endl;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &body] {
            socket->readAll();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n");
            socket->write(body);
            socket->disconnectFromHost();
        });
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--serve"))
        return serve(args.value(2).toLongLong());
    const qint64 megabytes = args.size() > 1 ? args.value(1).toLongLong() : 64;
    const qint64 bytes = megabytes * 1024 * 1024;

    QProcess server;
    server.start(args.value(0), {QStringLiteral("--serve"), QString::number(bytes)});
    server.waitForReadyRead(60000);
    const quint16 port = quint16(server.readLine().trimmed().toUInt());

    HttpClient::setLimits({600000, bytes * 2});
    HttpOptions options;
    options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    options.receiveTimeoutMs = 600000;
    options.connectTimeoutMs = 60000;

    const qint64 before = statusKb("VmRSS:");
    qint64 received = 0;
    bool parsed = false;
    QEventLoop loop;
    HttpClient::get(options, QStringLiteral("answer"), nullptr, [&](HttpResult result) {
        if (const auto *response = std::get_if<HttpResponse>(&result)) {
            received = response->body.size();
            parsed = response->isJson();
        }
        loop.quit();
    });
    loop.exec();
    const qint64 peak = statusKb("VmHWM:");
    server.kill();
    server.waitForFinished();
    QTextStream out(stderr);
    out << "answer bytes: " << received << (parsed ? " (parsed)" : " (NOT parsed)") << "\n"
        << "resident before: " << before << " kB, peak: " << peak << " kB\n"
        << "peak memory per byte of answer: " << double(peak - before) * 1024 / double(qMax<qint64>(received, 1))
        << "\n";
    return received > 0 ? 0 : 1;
}
