/*
 * Turns a request that brought nothing usable into the text the user is shown, and wraps a GET as
 * a load that hands back the whole response. failureText gives one text per failure kind.
 * unreachableText picks among three texts by whether the host is this machine and whether a start
 * command is known. getAnswer passes a response on only when its body parsed as a JSON object;
 * otherwise it answers a LoadFailure with the user's text, the out-of-reach flag, a detail for the
 * log and the service-down flag.
 */
#include "api_answer.h"

#include "core/snacks.h"
#include "settings/app_config.h"
#include "settings/app_folders.h"

QString ApiAnswer::failureText(const HttpFailure &failure)
{
    switch (failure.kind) {
    case HttpFailure::Kind::Connection:
        return QStringLiteral("تعذر الاتصال بالخادم، تحقق من اتصالك بالإنترنت ثم أعد المحاولة");
    case HttpFailure::Kind::Timeout:
        return QStringLiteral("انتهت مهلة الاتصال بالخادم، يرجى المحاولة مرة أخرى");
    case HttpFailure::Kind::Status:
        return QStringLiteral("الخدمة غير متاحة حاليا، يرجى المحاولة لاحقا");
    case HttpFailure::Kind::Cancelled:
        return QStringLiteral("تم إلغاء الطلب");
    case HttpFailure::Kind::Certificate:
        return QStringLiteral("تعذر التحقق من هوية الخادم، فلم يُرسل الطلب حفاظا على أمان بياناتك. "
                              "تأكد من تاريخ جهازك ووقته، أو حاول من شبكة أخرى.");
    case HttpFailure::Kind::TooLarge:
        return QStringLiteral("وصل من الخادم رد أكبر من المسموح به، يرجى المحاولة لاحقا");
    case HttpFailure::Kind::Undecodable:
        return QStringLiteral("وصل رد من الخادم لا يمكن قراءته، يرجى المحاولة لاحقا");
    case HttpFailure::Kind::Other:
        break;
    }
    // Reached for Kind::Other and for any kind the switch does not name.
    return QStringLiteral("تعذر إتمام الطلب، يرجى المحاولة مرة أخرى");
}

void ApiAnswer::showError(const QString &text)
{
    Snacks::error(text);
}

QString ApiAnswer::unreachableText(const QUrl &service)
{
    // Whether the start hint appears depends on what AppFolders::sourceTreeRunScript() returns.
    return unreachableText(service, AppFolders::sourceTreeRunScript());
}

QString ApiAnswer::unreachableText(const QUrl &service, const QString &runScript)
{
    // The port is added only when the URL states one, since port() is -1 otherwise: host h with
    // port 8080 gives "h:8080", host h alone gives "h".
    const QString where
        = service.host() + (service.port() > 0 ? QLatin1Char(':') + QString::number(service.port()) : QString());
    // The loopback case with a script is tested first, so the plain loopback text is used only
    // when the script is empty.
    if (isLoopbackHost(service.host()) && !runScript.isEmpty())
        return QStringLiteral("خدمة RUVO التجريبية لا تعمل على هذا الجهاز (%1). شغّل البرنامج بالأمر %2، "
                              "أو اكتب عنوان الخدمة في ملف الإعدادات.")
            .arg(where, runScript);
    if (isLoopbackHost(service.host()))
        return QStringLiteral("خدمة RUVO لا تعمل على هذا الجهاز (%1). اكتب عنوان الخدمة في ملف الإعدادات.").arg(where);
    return QStringLiteral("تعذر الوصول إلى خدمة RUVO على %1. تحقق من اتصالك بالإنترنت ثم أعد المحاولة.").arg(where);
}

QString ApiAnswer::unreadableText()
{
    return QStringLiteral("وصل من الخادم رد غير متوقع، يرجى المحاولة لاحقا");
}

LoadRequest<HttpResponse> ApiAnswer::getAnswer(const QString &path, const char *what)
{
    // The load keeps `what` as a bare pointer, so the text it points to must outlive the request.
    return [path, what](QObject *context, std::function<void(Loaded<HttpResponse>)> answered) {
        ApiService().get(path, context, [what, answered = std::move(answered)](const HttpResult &result) {
            if (const auto *failure = std::get_if<HttpFailure>(&result)) {
                qCWarning(lcHttp).noquote() << what << "failed:" << failure->message;
                return answered(
                    LoadFailure {failureText(*failure), unreachable(result), failure->message, serviceDown(result)});
            }
            const auto &response = std::get<HttpResponse>(result);
            // No parsed JSON, or JSON that is not an object, counts as neither unreachable nor
            // down.
            if (!response.json || !response.json->isObject()) {
                qCWarning(lcHttp).noquote() << what << "answer cannot be read: not a JSON object";
                return answered(
                    LoadFailure {unreadableText(), false, QStringLiteral("the answer is not a JSON object")});
            }
            answered(response);
        });
    };
}
