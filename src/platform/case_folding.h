// Letter case as the disks that ignore it compare names: Unicode's simple
// case folding of UTF-8 names, one character to one and without a locale
// (WÄND and wänd are one name, ДОМ and дом too; ß and SS stay apart, as they
// do on NTFS). Bytes that are not UTF-8 stand for themselves.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The character folded: itself where it has no other case.
char32_t FoldedCharacter(char32_t character);

// The name with every character folded: a key equal for names that differ
// only in letter case.
std::string FoldedCase(std::string_view name);

// Whether `name` ends in `end` (in folded case, ".png") in any letter case,
// with more before it: a file name of that extension.
bool EndsInAnyCase(std::string_view name, std::string_view end);

}  // namespace platform
