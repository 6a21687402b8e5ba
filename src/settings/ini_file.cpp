/*
 * Parses a settings file line by line into a flat table of names to texts, with section prefixes
 * written as QSettings writes them.
 */
#include "ini_file.h"

#include <QFile>

IniFile IniFile::read(const QString &path)
{
    IniFile ini;
    QFile file(path);
    // A settings file is small; a huge one is not read whole.
    constexpr qint64 longestFile = 1024 * 1024;
    // An empty path or a file that cannot be opened gives an empty table, so every value() then
    // returns an empty text.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return ini;
    // Only the first megabyte is read. A longer file is cut there, possibly in the middle of a
    // line.
    const QString text = QString::fromUtf8(file.read(longestFile));
    QString section; // names before any section belong to [General]
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toString();
            // [general] in any letter case counts as no section.
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line without "=", or one that starts with it, has no name and is skipped.
        if (equals <= 0)
            continue;
        QStringView value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        const QString name = line.left(equals).trimmed().toString();
        // A later line with the same name replaces the earlier value. For example, [Net] followed
        // by Key = "a,b" stores Net/Key as a,b.
        ini.m_values.insert(section.isEmpty() ? name : section + QLatin1Char('/') + name, value.toString());
    }
    return ini;
}
