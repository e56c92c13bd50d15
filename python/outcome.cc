// Outcomes as messages: the status, then each text as a part of the
// message (platform/message_parts.h).
#include "python/outcome.h"

#include "platform/message_parts.h"

using platform::AppendPart;
using platform::TakePart;

std::string EncodeOutcome(const Outcome& outcome) {
  std::string message(1, outcome.status);
  AppendPart(&message, outcome.path);
  AppendPart(&message, outcome.output);
  AppendPart(&message, outcome.messages);
  AppendPart(&message, outcome.summary);
  return message;
}

bool DecodeOutcome(const std::string& message, Outcome* outcome) {
  if (message.empty()) return false;
  size_t at = 1;
  outcome->status = message[0];
  return TakePart(message, &at, &outcome->path) && TakePart(message, &at, &outcome->output) &&
         TakePart(message, &at, &outcome->messages) && TakePart(message, &at, &outcome->summary);
}
