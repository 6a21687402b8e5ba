/*
 * Backs the registration form: QML writes the fields through properties, and userSign trims and
 * checks them, posts them to the register endpoint and acts on the answer. On success the new
 * session is stored, or any earlier one signed out, before the email code screen opens with the
 * email and the answer. Otherwise the first error of each listed field is shown together.
 */
#include "signup_controller.h"

#include "core/loading_overlay.h"
#include "core/navigator.h"
#include "core/notices.h"
#include "core/snacks.h"
#include "models/account_models.h"
#include "requests/api_answer.h"
#include "requests/signed_in_answer.h"
#include "services/api/api_service.h"
#include "services/session/local_storage.h"

#include <QRegularExpression>

void SignupController::setCity(const QVariant &city)
{
    // An invalid or null variant clears the city, so the form then sends an empty string for it.
    m_city = city.isValid() && !city.isNull() ? std::optional<QString>(city.toString()) : std::nullopt;
    emit changed();
}

QStringList SignupController::cities() const
{
    return {QStringLiteral("رام الله"), QStringLiteral("القدس"), QStringLiteral("غزة")};
}

bool SignupController::isDigitsOnly(const QString &text)
{
    // Static so the pattern is compiled once; the + makes an empty string fail, so an empty
    // username or name passes the checks in userSign.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

bool SignupController::isValidPhoneNumber(const QString &text)
{
    // Digits are ASCII only; a separator may be any white space of the pattern's
    // own dialect (ECMAScript's \s), so a number pasted with no-break spaces passes.
    static const QString space = QStringLiteral(
        R"(\t\n\x{0B}\f\r\x{20}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF})");
    // Three digits, optionally after a plus and in brackets, then three digits and four to six
    // digits, each group optionally after a hyphen, dot or one of the listed spaces; for example
    // (059) 912-3456 and 0599123456 both match.
    static const QRegularExpression pattern(
        QStringLiteral(R"re(^(^[\+]?[(]?[0-9]{3}[)]?[-%1\.]?[0-9]{3}[-%1\.]?[0-9]{4,6}$)$)re").arg(space));
    return pattern.match(text).hasMatch();
}

void SignupController::userSign()
{
    const QString username = m_username.trimmed();
    const QString name = m_name.trimmed();
    const QString email = m_email.trimmed();
    const QString mobile = m_mobile.trimmed();
    const QString phone = m_phone.trimmed();
    const QString password = m_password.trimmed();
    if (isDigitsOnly(username))
        return Snacks::error(QStringLiteral("اسم المستخدم غير صحيح"));
    if (isDigitsOnly(name))
        return Snacks::error(QStringLiteral("الاسم غير صحيح"));
    if (!isValidPhoneNumber(mobile))
        return Snacks::error(QStringLiteral("رقم الموبايل غير صحيح"));
    // The phone is optional: only a non-empty one must be all digits.
    if (!phone.isEmpty() && !isDigitsOnly(phone))
        return Snacks::error(QStringLiteral("رقم الهاتف غير صحيح"));

    // The callback holds the overlay and closes it first, whatever the answer.
    const auto overlay = LoadingOverlay::show();
    const QString city = m_city.value_or(QString());
    const FormFields fields {{QStringLiteral("name"), name}, {QStringLiteral("username"), username},
        {QStringLiteral("email"), email}, {QStringLiteral("mobile"), mobile}, {QStringLiteral("phone"), phone},
        {QStringLiteral("password"), password}, {QStringLiteral("city"), city}};
    diag(QStringLiteral("signBody=> "),
        QStringLiteral("{name: %1, username: %2, email: %3, mobile: %4, phone: %5, password: %6, city: %7}")
            .arg(Mask::personal(name), Mask::personal(username), Mask::personal(email), Mask::personal(mobile),
                Mask::personal(phone), Mask::secret(password), Mask::personal(city)));

    ApiService().post(
        QStringLiteral("users/auth/register"), fields, this, [this, email, overlay](const HttpResult &result) {
            overlay->close();
            auto answer = ApiAnswer::read<SignResponse>(result, "registration");
            if (const QString *problem = std::get_if<QString>(&answer))
                return Snacks::error(*problem);
            const SignResponse response = std::get<SignResponse>(answer);
            // An absent success flag counts as failure and falls through to the error messages.
            if (response.success == true) {
                // The navigator is captured by pointer, so the deferred call, made after the
                // storage writes, uses no member of the controller.
                auto openVerification = [email, response, navigator = &navigator()] {
                    navigator->push(QStringLiteral("EmailCodeScreen"),
                        {{QStringLiteral("email"), email}, {QStringLiteral("response"), QVariant::fromValue(response)}},
                        Navigator::FreshControllers);
                };
                // The new account's session, as sign-in keeps it, when the answer
                // opens one. Otherwise no earlier account's token may stay behind
                // for the verification to pass off as this account's session.
                if (SignedInAnswer::carriesToken(response))
                    SignedInAnswer::store(response, openVerification);
                else
                    LocalStorage::signOut([openVerification](bool) { openVerification(); });
                return;
            }
            QStringList messages;
            if (response.errors) {
                for (const auto *list : {&response.errors->username, &response.errors->email, &response.errors->mobile,
                         &response.errors->phone}) {
                    // A first element without a value gives no message.
                    if (!*list || (*list)->isEmpty() || (*list)->isNullAt(0))
                        continue;
                    // Only a text first element is shown; any other type ends the handling with
                    // the generic unreadable-answer message instead of a partial list.
                    const auto first = (*list)->first();
                    if (const QString *text = std::get_if<QString>(&first))
                        messages << *text;
                    else
                        return Snacks::error(ApiAnswer::unreadableText());
                }
            }
            // Messages from username, email, mobile and phone appear in that order, joined by
            // commas.
            Snacks::error(messages.join(QStringLiteral(", ")));
        });
}
