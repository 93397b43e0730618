/*
 * Reads the build's telemetry settings into a configuration, and returns nothing as soon as any
 * setting fails its check. The settings come either as JSON already in memory or from a file
 * parsed without exceptions. productTelemetryConfiguration checks the enabled flag, the token, the
 * host and the environment, in that order. The small helpers normalize case, whitespace and truthy
 * values.
 */
#include "telemetry/telemetry_configuration.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace stowmere {
namespace {

using Environment = ProductTelemetryConfiguration::Environment;

std::string lowerCased(std::string_view text) {
  std::string result(text);
  // Each char passes through unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  // Empty or all-whitespace text yields an empty view.
  if (first == std::string_view::npos) return {};
  // Example: for "  yes\n", first is 2 and last is 4, giving a length of 3 and the text "yes".
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool readsAsTrue(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // Any nonzero number counts as true, so 0.5 is true and 0 is false.
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    const auto text = lowerCased(trimmed(value.get_ref<const std::string&>()));
    return text == "1" || text == "true" || text == "yes";
  }
  return false;
}

const std::string* stringSetting(const nlohmann::json& settings, const char* key) {
  const auto found = settings.find(key);
  // A key that holds something other than a string, such as a number, counts as missing.
  if (found == settings.end() || !found->is_string()) return nullptr;
  return &found->get_ref<const std::string&>();
}

std::optional<Url> serviceHost(const std::string& text) {
  auto url = Url::parse(text);
  // Rejects a URL that fails to parse, has no host or an empty one, carries user information, or
  // uses any scheme other than https.
  if (!url || url->scheme != "https" || !url->host || url->host->empty() || url->userInfo) {
    return std::nullopt;
  }
  // Requests are built from this text, and the transport lets only "https:" leave.
  url->absoluteString = "https" + url->absoluteString.substr(url->scheme.size());
  return url;
}

std::optional<Environment> environmentNamed(const std::string& text) {
  // Case is ignored but whitespace is not: "Beta" matches, while " beta" does not.
  const auto name = lowerCased(text);
  for (const auto environment : {Environment::debug, Environment::beta, Environment::production}) {
    if (name == environmentName(environment)) return environment;
  }
  return std::nullopt;
}

}  // namespace

std::string_view environmentName(Environment environment) {
  switch (environment) {
    case Environment::debug: return "debug";
    case Environment::beta: return "beta";
    // Production, and any value outside the enum, falls through to "production".
    case Environment::production: break;
  }
  return "production";
}

bool isProjectToken(std::string_view token) {
  constexpr std::string_view kPrefix = "phc_";
  // The bare prefix is rejected, and so is any character after it other than a letter, digit,
  // underscore or hyphen; "phc_a/b" fails.
  if (!token.starts_with(kPrefix) || token.size() == kPrefix.size()) return false;
  return std::all_of(token.begin() + kPrefix.size(), token.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0 || c == '_' || c == '-'; });
}

std::optional<ProductTelemetryConfiguration> productTelemetryConfiguration(
    const nlohmann::json& settings) {
  if (!settings.is_object()) return std::nullopt;
  const auto enabled = settings.find("StowmereTelemetryEnabled");
  // A missing flag and a false flag mean the same thing: no configuration.
  if (enabled == settings.end() || !readsAsTrue(*enabled)) return std::nullopt;
  const auto* token = stringSetting(settings, "StowmerePostHogProjectToken");
  if (token == nullptr || !isProjectToken(*token)) return std::nullopt;
  const auto* hostText = stringSetting(settings, "StowmerePostHogHost");
  auto host = hostText != nullptr ? serviceHost(*hostText) : std::nullopt;
  if (!host) return std::nullopt;
  const auto* environmentText = stringSetting(settings, "StowmereTelemetryEnvironment");
  const auto environment =
      environmentText != nullptr ? environmentNamed(*environmentText) : std::nullopt;
  if (!environment) return std::nullopt;
  return ProductTelemetryConfiguration{*token, std::move(*host), *environment};
}

std::optional<ProductTelemetryConfiguration> readProductTelemetryConfiguration(
    const std::filesystem::path& settingsFile) {
  std::ifstream file(settingsFile);
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  // With exceptions turned off, malformed JSON becomes a discarded value instead of throwing.
  // Valid JSON that is not an object is rejected by productTelemetryConfiguration.
  const auto settings = nlohmann::json::parse(text.str(), nullptr, false);
  if (settings.is_discarded()) return std::nullopt;
  return productTelemetryConfiguration(settings);
}

}  // namespace stowmere
