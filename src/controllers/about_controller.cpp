#include "about_controller.h"

#include "api_answer.h"
#include "services/actionapi/action_api.h"
#include "utils/app_config.h"

AboutController::AboutController(QObject *parent)
    : Controller(parent)
{
    updateLoading(true);
}

void AboutController::getAbout()
{
    m_failure.clear();
    updateLoading(true);
    const FormFields fields = ActionApi::actionFields(QStringLiteral("Page"), {{QStringLiteral("page"), "1"}});
    diag(QStringLiteral("Body:: "), QStringLiteral("{Action: Page, auth: %1, page: 1}")
                                        .arg(Mask::secret(AppConfig::current().legacyKey)));
    ActionApi().postData(fields, this, [this](const ActionResult &result) {
        const auto *answer = std::get_if<std::optional<HttpResponse>>(&result);
        if (!answer || !*answer || !(*answer)->isJson()) {
            // No answer, an unreachable server, or not a JSON object.
            m_failure = std::holds_alternative<NetworkFailure>(result)
                ? ApiAnswer::failureText(HttpFailure{HttpFailure::Kind::Connection, {}, {}})
                : QStringLiteral("تعذر تحميل الصفحة، يرجى المحاولة مرة أخرى");
            updateLoading(false);
            return;
        }
        // "status" decides first: an answer that is not a success is not read
        // further (its page is neither parsed nor shown).
        JsonReader head(*(*answer)->json);
        const std::optional<QString> status = head.text("status");
        if (head.failed()) {
            qCWarning(lcHttp).noquote() << "the page cannot be read:" << head.error()->toString();
            m_failure = ApiAnswer::unreadableText();
        } else if (status == QStringLiteral("success")) {
            ReadResult<AboutResponse> about = (*answer)->read<AboutResponse>();
            if (const auto *error = std::get_if<ReadError>(&about)) {
                qCWarning(lcHttp).noquote() << "the page cannot be read:" << error->toString();
                m_failure = ApiAnswer::unreadableText();
            } else {
                m_page = std::get<AboutResponse>(about).page.value_or(Page());
            }
        }
        updateLoading(false);
    });
}
