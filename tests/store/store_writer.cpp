// Writes the session store as fast as it can until killed.
#include "services/session/session_store.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SessionStore store(SessionStore::Options {QString::fromLocal8Bit(argv[1]), false});
    int n = 0;
    std::function<void()> writeNext = [&] {
        // A growing value, so files of different sizes replace each other.
        store.setValue(SessionStore::userDataKey, QString(n % 500, QLatin1Char('x')) + QString::number(n));
        store.setValue(SessionStore::idKey, QString::number(n), [&](bool) {
            if (++n == 20) {
                std::puts("writing");
                std::fflush(stdout);
            }
            writeNext();
        });
    };
    QObject::connect(&store, &SessionStore::opened, &app, [&](bool ok) {
        if (!ok)
            QCoreApplication::exit(1);
        writeNext();
    });
    store.open();
    return QCoreApplication::exec();
}
