#pragma once

#include "services/http_helper/http_client.h"
#include "utils/logging.h"

#include <QString>
#include <variant>

// What the user is told when a request brought no usable answer.
namespace ApiAnswer {

QString failureText(const HttpFailure &failure);
QString unreadableText();

// Reads a REST answer as record T, or yields the text to show the user.
template<class T>
std::variant<T, QString> read(const HttpResult &result, const char *what)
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

} // namespace ApiAnswer
