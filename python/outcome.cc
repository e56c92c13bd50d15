// Outcomes as messages: the status, then each text with its length before
// it (eight bytes, the machine's order: both ends are the same program).
#include "python/outcome.h"

#include <cstdint>
#include <cstring>

namespace {

void Put(std::string* to, const std::string& text) {
  const uint64_t size = text.size();
  to->append(reinterpret_cast<const char*>(&size), sizeof size);
  to->append(text);
}

bool Take(const std::string& from, size_t* at, std::string* text) {
  uint64_t size = 0;
  if (from.size() - *at < sizeof size) return false;
  std::memcpy(&size, from.data() + *at, sizeof size);
  *at += sizeof size;
  if (from.size() - *at < size) return false;
  text->assign(from, *at, static_cast<size_t>(size));
  *at += static_cast<size_t>(size);
  return true;
}

}  // namespace

std::string EncodeOutcome(const Outcome& outcome) {
  std::string message(1, outcome.status);
  Put(&message, outcome.path);
  Put(&message, outcome.output);
  Put(&message, outcome.messages);
  Put(&message, outcome.summary);
  return message;
}

bool DecodeOutcome(const std::string& message, Outcome* outcome) {
  if (message.empty()) return false;
  size_t at = 1;
  outcome->status = message[0];
  return Take(message, &at, &outcome->path) && Take(message, &at, &outcome->output) &&
         Take(message, &at, &outcome->messages) && Take(message, &at, &outcome->summary);
}
