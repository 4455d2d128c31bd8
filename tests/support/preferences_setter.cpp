// A launcher that makes one choice and is then killed without warning:
//   preferences_setter FILE CHOICE
// sets "choice" to CHOICE in the preferences FILE, says "set" on standard
// output, and from then on changes "count" every 5 ms until it is
// killed, so that a kill often lands in the middle of a save.
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: preferences_setter FILE CHOICE\n", stderr);
        return 2;
    }
    UserDefaults defaults(arguments.at(1));
    defaults.setValue(QStringLiteral("choice"), arguments.at(2));
    std::fputs("set\n", stdout);
    std::fflush(stdout);

    QTimer churn;
    qint64 count = 0;
    QObject::connect(&churn, &QTimer::timeout, [&] { defaults.setValue(QStringLiteral("count"), ++count); });
    churn.start(5);
    return QCoreApplication::exec();
}
