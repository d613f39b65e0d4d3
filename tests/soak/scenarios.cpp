#include "scenarios.h"

#include <string>

#include "checked_run.h"

namespace soak {
namespace {

uint64_t Uniform(std::mt19937_64& rng, uint64_t lo, uint64_t hi) {
  return std::uniform_int_distribution<uint64_t>(lo, hi)(rng);
}

std::string Hex(unsigned value, int digits, bool lower) {
  const char* set = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string s(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) s[static_cast<size_t>(i)] = set[value & 15];
  return s;
}

// A Modbus ASCII reply with random register values, its LRC and line end; sometimes from
// another slave, with a bad LRC, lower-case digits or a spoilt field.
std::string Reply(std::mt19937_64& rng) {
  const bool lower = Uniform(rng, 0, 3) == 0;
  const unsigned slave = Uniform(rng, 0, 7) == 0 ? static_cast<unsigned>(Uniform(rng, 0, 255)) : 1;
  std::string body = Hex(slave, 2, lower) + "030C";
  unsigned sum = slave + 3 + 12;
  for (int i = 0; i < 6; ++i) {
    // Edges of the scale are more likely than in a uniform draw.
    const unsigned v = Uniform(rng, 0, 3) == 0
                           ? static_cast<unsigned>(Uniform(rng, 0, 4) * 0x3FFF + Uniform(rng, 0, 2))
                           : static_cast<unsigned>(Uniform(rng, 0, 0xFFFF));
    body += Hex(v & 0xFFFF, 4, lower);
    sum += (v >> 8 & 0xFF) + (v & 0xFF);
  }
  unsigned lrc = (0x100 - (sum & 0xFF)) & 0xFF;
  if (Uniform(rng, 0, 9) == 0) lrc ^= 0x5A;
  std::string reply = ":" + body + Hex(lrc, 2, lower) + "\r\n";
  if (Uniform(rng, 0, 5) == 0) {
    static constexpr char kSpoilers[] = " -GgZz:\r\n\x7f\x80\xff";
    reply[Uniform(rng, 7, 30)] = kSpoilers[Uniform(rng, 0, sizeof kSpoilers - 2)];
  }
  return reply;
}

std::string RandomBytes(std::mt19937_64& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(Uniform(rng, 0, 255));
  return s;
}

void Put(std::vector<sim::Arrival>& out, const std::string& text, uint64_t first_us,
         uint64_t spacing_us) {
  for (size_t i = 0; i < text.size(); ++i) {
    out.push_back({first_us + i * spacing_us, static_cast<uint8_t>(text[i])});
  }
}

}  // namespace

std::vector<sim::Arrival> RandomScenario(std::mt19937_64& rng) {
  const Timeline& when = SilentTimeline();
  std::vector<sim::Arrival> out;
  const uint64_t line_rate = sim::kCharUs9600;
  const int segments = static_cast<int>(Uniform(rng, 0, 3));
  for (int s = 0; s < segments; ++s) {
    switch (Uniform(rng, 0, 8)) {
      case 0:  // the reply within the wait, at the line rate or with gaps
      case 1: {
        const uint64_t spacing = Uniform(rng, 0, 2) == 0 ? Uniform(rng, 4, 12000) : line_rate;
        Put(out, Reply(rng), Uniform(rng, when.request_sent_us, when.request_sent_us + 400000),
            spacing);
        break;
      }
      case 2: {  // a reply cut short
        std::string reply = Reply(rng);
        reply.resize(Uniform(rng, 0, reply.size()));
        Put(out, reply, Uniform(rng, when.request_sent_us, when.drain_us), line_rate);
        break;
      }
      case 3: {  // an exception reply
        static const char* kExceptions[] = {":0183027A\r\n", ":0183017B\r\n", ":01830379\r\n"};
        Put(out, kExceptions[Uniform(rng, 0, 2)], Uniform(rng, when.request_sent_us, when.drain_us),
            line_rate);
        break;
      }
      case 4:  // chatter before or while the request goes out
        Put(out, RandomBytes(rng, Uniform(rng, 1, 12)), Uniform(rng, 0, when.request_sent_us),
            Uniform(rng, 4, line_rate));
        break;
      case 5:  // garbage anywhere
        Put(out, RandomBytes(rng, Uniform(rng, 1, 400)), Uniform(rng, 0, when.drain_us + 20000),
            Uniform(rng, 4, 2 * line_rate));
        break;
      case 6: {  // a reply that runs across the drain, or wholly after it
        const uint64_t edge = when.drain_us;
        Put(out, Reply(rng), Uniform(rng, edge - 40000, edge + 5000), Uniform(rng, 4, line_rate));
        break;
      }
      case 7: {  // a flood, sometimes enough to wrap the ring
        const uint64_t spacing = Uniform(rng, 4, 80);
        const size_t n = static_cast<size_t>(Uniform(rng, 300, 20000));
        Put(out, RandomBytes(rng, n), Uniform(rng, 0, when.drain_us), spacing);
        break;
      }
      default:  // a reply exactly on the drain's instant, give or take a few microseconds
        Put(out, Reply(rng), when.drain_us - Uniform(rng, 0, 20) * 4, Uniform(rng, 4, 8));
        break;
    }
  }
  Normalize(out);
  return out;
}

}  // namespace soak
