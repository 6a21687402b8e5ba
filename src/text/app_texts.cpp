/*
 * Holds the privacy and payment policy text and splits it into blocks for drawing. privacyBlocks()
 * reads privacyPolicy() line by line. A line that is wholly wrapped in asterisks, with or without
 * a leading number, becomes a heading block. Each run of other lines becomes one plain block, with
 * blank lines at its edges removed and any asterisk marks inside it stripped. The result is a list
 * of maps, each with a text key and a heading key.
 */
#include "app_texts.h"

#include <QRegularExpression>
#include <QVariantMap>

QString AppTexts::privacyPolicy()
{
    // The asterisks mark the headings; privacyBlocks() draws them bold.
    return QStringLiteral(
        "  سياسة الخصوصية وسياسة الدفع والإرجاع لتطبيق الكتب التفاعلية التعليمية:\n"
        "\n"
        "*سياسة الخصوصية:*\n"
        "نحن، RUVO، نلتزم بحماية خصوصية مشتركينا وبياناتهم. يرجى قراءة هذه السياسة بعناية لمعرفة كيف نجمع معلوماتك "
        "الشخصية وكيف نستخدمها.\n"
        "\n"
        "1. *جمع المعلومات:*\n"
        "   نجمع بيانات محددة عن المستخدم، منها الاسم وعنوان البريد الإلكتروني، عند تسجيل الدخول أو عند الاشتراك في "
        "إحدى الباقات.\n"
        "\n"
        "2. *استخدام المعلومات:*\n"
        "   نستخدم المعلومات الشخصية لتقديم الخدمة، ولتخصيص تجربتك في التطبيق، ولتحسين جودة المحتوى والخدمة.\n"
        "\n"
        "3. *حماية المعلومات:*\n"
        "   نتخذ إجراءات أمنية مناسبة لحماية معلوماتك الشخصية، ولا نشاركها مع أي طرف ثالث دون إذن منك.\n"
        "\n"
        "4. *ملفات تعريف الارتباط:*\n"
        "   نستخدم ملفات تعريف الارتباط لتحسين تجربتك ولفهم كيفية استخدام التطبيق.\n"
        "\n"
        "5. *تحديثات السياسة:*\n"
        "   قد نقوم بتحديث سياسة الخصوصية من وقت لآخر، وسنبلغك بأي تغييرات تطرأ عليها.\n"
        "\n"
        "*سياسة الدفع والإرجاع:*\n"
        "\n"
        "1. *الدفع:*\n"
        "   - يدفع المشترك المبلغ المستحق للباقة التي يختارها.\n"
        "   - تتم معالجة المدفوعات بشكل آمن عبر وسائل الدفع المعتمدة.\n"
        "\n"
        "2. *سياسة الإرجاع:*\n"
        "   - بعد الاشتراك في إحدى الباقات لا يمكن استرداد المبلغ المدفوع.\n"
        "   - نوضح ذلك بشكل صريح قبل إتمام عملية الدفع.\n"
        "\n"
        "3. *تحديثات السياسة:*\n"
        "   - قد نقوم بتحديث سياسة الدفع والإرجاع من وقت لآخر، وسنبلغك بأي تغييرات تطرأ عليها.\n"
        "\n"
        "*اتصال:*\n"
        "إذا كانت لديك أي أسئلة حول سياسة الخصوصية أو سياسة الدفع والإرجاع، يرجى التواصل مع فريق دعم العملاء عبر "
        "البريد الإلكتروني أو الهاتف.\n"
        "\n"
        "نشكركم على استخدام RUVO، ونتمنى لكم تجربة تعليمية ممتعة ومفيدة.\n"
        "  ");
}

QVariantList AppTexts::privacyBlocks()
{
    // A heading is optional spaces, an optional number such as "2. ", then text between two
    // asterisks, and nothing more. For example, "2. *Title:*" captures "2. " and "Title:", which
    // gives the heading text "2. Title:".
    static const QRegularExpression heading(QStringLiteral("^\\s*(\\d+\\.\\s*)?\\*([^*]+)\\*\\s*$"));
    // Matches a marked span within a single line, so that it can be removed from body text.
    static const QRegularExpression marked(QStringLiteral("\\*([^*\\n]+)\\*"));
    QVariantList blocks;
    QStringList body;
    // Closes the current run of body lines. It drops leading and trailing blank lines, joins the
    // rest with newlines, and adds a non-heading block only if something remains. This way the
    // blank lines around headings never make empty blocks.
    const auto endBody = [&] {
        while (!body.isEmpty() && body.first().trimmed().isEmpty())
            body.removeFirst();
        while (!body.isEmpty() && body.last().trimmed().isEmpty())
            body.removeLast();
        const QString text = body.join(QLatin1Char('\n'));
        if (!text.isEmpty())
            blocks.append(QVariantMap {{QStringLiteral("text"), text}, {QStringLiteral("heading"), false}});
        body.clear();
    };
    for (const QString &line : privacyPolicy().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = heading.match(line);
        if (m.hasMatch()) {
            // Body text gathered before the heading is closed first, which keeps the blocks in the
            // policy's order.
            endBody();
            blocks.append(QVariantMap {
                {QStringLiteral("text"), m.captured(1) + m.captured(2).trimmed()}, {QStringLiteral("heading"), true}});
        } else {
            // Marks inside a line are dropped: one block is drawn in one weight.
            body.append(QString(line).replace(marked, QStringLiteral("\\1")));
        }
    }
    // Closes the run that follows the last heading. The policy ends in blank-only lines, which are
    // dropped here.
    endBody();
    return blocks;
}
