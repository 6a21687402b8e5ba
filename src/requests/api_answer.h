#pragma once

#include "core/controller.h"
#include "logging/logging.h"
#include "services/api/api_service.h"
#include "services/http/http_client.h"

#include <QString>
#include <optional>
#include <variant>

// What the user is told when a request brought no usable answer.
namespace ApiAnswer {

void showError(const QString &text);

QString failureText(const HttpFailure &failure);
// When the service cannot be reached at all: says so plainly, names where the
// client looked for it, and for a service on this machine (the demo settings)
// how to start it.
QString unreachableText(const QUrl &service);
// runScript: how a developer starts the demo service (empty: an installed program).
QString unreachableText(const QUrl &service, const QString &runScript);
QString unreadableText();

// Reads a REST answer as record T, or yields the text to show the user.
template<class T> std::variant<T, QString> read(const HttpResult &result, const char *what)
{
    if (const auto *failure = std::get_if<HttpFailure>(&result)) {
        qCWarning(lcHttp).noquote() << what << "failed:" << failure->message;
        return failureText(*failure);
    }
    ReadResult<T> record = std::get<HttpResponse>(result).template read<T>();
    if (const auto *error = std::get_if<ReadError>(&record)) {
        qCWarning(lcHttp).noquote() << what << "answer cannot be read:" << error->toString();
        return unreadableText();
    }
    return std::move(std::get<T>(record));
}

// Whether a request failed because the service could not be reached: no
// connection, no answer in time, or a front end that answers for a service
// that is down behind it (502, 503, 504).
inline bool unreachable(const HttpResult &result)
{
    const auto *failure = std::get_if<HttpFailure>(&result);
    return failure && failure->outOfReach();
}

// Whether the network answered for a service that is down (see HttpFailure::serviceDown).
inline bool serviceDown(const HttpResult &result)
{
    const auto *failure = std::get_if<HttpFailure>(&result);
    return failure && failure->serviceDown();
}

// A REST GET as a load: the answer read as record T, or why not.
template<class T> LoadRequest<T> get(const QString &path, const char *what)
{
    return [path, what](QObject *context, std::function<void(Loaded<T>)> answered) {
        ApiService().get(path, context, [what, answered = std::move(answered)](const HttpResult &result) {
            auto record = read<T>(result, what);
            if (auto *text = std::get_if<QString>(&record)) {
                const auto *failure = std::get_if<HttpFailure>(&result);
                return answered(LoadFailure {*text, unreachable(result),
                    failure ? failure->message
                            : QStringLiteral("the %1 answer cannot be read").arg(QLatin1String(what)),
                    serviceDown(result)});
            }
            answered(std::move(std::get<T>(record)));
        });
    };
}

// A REST GET as a load of the whole answer (a JSON body, whatever its
// status), for a screen that reads it itself and keeps it.
LoadRequest<HttpResponse> getAnswer(const QString &path, const char *what);

// For answers in the envelope: the record when its "success" is true; otherwise
// shows the error notice (the service's "message" on a refusal) and yields nothing.
template<class T> std::optional<T> accepted(const HttpResult &result, const char *what)
{
    auto answer = read<T>(result, what);
    if (const QString *problem = std::get_if<QString>(&answer)) {
        showError(*problem);
        return std::nullopt;
    }
    T record = std::move(std::get<T>(answer));
    if (record.success != true) {
        showError(record.message.value_or(QString()));
        return std::nullopt;
    }
    return record;
}

} // namespace ApiAnswer
