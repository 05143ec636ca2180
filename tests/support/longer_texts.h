#pragma once

#include <string>

// The language file with every text made 40 % longer by a tail of its own letters, for tests
// that show windows and menus in a longer language. The separators of numbers and times stay
// as they are, so that fields still read their values; mnemonics stay where they were.
std::string LongerTexts(const std::string& english);
