// Times the reading of a "ListUserBooks" answer of 10,000 books into records
// against the bare JSON parse of the same bytes.

#include "models/catalogue_models.h"
#include "utils/logging.h"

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

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    work(); // warm up
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int books = 10000;
    const int runs = 21;
    const QByteArray answer = makeAnswer(books);
    QTextStream out(stdout);

    size_t sink = 0;
    const double rawFresh = medianMs(runs, [&] {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(answer.constData(), size_t(answer.size())).get(root) != simdjson::SUCCESS)
            qFatal("bench answer is not JSON");
        sink += size_t(root.type());
    });
    simdjson::dom::parser reused;
    const double rawReused = medianMs(runs, [&] {
        simdjson::dom::element root;
        if (reused.parse(answer.constData(), size_t(answer.size())).get(root) != simdjson::SUCCESS)
            qFatal("bench answer is not JSON");
        sink += size_t(root.type());
    });
    // The floor of any reading that owns its texts: parse, then turn every
    // book's text into a QString, nothing else.
    const double textFloor = medianMs(runs, [&] {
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
    });
    const double qtParse = medianMs(runs, [&] { sink += size_t(QJsonDocument::fromJson(answer).object().size()); });
    const double records = medianMs(runs, [&] {
        auto result = readRecord<UserClassData>(answer);
        const auto &data = std::get<UserClassData>(result);
        sink += size_t(data.data->first->size() + data.data->second->size());
    });

    const double masking = medianMs(runs, [&] { sink += size_t(Mask::body(answer).size()); });

    out << "answer: " << books << " books, " << answer.size() << " bytes; median of " << runs << " runs\n";
    out << QString::asprintf("raw parse, simdjson DOM (fresh parser): %8.3f ms\n", rawFresh);
    out << QString::asprintf("raw parse, simdjson DOM (reused parser): %7.3f ms\n", rawReused);
    out << QString::asprintf("raw parse, QJsonDocument:               %8.3f ms\n", qtParse);
    out << QString::asprintf("parse + every text as QString (floor):  %8.3f ms\n", textFloor);
    out << QString::asprintf("parse + records (UserClassData):        %8.3f ms\n", records);
    out << QString::asprintf("records / simdjson fresh parse:  %.2fx\n", records / rawFresh);
    out << QString::asprintf("records / QJsonDocument parse:   %.2fx\n", records / qtParse);
    out << QString::asprintf("records / texts floor:           %.2fx\n", records / textFloor);
    out << QString::asprintf("masking the body for the request log:   %8.3f ms\n", masking);
    out << "(checksum " << sink << ")\n";
    return 0;
}
