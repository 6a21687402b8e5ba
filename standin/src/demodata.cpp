#include "accounts.h"
#include "database.h"

#include <QStringList>

namespace {

const QStringList kClassTitles = {
    QStringLiteral("الصف الأول"),
    QStringLiteral("الصف الثاني"),
    QStringLiteral("الصف الثالث"),
    QStringLiteral("الصف الرابع"),
    QStringLiteral("الصف الخامس"),
    QStringLiteral("الصف السادس"),
    QStringLiteral("الصف السابع"),
};

const QStringList kSubjects = {
    QStringLiteral("اللغة العربية"),
    QStringLiteral("الرياضيات"),
    QStringLiteral("العلوم"),
    QStringLiteral("اللغة الإنجليزية"),
    QStringLiteral("التربية الإسلامية"),
    QStringLiteral("التنشئة الوطنية"),
    QStringLiteral("التكنولوجيا"),
    QStringLiteral("التربية الفنية"),
};

const QStringList kTeachers = {
    QStringLiteral("أ. سمر خليل"),
    QStringLiteral("أ. محمد عودة"),
    QStringLiteral("أ. ريم ناصر"),
};

// Class 6 (index 5) has no books in its second semester.
int bookCount(int classIndex, int semester)
{
    if (classIndex == 5 && semester == 2)
        return 0;
    return 3 + (classIndex * 2 + semester) % 6; // 3..8
}

bool ok(QSqlQuery q)
{
    return q.isActive();
}

} // namespace

bool writeDemoData(Database &db)
{
    const QString now = nowText();
    for (int i = 0; i < kClassTitles.size(); ++i) {
        if (!ok(db.run("INSERT INTO classes (id, title) VALUES (?, ?)", {i + 1, kClassTitles[i]})))
            return false;
        for (int semester = 1; semester <= 2; ++semester) {
            for (int b = 0; b < bookCount(i, semester); ++b) {
                const QString subject = kSubjects[(b + semester - 1) % kSubjects.size()];
                // The very first book has no name, so its title is what shows.
                const QVariant name = (i == 0 && semester == 1 && b == 0) ? QVariant() : QVariant(subject);
                const QString title = subject + QStringLiteral(" - ") + kClassTitles[i];
                if (!ok(db.run("INSERT INTO books (class_id, semester, name, title) VALUES (?, ?, ?, ?)",
                        {i + 1, semester, name, title})))
                    return false;
            }
        }
    }
    for (int t = 0; t < kTeachers.size(); ++t) {
        if (!ok(db.run("INSERT INTO teachers (id, title) VALUES (?, ?)", {t + 1, kTeachers[t]})))
            return false;
    }

    // The About page keeps its markup escaped as character references.
    const QString content
        = QStringLiteral("&lt;p&gt;روڤو منهاج تفاعلي للصفوف المدرسية: كتب إلكترونية مع تمارين وأنشطة "
                         "تساعد الطالب وولي الأمر.&lt;/p&gt;&lt;p&gt;&lt;strong&gt;نحن هنا لمساعدتك&lt;/strong&gt; "
                         "&amp;amp; نرحب باقتراحاتك.&lt;/p&gt;");
    if (!ok(db.run("INSERT INTO pages (id, title, content, added_by, date, image, active)"
                   " VALUES (1, ?, ?, 'admin', '2024-09-01', '', '1')",
            {QStringLiteral("&lt;h1&gt;من نحن&lt;/h1&gt;"), content})))
        return false;

    struct Plan
    {
        const char *tag;
        QString name;
        QString description;
        int price;
        int period;
        const char *interval;
    };
    const Plan plans[] = {
        {"monthly", QStringLiteral("الباقة الشهرية"), QStringLiteral("جميع الكتب لمدة شهر"), 20, 1, "month"},
        {"semester", QStringLiteral("باقة الفصل"), QStringLiteral("جميع الكتب لفصل دراسي كامل"), 60, 4, "month"},
        {"yearly", QStringLiteral("الباقة السنوية"), QStringLiteral("جميع الكتب لسنة دراسية كاملة"), 150, 1, "year"},
    };
    int tier = 1;
    for (const Plan &p : plans) {
        if (!ok(db.run("INSERT INTO plans (tag, name, description, is_active, price, signup_fee, currency,"
                       " trial_period, trial_interval, trial_mode, grace_period, grace_interval,"
                       " invoice_period, invoice_interval, tier, created_at, updated_at)"
                       " VALUES (?, ?, ?, 1, ?, 0, 'ILS', 0, 'day', 'outside', 0, 'day', ?, ?, ?, ?, ?)",
                {QString::fromLatin1(p.tag), p.name, p.description, p.price, p.period, QString::fromLatin1(p.interval),
                    tier++, now, now})))
            return false;
    }

    if (!ok(db.run("INSERT INTO coupons (code, type, value, is_enabled, quantity, max_uses, expires_at,"
                   " created_at, updated_at) VALUES"
                   " ('RUVO-DEMO-2026', 'percentage', '100', 1, 1000, 1000, '2030-12-31 23:59:59', ?, ?),"
                   " ('RUVO-SPENT', 'percentage', '100', 1, 0, 1, '2030-12-31 23:59:59', ?, ?)",
            {now, now, now, now})))
        return false;

    struct Account
    {
        const char *username;
        QString name;
        const char *email;
        const char *mobile;
        const char *phone;
        QString city;
        int active;
    };
    const Account accounts[] = {
        {"active_user", QStringLiteral("مستخدم مشترك"), "active@example.com", "0591111111", "022222222",
            QStringLiteral("رام الله"), 1},
        {"inactive_user", QStringLiteral("مستخدم غير مشترك"), "inactive@example.com", "0592222222", "",
            QStringLiteral("نابلس"), 0},
    };
    for (const Account &a : accounts) {
        if (createAccount(db, QString::fromLatin1(a.username), a.name, QString::fromLatin1(a.email),
                QString::fromLatin1(a.mobile), QString::fromLatin1(a.phone), a.city, QStringLiteral("demo-password"),
                a.active)
            < 0)
            return false;
    }
    return true;
}
