// A log message from the service's stream, as the launcher takes it in and
// shows it: routing by category, frpc's line format or the service's time and
// level, then the coloured line with its ">>…<<" links.
#include "FuzzSupport.h"

#include "LogLineRenderer.h"
#include "LogStore.h"
#include "velmux.pb.h"
#include <QGuiApplication>

#include <QTextCursor>
#include <QTextDocument>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// The line as the log view builds it must read back as the renderer says,
// and every link must carry its own text behind its scheme.
void checkRendered(const LogLineRenderer &renderer, const LogModel &record)
{
    QString joined;
    for (const LogSpan &span : renderer.spans(record)) {
        if (span.text.isEmpty())
            abort();
        const QString href = span.format.anchorHref();
        if (!href.isEmpty() && href != LogLineRenderer::openScheme + span.text
            && href != LogLineRenderer::copyScheme + span.text)
            abort();
        joined += span.text;
    }
    if (joined != renderer.plainText(record))
        abort();

    QTextDocument document;
    QTextCursor cursor(&document);
    if (renderer.insert(cursor, record) != document.characterCount() - 1)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication<QGuiApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const LogLineRenderer renderer;

    FuzzedDataProvider input(data, size);
    Log message;
    // Numbers beyond the named ones arrive on the wire as they are.
    message.set_category(Log::Category(input.ConsumeIntegralInRange<int>(0, 5)));
    message.set_level(Log::Level(input.ConsumeIntegral<int8_t>()));
    message.set_time(input.ConsumeIntegral<int64_t>());
    message.set_source(input.ConsumeRandomLengthString(64));
    message.set_data(input.ConsumeRemainingBytesAsString());

    LogStore store;
    QObject::connect(&store, &LogStore::logAppended, &store,
        [](const LogRecord &record) { checkRendered(renderer, *record); });
    store.appendLog(message);
    FuzzSupport::settle();
    if (store.records().size() > 1 || size_t(store.logFilters().size()) != store.records().size())
        abort();
    return 0;
}
