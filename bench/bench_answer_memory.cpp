// Memory per byte of answer: a child process serves a JSON answer of the given
// size on 127.0.0.1 (a book list, or a class list); a fresh process fetches it
// through the client (logging as in a normal run), reads it into the
// records the screens use, and reports the peak resident growth per byte of
// answer, with the resident memory after each stage.
//
//   bench_answer_memory [megabytes]      (default 64; both lists, one process each)

#include "bench_common.h"
#include "logging/logging.h"
#include "models/catalogue_models.h"
#include "services/http/http_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

namespace {

// Resident memory now; large blocks (the body, the parsed document) are
// mapped apart and given back when freed, so the stages show in it.
double heapMb()
{
    return double(bench::statusKb(0, "VmRSS:")) / 1024;
}

// A list of book-like or class-like objects, about bytes long.
QByteArray answerOf(const QString &kind, qint64 bytes)
{
    const bool books = kind == QLatin1String("books");
    QByteArray out = books ? R"({"status":"success","data":{"first":[)" : R"({"status":"success","classes":[)";
    out.reserve(bytes + 512);
    for (int i = 0; out.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(10000 + i);
        if (books)
            out += R"({"id":")" + n + R"(","url":"https://books.example/view/)" + n
                + R"(/index.html","name":"كتاب الرياضيات )" + n
                + R"(","title":"الرياضيات - الجزء 1","class":"7","semeter":"1","img":"https://books.example/c/)" + n
                + R"(.jpg"},)";
        else
            out += R"({"id":")" + n + R"(","title":"الصف )" + n + R"("},)";
    }
    out.chop(1);
    out += books ? "],\"second\":[]}}" : "],\"teachers\":[]}";
    return out;
}

int serve(const QString &kind, qint64 bytes)
{
    const QByteArray body = answerOf(kind, bytes);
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

template<class Record> qsizetype itemsOf(const Record &r)
{
    if constexpr (std::is_same_v<Record, UserClassData>)
        return r.data && r.data->first ? r.data->first->size() : 0;
    else
        return r.classes ? r.classes->size() : 0;
}

// Fetches and reads the answer; prints "RESULT" lines.
template<class Record> int fetch(const QString &self, const QString &kind, qint64 bytes)
{
    QProcess server;
    server.start(self, {QStringLiteral("--serve"), kind, QString::number(bytes)});
    server.waitForReadyRead(60000);
    const quint16 port = quint16(server.readLine().trimmed().toUInt());

    HttpClient::setLimits({600000, bytes * 2});
    HttpOptions options;
    options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    options.receiveTimeoutMs = 600000;
    options.connectTimeoutMs = 60000;

    const qint64 before = bench::statusKb(0, "VmRSS:");
    const double heapBefore = heapMb();
    qint64 received = 0;
    qsizetype items = 0;
    double heapAnswer = 0, heapRecords = 0, heapRecordsOnly = 0;
    std::optional<Record> kept;
    QEventLoop loop;
    HttpClient::get(options, QStringLiteral("answer"), nullptr, [&](HttpResult result) {
        if (auto *response = std::get_if<HttpResponse>(&result)) {
            received = response->body.size();
            heapAnswer = heapMb();
            auto read = response->read<Record>();
            if (auto *record = std::get_if<Record>(&read)) {
                kept = std::move(*record);
                items = itemsOf(*kept);
            }
            heapRecords = heapMb();
            *response = HttpResponse {}; // the body and the parsed document go; the records stay
        }
        loop.quit();
    });
    loop.exec();
    heapRecordsOnly = heapMb();
    const qint64 peak = bench::statusKb(0, "VmHWM:");
    server.kill();
    server.waitForFinished();
    const double mb = double(received) / (1024 * 1024);
    std::printf("RESULT bytes %lld\nRESULT items %lld\nRESULT per_byte %.3f\nRESULT body_and_document %.3f\n"
                "RESULT with_records %.3f\nRESULT records_only %.3f\n",
        received, qsizetype(items), double(peak - before) * 1024 / double(qMax<qint64>(received, 1)),
        (heapAnswer - heapBefore) / mb, (heapRecords - heapBefore) / mb, (heapRecordsOnly - heapBefore) / mb);
    return received > 0 && items > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--serve"))
        return serve(args.value(2), args.value(3).toLongLong());
    if (args.value(1) == QLatin1String("--fetch")) {
        const qint64 bytes = args.value(3).toLongLong();
        return args.value(2) == QLatin1String("books") ? fetch<UserClassData>(args.value(0), args.value(2), bytes)
                                                       : fetch<ClassListData>(args.value(0), args.value(2), bytes);
    }
    const qint64 megabytes = args.size() > 1 ? args.value(1).toLongLong() : 64;
    for (const QString kind : {QStringLiteral("books"), QStringLiteral("classes")}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(args.value(0), {QStringLiteral("--fetch"), kind, QString::number(megabytes * 1024 * 1024)});
        child.waitForFinished(600000);
        QHash<QByteArray, double> r;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts.at(0) == "RESULT")
                r.insert(parts.at(1), parts.at(2).toDouble());
        }
        const QByteArray what = kind.toUtf8() + " list, " + QByteArray::number(megabytes) + " MB answer, "
            + QByteArray::number(qint64(r.value("items"))) + " items";
        std::printf(
            "%s: resident per byte of answer: body + parsed document %.2f, + records %.2f, records alone %.2f\n",
            what.constData(), r.value("body_and_document"), r.value("with_records"), r.value("records_only"));
        bench::printFigure("answers", ("peak memory per answer byte, " + kind.toUtf8() + " list").constData(), "<= 2",
            ("VmHWM growth / answer bytes, " + what).constData(), "bytes/byte", {r.value("per_byte", -1)});
    }
    return 0;
}
