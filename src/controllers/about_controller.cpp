/*
 * Loads the About page through the legacy action API. getAbout posts a Page action for page 1, and
 * loadKept hands the answer to the callback. The callback accepts it only when "status" reads
 * "success" and the body reads as an AboutResponse. The page then stays in m_page, where the
 * content properties read it.
 */
#include "about_controller.h"

#include "requests/api_answer.h"
#include "requests/catalogue_requests.h"
#include "services/actionapi/action_api.h"
#include "settings/app_config.h"

AboutController::AboutController(QObject *parent)
    : Controller(parent)
{
    // Marks the controller as loading from construction, before onInit calls getAbout.
    updateLoading(true);
}

void AboutController::getAbout()
{
    const FormFields fields = ActionApi::actionFields(QStringLiteral("Page"), {{QStringLiteral("page"), "1"}});
    // The shared key is masked before it reaches the log, so the log never shows it in full.
    diag(QStringLiteral("Body:: "),
        QStringLiteral("{Action: Page, auth: %1, page: 1}").arg(Mask::secret(config().legacyKey)));
    const CatalogueRequests::FailureTexts texts {
        ApiAnswer::failureText(HttpFailure {HttpFailure::Kind::Connection, {}, {}}),
        QStringLiteral("تعذر تحميل الصفحة، يرجى المحاولة مرة أخرى"), ApiAnswer::unreadableText()};
    loadKept(QStringLiteral("about"), CatalogueRequests::post(fields, texts), [this](const HttpResponse &answer) {
        // "status" decides first: an answer that is not a success is not read
        // further (its page is neither parsed nor shown).
        JsonReader head(*answer.json);
        const std::optional<QString> status = head.text("status");
        if (head.failed()) {
            qCWarning(lcHttp).noquote() << "the page cannot be read:" << head.error()->toString();
            setFailure(ApiAnswer::unreadableText());
            return false;
        }
        // A status that is missing or has any other value also lands here, so the page is left as
        // it was.
        if (status != QStringLiteral("success"))
            return false;
        ReadResult<AboutResponse> about = answer.read<AboutResponse>();
        if (const auto *error = std::get_if<ReadError>(&about)) {
            qCWarning(lcHttp).noquote() << "the page cannot be read:" << error->toString();
            setFailure(ApiAnswer::unreadableText());
            return false;
        }
        // A success answer with no page yields an empty Page, so hasContent turns false and
        // content reads empty.
        m_page = std::get<AboutResponse>(about).page.value_or(Page());
        return true;
    });
}
