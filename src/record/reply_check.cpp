#include "record/reply_check.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace record {

namespace {

constexpr uint8_t kSlave = 1;
constexpr uint8_t kFunction = 3;
constexpr uint8_t kExceptionFlag = 0x80;
constexpr uint8_t kByteCount = 12;  // six registers of two bytes
// Slave, function and LRC, plus the byte count and the data of an answer or the code of an
// exception.
constexpr size_t kAnswerBytes = 3 + 1 + kByteCount;
constexpr size_t kExceptionBytes = 3 + 1;
constexpr size_t kShortestFrame = 3;  // slave, function, LRC
constexpr std::string_view kLineEnd = "\r\n";

// The exception codes of the Modbus application protocol that have a name.
struct ExceptionName {
  uint8_t code;
  std::string_view name;
};
constexpr ExceptionName kExceptionNames[] = {
    {0x01, "illegal function"},
    {0x02, "illegal data address"},
    {0x03, "illegal data value"},
    {0x04, "slave device failure"},
    {0x05, "acknowledge"},
    {0x06, "slave device busy"},
    {0x07, "negative acknowledge"},
    {0x08, "memory parity error"},
    {0x0A, "gateway path unavailable"},
    {0x0B, "gateway target device failed to respond"},
};

constexpr std::string_view kHexDigits = "0123456789ABCDEFabcdef";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

// The bytes that an even number of hex digits spell.
std::vector<uint8_t> Decode(std::string_view digits) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(HexDigit(digits[i]) << 4 | HexDigit(digits[i + 1])));
  return bytes;
}

std::string Hex2(unsigned value) {
  // Two digits and the terminating zero; the mask keeps a larger value from needing more.
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  return text;
}

std::string Bytes(size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

Judgement Invalid(std::string reason) {
  return {ReplyState::kInvalid, std::move(reason)};
}

// A frame runs from a ':' to the CR LF after it. A receiver starts again at every ':', so the
// frame is the one that the first CR LF ends.
Judgement JudgeText(std::string_view reply) {
  if (reply.empty()) return {ReplyState::kNone, "no reply from the meter within 500 ms"};
  const size_t first_colon = reply.find(':');
  if (first_colon == std::string_view::npos)
    return Invalid("no Modbus ASCII frame in the reply: " + Bytes(reply.size()) + ", no ':'");
  const size_t end = reply.find(kLineEnd, first_colon + 1);
  if (end == std::string_view::npos && first_colon > 0)
    return Invalid("no Modbus ASCII frame in the reply: " + Bytes(reply.size()) +
                   ", no CR LF after a ':'");
  if (end == std::string_view::npos)
    return Invalid("the frame is cut off: " + Bytes(reply.size()) + " and no CR LF");
  const size_t colon = reply.rfind(':', end);
  if (colon > 0) return Invalid(Bytes(colon) + " outside the frame, ahead of its ':'");
  const size_t after = reply.size() - end - kLineEnd.size();
  if (after > 0) return Invalid(Bytes(after) + " outside the frame, after its CR LF");

  const std::string_view digits = reply.substr(1, end - 1);
  if (digits.find_first_not_of(kHexDigits) != std::string_view::npos)
    return Invalid("the frame holds a character that is not a hex digit");
  if (digits.size() % 2 != 0)
    return Invalid("the frame holds an odd number of hex digits: " + std::to_string(digits.size()));
  const std::vector<uint8_t> bytes = Decode(digits);
  if (bytes.size() < kShortestFrame)
    return Invalid("the frame is too short: " + Bytes(bytes.size()));
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  const uint8_t lrc = static_cast<uint8_t>(-sum);
  if (bytes.back() != lrc)
    return Invalid("bad LRC: the frame says " + Hex2(bytes.back()) + ", its bytes give " +
                   Hex2(lrc));

  const uint8_t slave = bytes[0];
  const uint8_t function = bytes[1];
  if (slave != kSlave) return Invalid("another slave answered: " + Hex2(slave) + ", not 01");
  if (function == (kFunction | kExceptionFlag)) {
    if (bytes.size() != kExceptionBytes)
      return Invalid("an exception frame of " + Bytes(bytes.size()) + ", not 4");
    const uint8_t code = bytes[2];
    std::string reason = "the meter answered with exception " + Hex2(code);
    for (const ExceptionName& known : kExceptionNames)
      if (known.code == code) reason += " (" + std::string(known.name) + ")";
    return {ReplyState::kException, reason};
  }
  if (function != kFunction) return Invalid("wrong function: " + Hex2(function) + ", not 03");
  if (bytes.size() < kExceptionBytes)
    return Invalid("the frame is too short for a byte count: " + Bytes(bytes.size()));
  if (bytes[2] != kByteCount) return Invalid("wrong byte count: " + Hex2(bytes[2]) + ", not 0C");
  if (bytes.size() != kAnswerBytes)
    return Invalid("the byte count says 12 but the frame holds " + Bytes(bytes.size() - 4) +
                   " of data");
  return {ReplyState::kOk, ""};
}

}  // namespace

Judgement JudgeReply(std::string_view reply) {
  Judgement judgement = JudgeText(reply);
  if (reply.size() >= kReplyKept)
    judgement.reason += "; only the first " + std::to_string(kReplyKept) + " characters are kept";
  return judgement;
}

std::string_view StateName(ReplyState state) {
  switch (state) {
    case ReplyState::kOk:
      return "ok";
    case ReplyState::kNone:
      return "none";
    case ReplyState::kInvalid:
      return "invalid";
    case ReplyState::kException:
      return "exception";
  }
  // Reached only by a value outside the enumeration.
  return "invalid";
}

}  // namespace record
