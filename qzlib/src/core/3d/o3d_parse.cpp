/*
 * Parses one protobuf message from a memory block, all or nothing: every failure after the first
 * line leaves the message cleared, so a caller never sees half-read fields.
 */
#include "core/3d/o3d_parse.h"

#include "core/foundation/log.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message_lite.h>

namespace OC50 {

bool ParseO3dMessage(const void* data, size_t size, google::protobuf::MessageLite& message) {
    message.Clear();
    // The size test also keeps the cast to int below in range, as 64 MiB is 67108864. A null block
    // passes only with size 0.
    if (size > kO3dMaxBytes || (data == nullptr && size != 0)) return false;
    google::protobuf::io::CodedInputStream in(static_cast<const uint8_t*>(data), static_cast<int>(size));
    in.SetRecursionLimit(kO3dMaxNesting);
    // The partial parse accepts missing required fields, so they reach the separate test below and
    // get their own log line.
    if (!message.MergePartialFromCodedStream(&in) || !in.ConsumedEntireMessage()) {
        message.Clear();
        return false;
    }
    if (!message.IsInitialized()) {
        // The runtime's own wording; the lite runtime cannot name the missing fields.
        WriteLog(TString(("Can't parse message of type \"" + message.GetTypeName() +
                          "\" because it is missing required fields: " + message.InitializationErrorString())
                             .c_str()));
        message.Clear();
        return false;
    }
    return true;
}

}  // namespace OC50
