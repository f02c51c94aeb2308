// The names of a volume set's volumes, made from the name of the volume the
// reader was given, never from anything inside the archive. Two schemes:
//   old: NAME.rar, NAME.r00 ... NAME.r99, NAME.s00 ... NAME.z99, keeping the extension's case
//        (a name that ends in .r05, say, is taken as that volume and goes on from it);
//   new (the main header's new-naming flag): NAME.part1.rar, NAME.part2.rar ..., keeping the
//        digit count (part01 -> part02, part09 -> part10).
// Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>

class VolumeNames {
 public:
  // given: the path of the volume opened first; new_naming: its main header says so.
  VolumeNames(const std::string& given, bool new_naming);
  // The path of the volume `after` places after the given one (after >= 1); empty when the
  // scheme has no such name (after z99).
  std::string after(int after) const;

 private:
  std::string stem;          // the path up to the part that counts
  std::string tail;          // new scheme: what follows the number (".rar")
  bool newScheme = false;
  bool upperCase = false;    // old scheme: the extension's letters
  int first = 0;             // the given volume's number: old scheme 0 for .rar, 1 for .r00 ...
  int digits = 1;            // new scheme: the number's least width
};
