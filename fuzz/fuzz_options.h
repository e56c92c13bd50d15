// The leading bytes of a fuzz input that choose the conversion settings, so
// that one input carries both its settings and its data, and a mutation of
// either reaches every combination.  A zero byte always picks the default,
// so a short input converts with the defaults.
//
// The layout, kept so that every input written before the extension bytes
// existed still reads as it did:
//
//   byte 0          file type (bits 0 to 2); bit 6: FEATURESET 2, the
//                   research feature set; bit 7: the two extension bytes
//                   follow byte 10; bit 3, with bit 7: FEATURESET 2 as well;
//                   bit 4: the rates' real forms are not their whole
//                   numbers (102.4, 0.5 ...); bit 5 selects nothing
//   bytes 1 to 10   the other settings of the first layout
//   (bytes 11, 12)  only when bit 7 of byte 0 is set: full range, leading
//                   blanks, no leading column, .txt names and the attitude
//                   rate (byte 11); the mounting (byte 12)
#ifndef BRELVIK_FUZZ_FUZZ_OPTIONS_H_
#define BRELVIK_FUZZ_FUZZ_OPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "features/options.h"

namespace fuzz {

// Reads an input from the front; past its end every byte reads as 0.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return used_ < size_ ? data_[used_++] : (used_++, uint8_t{0}); }
  // What follows the bytes read so far (empty when they ran past the end).
  std::string_view Rest() const {
    if (used_ >= size_) return {};
    return {reinterpret_cast<const char*>(data_) + used_, size_ - used_};
  }
  // Bytes read so far, those past the end included.
  size_t used() const { return used_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t used_ = 0;
};

// The number of bytes OptionsFromBytes reads when bit 7 of the first is
// clear, as every input of the first layout has it.
inline constexpr int kOptionBytes = 11;
// The bit of the first byte that makes the extension bytes follow, and
// their number.
inline constexpr uint8_t kExtensionBit = 0x80;
inline constexpr int kExtensionBytes = 2;
// The bit of the first byte that selects the research feature set
// (FEATURESET 2); no input written before it existed has it set.
inline constexpr uint8_t kResearchSetBit = 0x40;
// The bit of the first byte that gives the rates real forms of their own,
// from tables of rates that are not whole (without it each real form is its
// whole number); no input written before it existed has it set.
inline constexpr uint8_t kRealRatesBit = 0x10;

// A fresh record (InitOptions) with every field chosen by the next
// kOptionBytes bytes: file type, leading columns, sequence-number column,
// decimation, the integer and real factors, the output flags and the level
// compensation, the two filter frequencies and the fall threshold, the
// feature set (kResearchSetBit of the first byte) and the real forms of the
// rates (kRealRatesBit); then,
// when the first of them has kExtensionBit set, by kExtensionBytes more:
// full range, leading blanks, no leading column, .txt names, the attitude
// rate, and the mounting (one of the 24 rotations, a zero byte the
// identity); with it, bit 3 of the first byte sets FEATURESET 2 (no seed of
// the first layout changes meaning, and no committed seed of the extended
// one had that bit).
ConversionOptions OptionsFromBytes(ByteReader* bytes);

// The 24 rotations of the axes as mountings: index 0 is the identity, and
// every byte b picks Rotation(b % 24).  Found by trying all signed
// permutations and keeping those whose matrix has determinant +1.
AxisMap Rotation(int index);

// A mounting as its configuration value reads, "+x-z+y".
std::string AxesText(const AxisMap& map);

// Whether two records agree in every field (reals compared bit for bit).
bool SameOptions(const ConversionOptions& a, const ConversionOptions& b);

// The record in one line, for a failure message.
std::string Describe(const ConversionOptions& options);

}  // namespace fuzz

#endif  // BRELVIK_FUZZ_FUZZ_OPTIONS_H_
