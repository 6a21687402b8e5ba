/*
 * Sends legacy actions as multipart form posts through a fresh HttpHelper per call, built from
 * stored settings or the defaults, and reduces each HttpResult to a LegacyResult. The completion
 * closes the loading overlays first, then calls done unless a given context has been destroyed.
 */
#include "laravel_impl.h"

#include "core/notices.h"
#include "utils/app_config.h"
#include "utils/logging.h"

#include <QPointer>

LaravelImpl::LaravelImpl() = default;

LaravelImpl::LaravelImpl(HttpHelper::Settings settings) : m_settings(std::move(settings)) {}

FormFields LaravelImpl::actionFields(const QString &action, const FormFields &fields)
{
    // "Action" and "auth" come before the caller's fields; a duplicate name among those fields is
    // not removed.
    FormFields all{{QStringLiteral("Action"), action}, {QStringLiteral("auth"), AppConfig::current().legacyKey}};
    all.append(fields);
    return all;
}

namespace {

void closeLoadings()
{
    if (Notices *notices = Notices::instance())
        notices->closeLoadings();
}

// Example: status 200 gives the response, 204 an empty optional; Status, Timeout, TooLarge and
// Cancelled failures are logged and give an empty optional; Connection gives NetworkFailure; Other
// failures pass on unchanged.
LegacyResult legacyOutcome(HttpResult &&result)
{
    if (auto *response = std::get_if<HttpResponse>(&result)) {
        if (response->status == 200)
            return std::optional<HttpResponse>(std::move(*response));
        return std::optional<HttpResponse>(); // 201 to 299: no value
    }
    HttpFailure &failure = std::get<HttpFailure>(result);
    switch (failure.kind) {
    case HttpFailure::Kind::Status:
    case HttpFailure::Kind::Timeout:
    case HttpFailure::Kind::TooLarge:
    case HttpFailure::Kind::Cancelled:
        diag(QStringLiteral("ex: "), failure.response ? QString::fromUtf8(Mask::body(failure.response->body))
                                                      : failure.message);
        return std::optional<HttpResponse>();
    case HttpFailure::Kind::Connection:
        return NetworkFailure{};
    case HttpFailure::Kind::Other:
        break;
    }
    return std::move(failure);
}

} // namespace

void LaravelImpl::postData(const FormFields &fields, QObject *context, LegacyCallback done) const
{
    // A local helper is enough: the exchange keeps its own copy of the options, so the request
    // outlives this call.
    const HttpHelper helper = m_settings ? HttpHelper(*m_settings) : HttpHelper();
    // The overlays are closed even when whoever asked is gone by then.
    QPointer<QObject> guard(context);
    // A null context is passed so the completion always runs and the overlays always close; the
    // caller's context is checked here instead.
    helper.postForm(fields, nullptr, [guard, hasContext = context != nullptr, done = std::move(done)](HttpResult result) {
        LegacyResult outcome = legacyOutcome(std::move(result));
        closeLoadings();
        if (hasContext && !guard)
            return;
        done(std::move(outcome));
    });
}
