#pragma once

#include <QByteArray>

#include <functional>

// A client that announces a huge body to the provider site and sends it as
// fast as the site takes it, until the site closes the connection or all
// is sent. Blocks the calling thread: the site must run elsewhere.
struct HugeUpload {
    QByteArray statusLine; // of the site's answer, empty when none came
    qint64 bodyBytesWritten = 0;

    // progress is called between writes, e.g. to sample the site's memory.
    static HugeUpload post(quint16 port, qint64 bodySize, const std::function<void()> &progress = {});
};
