#include "HttpRequestHead.h"

#include <QList>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

using Parse = HttpRequestHead::Parse;

bool isTokenChar(char c)
{
    static constexpr QByteArrayView extra = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || extra.contains(c);
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Visible ASCII only: no spaces, controls or bytes above 0x7e.
bool isTargetChar(char c)
{
    return c > 0x20 && c < 0x7f;
}

// One line without its end: "\r\n", or a bare "\n" as many clients send.
QByteArrayView withoutCr(QByteArrayView line)
{
    return line.endsWith('\r') ? line.chopped(1) : line;
}

Parse parseRequestLine(QByteArrayView line, HttpRequestHead *head)
{
    const qsizetype firstSpace = line.indexOf(' ');
    const qsizetype lastSpace = line.lastIndexOf(' ');
    if (firstSpace <= 0 || lastSpace == firstSpace)
        return Parse::Malformed;
    const QByteArrayView method = line.first(firstSpace);
    const QByteArrayView target = line.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
    const QByteArrayView version = line.sliced(lastSpace + 1);
    if (!isToken(method) || !target.startsWith('/')
        || !std::all_of(target.begin(), target.end(), isTargetChar))
        return Parse::Malformed;
    if (version == "HTTP/1.1") {
        head->http11 = true;
    } else if (version == "HTTP/1.0") {
        head->http11 = false;
    } else {
        const bool httpLike = version.size() == 8 && version.startsWith("HTTP/") && version[6] == '.'
            && std::isdigit(static_cast<unsigned char>(version[5]))
            && std::isdigit(static_cast<unsigned char>(version[7]));
        return httpLike ? Parse::UnsupportedVersion : Parse::Malformed;
    }
    head->method = method.toByteArray();
    head->target = target.toByteArray();
    return Parse::Complete;
}

// Length fields that disagree, or one that is not a plain number, would let
// two readers of the same bytes see different requests.
bool readContentLength(QByteArrayView value, std::optional<qint64> *length)
{
    if (value.isEmpty() || value.size() > 18
        || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const qint64 parsed = value.toLongLong();
    if (length->has_value() && **length != parsed)
        return false;
    *length = parsed;
    return true;
}

Parse parseField(QByteArrayView line, HttpRequestHead *head, std::optional<qint64> *contentLength,
    bool *closing, bool *keepAliveAsked)
{
    // A continuation line (obsolete folding) or a space before the colon are
    // refused, as the standard asks of servers.
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || !isToken(line.first(colon)))
        return Parse::Malformed;
    const QByteArray name = line.first(colon).toByteArray().toLower();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (std::any_of(value.begin(), value.end(), [](char c) { return c == '\0' || c == '\r' || c == '\n'; }))
        return Parse::Malformed;
    if (name == "host") {
        if (!head->host.isEmpty() || value.isEmpty())
            return Parse::Malformed;
        head->host = value.toByteArray();
    } else if (name == "content-length") {
        if (!readContentLength(value, contentLength))
            return Parse::Malformed;
    } else if (name == "transfer-encoding") {
        head->announcesBody = true;
    } else if (name == "connection") {
        for (const QByteArray &option : value.toByteArray().toLower().split(',')) {
            const QByteArray trimmed = option.trimmed();
            if (trimmed == "close")
                *closing = true;
            else if (trimmed == "keep-alive")
                *keepAliveAsked = true;
        }
    }
    return Parse::Complete;
}

} // namespace

HttpRequestHead::Parse HttpRequestHead::parse(
    QByteArrayView buffer, HttpRequestHead *head, qsizetype *consumed)
{
    // The whole head, blank lines in front included, must end within
    // maxSize bytes; nothing past that is ever looked at.
    const QByteArrayView window = buffer.first(std::min(buffer.size(), maxSize));
    const Parse short_ = buffer.size() >= maxSize ? Parse::TooLarge : Parse::Incomplete;
    qsizetype start = 0;
    while (start < window.size() && (window[start] == '\r' || window[start] == '\n'))
        ++start;

    const qsizetype firstEnd = window.indexOf('\n', start);
    if (firstEnd < 0) {
        // Judge what has come of the first line so far: junk is told apart
        // from a slow request as soon as its method cannot be one.
        const QByteArrayView first = window.sliced(start);
        const qsizetype space = first.indexOf(' ');
        const QByteArrayView method = space < 0 ? first : first.first(space);
        if (!std::all_of(method.begin(), method.end(), isTokenChar))
            return Parse::Malformed;
        return short_;
    }

    HttpRequestHead parsed;
    const Parse requestLine = parseRequestLine(withoutCr(window.sliced(start, firstEnd - start)), &parsed);
    if (requestLine != Parse::Complete)
        return requestLine;

    std::optional<qint64> contentLength;
    bool closing = false;
    bool keepAliveAsked = false;
    qsizetype lineStart = firstEnd + 1;
    while (true) {
        const qsizetype lineEnd = window.indexOf('\n', lineStart);
        if (lineEnd < 0)
            return short_;
        const QByteArrayView line = withoutCr(window.sliced(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (line.isEmpty())
            break;
        const Parse field = parseField(line, &parsed, &contentLength, &closing, &keepAliveAsked);
        if (field != Parse::Complete)
            return field;
    }
    if (contentLength.value_or(0) > 0)
        parsed.announcesBody = true;
    parsed.keepAlive = !closing && (parsed.http11 || keepAliveAsked);
    *head = std::move(parsed);
    *consumed = lineStart;
    return Parse::Complete;
}
