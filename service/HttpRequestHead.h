#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The head of one HTTP/1.x request (request line and header fields) as the
// provider site reads it off a connection. The site answers only GET and
// HEAD and never reads a body, so only what decides the answer and the
// connection's fate is kept.
struct HttpRequestHead {
    // A browser's request line and headers come to a few KiB; more is
    // never a request this site would answer.
    static constexpr qsizetype maxSize = qsizetype(16) * 1024;

    enum class Parse {
        Incomplete, // the head has not fully arrived yet
        Complete, // head and consumed are set
        Malformed, // not HTTP/1.x: answer 400 and close
        TooLarge, // no end of the head within maxSize: answer 431 and close
        UnsupportedVersion, // HTTP, but not 1.0 or 1.1: answer 505 and close
    };

    QByteArray method;
    QByteArray target; // as sent: "/path?query"
    QByteArray host; // the Host field, empty when there is none
    bool http11 = true;
    bool announcesBody = false; // a Content-Length above 0 or any Transfer-Encoding
    bool keepAlive = true; // what the client asked for; HTTP/1.0 closes unless it asks

    // Reads the head at the start of buffer; on Complete, *consumed is the
    // number of bytes it took. Empty lines in front of a request are passed
    // over, as servers are asked to. A first line that cannot start a
    // request is Malformed at once, without waiting for the rest.
    static Parse parse(QByteArrayView buffer, HttpRequestHead *head, qsizetype *consumed);
};
