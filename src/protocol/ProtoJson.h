#pragma once

#include <QString>

namespace google::protobuf {
class Message;
}

// The JSON form of our messages, as protobuf defines it: JSON names, enum
// names, 64-bit integers as strings, defaults omitted. Parsing accepts JSON
// and proto names and rejects unknown fields.
namespace ProtoJson {

QString toJson(const google::protobuf::Message &message);

// Returns an empty string on success, otherwise why the text was refused.
// The message is left cleared on failure.
QString fromJson(const QString &json, google::protobuf::Message *message);

} // namespace ProtoJson
