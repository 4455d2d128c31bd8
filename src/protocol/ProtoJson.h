#pragma once

#include <QString>

#include <optional>

namespace google::protobuf {
class Message;
}

// The JSON form of our messages, as protobuf defines it: JSON names, enum
// names, 64-bit integers as strings, defaults omitted. Parsing accepts JSON
// and proto names and rejects unknown fields.
namespace ProtoJson {

QString toJson(const google::protobuf::Message &message);
// Empty when protobuf refuses to print the message (text fields that are
// not UTF-8); *error, when given, then holds protobuf's reason.
std::optional<QString> tryToJson(const google::protobuf::Message &message, QString *error = nullptr);

// Returns an empty string on success, otherwise why the text was refused.
// The message is left cleared on failure.
QString fromJson(const QString &json, google::protobuf::Message *message);

} // namespace ProtoJson
