// The baseline windows of bench_startup as a program of their own, which
// loads Qt and nothing of the launcher's: bench_startup_baseline bare|controls.
#include "StartupProbe.h"

int main(int argc, char *argv[])
{
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = runBaselineWindow(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(), app);
    return result == notABaseline ? 2 : result;
}
