#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The value of one form field: a text, or absent (the field is then left out
// of a multipart body). Integers are written in decimal.
class FormValue
{
public:
    FormValue(std::nullopt_t) { }
    FormValue(const QString &text)
        : m_text(text)
    { }
    FormValue(const char *text)
        : m_text(QString::fromUtf8(text))
    { }
    FormValue(int number)
        : m_text(QString::number(number))
    { }
    FormValue(qint64 number)
        : m_text(QString::number(number))
    { }
    FormValue(const std::optional<QString> &text)
        : m_text(text)
    { }
    FormValue(std::optional<qint64> number)
    {
        if (number)
            m_text = QString::number(*number);
    }
    // An invalid or null variant is absent; numbers in decimal, else its text.
    static FormValue fromVariant(const QVariant &value);

    bool isAbsent() const { return !m_text.has_value(); }
    const std::optional<QString> &text() const { return m_text; }

private:
    std::optional<QString> m_text;
};

struct FormField
{
    QString name;
    FormValue value;
};

// Fields in the order they are sent.
using FormFields = QList<FormField>;

// A map body sent form-encoded ("application/x-www-form-urlencoded"): a field is
// a text, absent, or a nested map whose members go out as name%5Bmember%5D.
struct UrlFormField
{
    UrlFormField(const QString &name, const FormValue &value)
        : name(name)
        , value(value)
    { }
    UrlFormField(const QString &name, const FormFields &members)
        : name(name)
        , members(members)
        , nested(true)
    { }
    QString name;
    FormValue value = std::nullopt;
    FormFields members;
    bool nested = false;
};
using UrlFormMap = QList<UrlFormField>;

namespace FormEncoding {

// Form encoding of one name or value: letters, digits and "*-._" kept, a blank
// as "+", every other byte of the UTF-8 text as %XX.
QByteArray encodeComponent(const QString &text);
// name=value pairs joined by "&"; an absent value gives the name alone.
QByteArray encodeMap(const UrlFormMap &map);

} // namespace FormEncoding
