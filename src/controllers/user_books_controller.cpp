/*
 * Loads the books of one class for both semesters with a single kept-copy request and fills one
 * list model per semester. The class id given to getLoginUserBooks is remembered, so retry can
 * repeat the same request after a failure.
 */
#include "user_books_controller.h"

#include "logging/logging.h"
#include "requests/catalogue_requests.h"
#include "settings/app_config.h"

UserBooksController::UserBooksController(QObject *parent)
    : Controller(parent)
    , m_semesters {SchoolClass {QStringLiteral("1"), QStringLiteral("الفصل الأول")},
          SchoolClass {QStringLiteral("2"), QStringLiteral("الفصل الثاني")}}
{
    // Loading is shown from construction until getLoginUserBooks is called, which either starts a
    // request or clears the loading state.
    updateLoading(true);
}

QVariantList UserBooksController::semesterList() const
{
    QVariantList out;
    for (const SchoolClass &s : m_semesters)
        out.append(QVariant::fromValue(ClassCard::from(s)));
    return out;
}

void UserBooksController::getLoginUserBooks(const QVariant &id)
{
    // Only a string id counts: a number or any other type is handled as no id.
    if (!id.isValid() || id.isNull() || id.typeId() != QMetaType::QString) {
        // Nothing to ask for: both semesters show that they have no books.
        diag(QStringLiteral("userBooks==> "), QStringLiteral("the class has no id; no request"));
        // Clearing the id makes retry do nothing.
        m_classId.reset();
        updateLoading(false);
        return;
    }
    m_classId = id.toString();
    const FormFields fields = CatalogueRequests::actionFields(QStringLiteral("ListUserBooks"),
        {{QStringLiteral("id"), *m_classId}, {QStringLiteral("token"), config().booksToken}});
    diag(QStringLiteral("userBooks==> "),
        QStringLiteral("{Action: ListUserBooks, id: %1}").arg(*m_classId)); // token and auth left out
    loadKept(
        QStringLiteral("books/") + *m_classId, CatalogueRequests::post(fields), [this](const HttpResponse &answer) {
            JsonReader status(*answer.json);
            // Returning false marks the answer unusable, so loadKept neither shows it nor keeps it
            // as the copy for this class.
            if (status.text("status") != QLatin1String("success"))
                return false;
            const ReadResult<UserClassData> read = answer.read<UserClassData>();
            if (const auto *error = std::get_if<ReadError>(&read)) {
                // An answer that cannot be read is not "no books": the screen shows
                // the reason and a retry, as the class list does.
                diag(QStringLiteral("userBooks==> "), error->toString());
                setFailure(CatalogueRequests::kNoAnswer);
                return false;
            }
            const UserClassData &data = std::get<UserClassData>(read);
            // A missing semester list empties that model instead of leaving the previous class's
            // books.
            m_first.setBooks(data.data && data.data->first ? *data.data->first : QList<Book>());
            m_second.setBooks(data.data && data.data->second ? *data.data->second : QList<Book>());
            return true;
        });
}

void UserBooksController::retry()
{
    if (isLoading() || !m_classId)
        return;
    getLoginUserBooks(*m_classId);
}
