#pragma once

#include "LogModel.h"

class Log;
class LogDateFormatter;

// Turns a service or frpc Log message into a record. Alert and Unknown
// messages never get here: the log store routes them first.
namespace LogIntake {

// frpc output: "Tunnel/<source>", with time, level and the text of the first
// line taken from frpc's line format when it is found.
LogRecord frpcRecord(const Log &message);
// Service lines: time in local time, level from the message's level number.
LogRecord serviceRecord(const Log &message, LogDateFormatter &dateFormatter);

} // namespace LogIntake
