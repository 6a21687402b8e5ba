#include "ini_file.h"

#include <QFile>

IniFile IniFile::read(const QString &path)
{
    IniFile ini;
    QFile file(path);
    // A settings file is small; a huge one is not read whole.
    constexpr qint64 longestFile = 1024 * 1024;
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return ini;
    const QString text = QString::fromUtf8(file.read(longestFile));
    bool general = true; // names before any section belong to [General]
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            general = line.compare(QLatin1String("[General]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!general || equals <= 0)
            continue;
        QStringView value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        ini.m_values.insert(line.left(equals).trimmed().toString(), value.toString());
    }
    return ini;
}
