// What any local program can send to the service's provider site: the bytes
// of one connection, read as the site reads them, one request head after
// another.
//
// Input: the bytes a client sends.
#include "HttpRequestHead.h"

#include <cstdint>
#include <cstdlib>

namespace {

using Parse = HttpRequestHead::Parse;

// A head arrives in pieces of any size: every piece before its end must
// read as incomplete, never as a refusal or as another request.
void checkPrefixes(QByteArrayView head)
{
    for (qsizetype cut = 0; cut < head.size(); cut += 1 + head.size() / 16) {
        HttpRequestHead ignored;
        qsizetype consumed = 0;
        if (HttpRequestHead::parse(head.first(cut), &ignored, &consumed) != Parse::Incomplete)
            abort();
    }
}

void checkHead(const HttpRequestHead &head)
{
    if (head.method.isEmpty() || !head.target.startsWith('/') || head.target.contains(' '))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArrayView rest(reinterpret_cast<const char *>(data), qsizetype(size));
    while (true) {
        HttpRequestHead head;
        qsizetype consumed = -1;
        const Parse result = HttpRequestHead::parse(rest, &head, &consumed);
        if (result != Parse::Complete)
            break;
        if (consumed <= 0 || consumed > rest.size() || consumed > HttpRequestHead::maxSize)
            abort();
        checkHead(head);
        checkPrefixes(rest.first(consumed));
        rest = rest.sliced(consumed);
    }
    return 0;
}
