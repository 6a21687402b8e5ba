// Times the reading of a "ListUserBooks" answer of 10,000 books into records
// against the bare JSON parse of the same bytes: each round runs every measure
// once, in a rotating order, after one warm-up run of each.
//   bench_records [rounds]   (default 21)

#include "bench_common.h"
#include "logging/logging.h"
#include "models/catalogue_models.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <simdjson.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QByteArray makeAnswer(int books)
{
    QByteArray out = R"({"status":"success","data":{"first":[)";
    for (int i = 0; i < books; ++i) {
        if (i == books / 2)
            out += R"(],"second":[)";
        else if (i > 0)
            out += ',';
        const QByteArray n = QByteArray::number(10000 + i);
        const QByteArray semester = i < books / 2 ? "1" : "2";
        out += R"({"id":")" + n + R"(","url":"https://books.ruvo.example/view/)" + n
            + R"(/index.html","name":"كتاب الرياضيات )" + n + R"(","title":"الرياضيات - الجزء )" + semester
            + R"(","class":"7","semeter":")" + semester + R"(","img":"https://books.ruvo.example/covers/)" + n
            + R"(.jpg"})";
    }
    out += "]}}";
    return out;
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int books = 10000;
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const QByteArray answer = makeAnswer(books);

    size_t sink = 0;
    auto parseSimdjson = [&] {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(answer.constData(), size_t(answer.size())).get(root) != simdjson::SUCCESS)
            qFatal("bench answer is not JSON");
        sink += size_t(root.type());
    };
    // The floor of any reading that owns its texts: parse, then turn every
    // book's text into a QString, nothing else.
    auto textFloor = [&] {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(answer.constData(), size_t(answer.size())).get(root) != simdjson::SUCCESS)
            qFatal("bench answer is not JSON");
        QList<QString> texts;
        texts.reserve(books * 7);
        for (const char *semester : {"first", "second"}) {
            for (simdjson::dom::object book : root["data"][semester].get_array()) {
                for (auto field : book) {
                    const std::string_view v = field.value.get_string();
                    texts.push_back(QString::fromUtf8(v.data(), qsizetype(v.size())));
                }
            }
        }
        sink += size_t(texts.size());
    };
    auto parseQt = [&] { sink += size_t(QJsonDocument::fromJson(answer).object().size()); };
    auto records = [&] {
        auto result = readRecord<UserClassData>(answer);
        const auto &data = std::get<UserClassData>(result);
        sink += size_t(data.data->first->size() + data.data->second->size());
    };
    auto masking = [&] { sink += size_t(Mask::body(answer).size()); };
    const std::function<void()> work[] = {parseSimdjson, textFloor, parseQt, records, masking};
    QList<double> times[5];
    for (const auto &w : work)
        w(); // warm up
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 5; ++k) {
            const int m = (round + k) % 5;
            times[m].append(timeMs(work[m]));
        }
    }

    std::printf("answer: %d books, %lld bytes; %d rounds (checksum %zu)\n", books, answer.size(), rounds, sink);
    const char *method = "in process, each measure once a round, rotating order";
    bench::printRatio("records", "10,000 books read into records", "simdjson DOM parse of the same bytes", method, "ms",
        times[3], times[0]);
    bench::printRatio("records", "10,000 books read into records (vs Qt)", "QJsonDocument parse of the same bytes",
        method, "ms", times[3], times[2]);
    bench::printRatio("records", "10,000 books read into records (vs texts)", "simdjson parse + every text as QString",
        method, "ms", times[3], times[1]);
    bench::printRatio("records", "request-log masking of the answer", "simdjson DOM parse of the same bytes", method,
        "ms", times[4], times[0]);
    return 0;
}
