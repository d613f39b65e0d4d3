// Whether the text that arrived within the fixed wait is the meter's answer to the one request
// the program sends: slave 1, function 3, registers 40101 to 40106.
#pragma once

#include <string>
#include <string_view>

namespace record {

enum class ReplyState {
  kOk,         // exactly one valid answer: ':', 01, 03, 0C, 24 digits, its LRC, CR LF
  kNone,       // not a byte arrived
  kInvalid,    // bytes came, but not a valid answer
  kException,  // a well-formed exception answer of slave 1 to function 3
};

// The program keeps the first 255 characters of what arrived.
constexpr size_t kReplyKept = 255;

struct Judgement {
  ReplyState state = ReplyState::kNone;
  std::string reason;  // why the reply is not ok, in a few words; empty when ok
};

// `reply` is the text as the program took it: the bytes in order of arrival, at most
// kReplyKept. The reason of a reply that fills them says that the rest is not kept.
Judgement JudgeReply(std::string_view reply);

// "ok", "none", "invalid", "exception".
std::string_view StateName(ReplyState state);

}  // namespace record
