#pragma once

#include <QHash>
#include <QString>

// A settings file, every value read as plain text; the client and the
// stand-in both read theirs here.
//
// QSettings would turn an unquoted comma into a list (and a list reads as an
// empty text), so a key containing a comma would silently become "". Here a
// line "NAME=value" gives exactly the text after "=", trimmed; one pair of
// surrounding double quotes is removed. Lines starting with ";" or "#" are
// comments. Names before any section and in [General] are read as they are,
// names in another section as "section/NAME" (QSettings' notation).
class IniFile
{
public:
    static IniFile read(const QString &path);

    bool contains(const QString &name) const { return m_values.contains(name); }
    QString value(const QString &name) const { return m_values.value(name); }

private:
    QHash<QString, QString> m_values;
};
