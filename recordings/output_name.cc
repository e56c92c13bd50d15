// Default names of feature files.
#include "recordings/output_name.h"

#include "platform/paths.h"

namespace {

// Whether the file name proper ends in a dot and three characters other
// than a dot (".csv", ".bin", ".dat").
bool HasThreeCharacterEnding(std::string_view input) {
  const std::string_view base = platform::BaseName(input);
  if (base.size() < 4) return false;
  const std::string_view ending = base.substr(base.size() - 4);
  return ending[0] == '.' && ending.substr(1).find('.') == std::string_view::npos;
}

}  // namespace

std::string DefaultOutputName(std::string_view input) {
  std::string name(input);
  if (HasThreeCharacterEnding(input)) name.resize(name.size() - 4);
  name += kFeatureSuffix;
  return name;
}
