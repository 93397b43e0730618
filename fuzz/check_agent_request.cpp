/*
 * Checks one fuzzer input against the agent's request decoder. Decoding must not throw at all. A
 * refusal must carry one of the three known codes and a message, must say "too-long" exactly when
 * the input is over kMaxRequestBytes, and must encode to one line that decodes back to the same
 * message. An accepted request must be within the limit and must survive encodeRequest and
 * decodeRequest on one line. The first broken rule comes back as text, and no finding comes back
 * as nullopt.
 */
#include <array>
#include <fmt/format.h>

#include "agent/agent_protocol.h"
#include "checks.h"
#include "guarded.h"

namespace stowmere::fuzz {
namespace {

using agent::ErrorAnswer;
using agent::Request;

// The only codes a refusal may carry; any other code is a finding.
constexpr std::array<std::string_view, 3> kRequestErrors{"malformed", "too-long", "version"};

}  // namespace

Finding checkAgentRequest(std::string_view input) {
  std::variant<Request, ErrorAnswer> decoded;
  // Every line a client sends is answered, so nothing at all may escape the decoder, not even
  // one of the system's own failures.
  try {
    decoded = agent::decodeRequest(input);
  } catch (const std::exception& error) {
    return fmt::format("the decoder threw instead of answering: {}", error.what());
  } catch (...) {
    return std::string("the decoder threw something that is not an exception");
  }
  // The checks after decoding run inside guarded, separate from the decode call above, which
  // handles its own throws.
  return guarded([&]() -> Finding {
    if (const auto* error = std::get_if<ErrorAnswer>(&decoded)) {
      if (std::find(kRequestErrors.begin(), kRequestErrors.end(), error->code) ==
          kRequestErrors.end()) {
        return "a line was refused with an unknown code: " + error->code;
      }
      if (error->message.empty()) return "a line was refused without a message";
      // Compares two truths, so both directions count: a line of kMaxRequestBytes + 1 bytes
      // refused as "malformed" is a finding, and so is a short line refused as "too-long".
      if ((error->code == "too-long") != (input.size() > agent::kMaxRequestBytes))
        return "too-long was answered for a line of " + std::to_string(input.size()) + " bytes";
      // The client must be able to read the refusal.
      const auto line = agent::encodeMessage(*error);
      if (line.find('\n') != std::string::npos) return "the refusal spans lines: " + line;
      if (agent::decodeMessage(line) != agent::Message{*error})
        return "the refusal does not survive its encoding: " + line;
      return std::nullopt;
    }
    const auto& request = std::get<Request>(decoded);
    // An accepted request must never come from a line over the limit, even if it parses.
    if (input.size() > agent::kMaxRequestBytes) return std::string("an overlong line was taken");
    const auto line = agent::encodeRequest(request);
    if (line.find('\n') != std::string::npos) return "the request encodes over lines: " + line;
    // The re-encoded line is decoded and compared as a Request, not as text, so inputs spelled
    // differently from the encoder's output still pass when they mean the same request.
    const auto again = agent::decodeRequest(line);
    if (!std::holds_alternative<Request>(again) || std::get<Request>(again) != request)
      return "a request does not survive its encoding: " + line;
    return std::nullopt;
  });
}

}  // namespace stowmere::fuzz
