/*
 * Converts messages to and from JSON through protobuf's own utilities, with QString at the
 * boundary. The two printing functions differ in that toJson() ignores the status while
 * tryToJson() passes a failure on to the caller.
 */
#include "ProtoJson.h"

#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

namespace ProtoJson {

QString toJson(const google::protobuf::Message &message)
{
    std::string out;
    // Printing a well-formed message cannot fail.
    (void)google::protobuf::util::MessageToJsonString(message, &out);
    return QString::fromStdString(out);
}

std::optional<QString> tryToJson(const google::protobuf::Message &message, QString *error)
{
    std::string out;
    const auto status = google::protobuf::util::MessageToJsonString(message, &out);
    if (!status.ok()) {
        if (error)
            *error = QString::fromStdString(std::string(status.message()));
        return std::nullopt;
    }
    return QString::fromStdString(out);
}

QString fromJson(const QString &json, google::protobuf::Message *message)
{
    google::protobuf::util::JsonParseOptions options;
    // An unrecognised key, such as a misspelt field name, makes the whole parse fail instead of
    // being skipped.
    options.ignore_unknown_fields = false;
    const auto status = google::protobuf::util::JsonStringToMessage(json.toStdString(), message, options);
    if (status.ok())
        return {};
    // Parsing may have filled some fields before it failed; clearing keeps callers from using half
    // a message.
    message->Clear();
    return QString::fromStdString(std::string(status.message()));
}

} // namespace ProtoJson
