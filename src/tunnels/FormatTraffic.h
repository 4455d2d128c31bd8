#pragma once

#include <QString>

// A byte count as the tunnel card shows it: "0 B", "1.5 K", "118 M", up to T.
QString formatTraffic(qint64 bytes);
