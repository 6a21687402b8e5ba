/*
 * Fetches the user's profile and keeps it for the screen's read-only properties. getUserData
 * passes the request to loadKept under the key "profile" with a parser that reads the answer, and
 * the parser's true or false result tells loadKept whether the data was accepted.
 */
#include "profile_controller.h"

#include "requests/api_answer.h"

ProfileController::ProfileController(QObject *parent)
    : Controller(parent)
{
    // Marked as loading from construction, before onInit's request.
    updateLoading(true);
}

void ProfileController::getUserData()
{
    loadKept(QStringLiteral("profile"), ApiAnswer::getAnswer(QStringLiteral("users/auth/profile"), "profile"),
        [this](const HttpResponse &answer) {
            ReadResult<ProfileResponse> read = answer.read<ProfileResponse>();
            // An unreadable answer sets the failure text and rejects the data.
            if (const auto *error = std::get_if<ReadError>(&read)) {
                qCWarning(lcHttp).noquote() << "profile answer cannot be read:" << error->toString();
                setFailure(ApiAnswer::unreadableText());
                return false;
            }
            const ProfileResponse &profile = std::get<ProfileResponse>(read);
            diag(QStringLiteral("getUserData=> "), QStringLiteral("ProfileResponse"));
            // A readable answer whose success is not true is rejected without a failure text of
            // its own.
            if (profile.success != true)
                return false;
            diag(QStringLiteral("getUserData=> "), QStringLiteral("true"));
            diag(QStringLiteral("getUserData=> "), profile.message.value_or(QString()));
            diag(QStringLiteral("getUserData=> "), profile.message.value_or(QString()));
            // A success without data stores an empty User, so every property reads as an empty
            // string.
            m_user = profile.data.value_or(User());
            diag(QStringLiteral("_userData==> "),
                Mask::personal(name()) + QStringLiteral(", ") + Mask::personal(username()));
            return true;
        });
}
