/*
 * Builds the one-line error text of a failed step from its title and cause.
 */
#include "analysis/shared/worker_status.h"

std::string StepErrorText(std::string_view Title, std::string_view Cause) {
  const std::size_t first = Cause.find_first_not_of(' ');
  // A cause that is empty or all blanks is removed whole, so the text ends in ". ".
  Cause.remove_prefix(first == std::string_view::npos ? Cause.size() : first);
  std::string text(Title);
  text += ". ";
  text += Cause;
  return text;
}
