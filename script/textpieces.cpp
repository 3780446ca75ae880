#include "script/textpieces.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/exceptions.h"
#include "core/qzalloc.h"

namespace {

size_t roundUp(size_t bytes, size_t to) { return (bytes + to - 1) / to * to; }

}  // namespace

std::unique_ptr<TextPieces> TextPieces::make(const Measure& measure) {
  if (measure.count > UINT32_MAX || measure.units > UINT32_MAX)
    throw EOutOfMemoryError(u"TextPieces::make(): too many pieces");
  std::unique_ptr<TextPieces> pieces(new TextPieces());
  const Form form = measure.wideUnits == 0                    ? Form::narrow
                    : measure.wideUnits < measure.units / 6 ? Form::narrowWithWide
                                                            : Form::wide;
  pieces->layOut(static_cast<uint32_t>(measure.count), measure.units, measure.longPieces, form,
                 form == Form::narrowWithWide ? measure.wideUnits : 0);
  return pieces;
}

void TextPieces::layOut(uint32_t count, size_t units, size_t longPieces, Form form, size_t wideUnits) {
  // One block: the group offsets, the long pieces and the places of the units kept aside (4-byte
  // fields), their values, the units, the lengths.
  const size_t groups = (size_t(count) + kGroup - 1) / kGroup;
  const size_t offsetsAt = 0;
  const size_t longAt = offsetsAt + groups * sizeof(uint32_t);
  const size_t wideAtAt = longAt + longPieces * sizeof(LongPiece);
  const size_t wideValuesAt = wideAtAt + wideUnits * sizeof(uint32_t);
  const size_t unitsAt = wideValuesAt + wideUnits * sizeof(char16_t);
  const size_t lengthsAt = unitsAt + units * (form == Form::wide ? sizeof(char16_t) : 1);
  const size_t total = roundUp(std::max<size_t>(lengthsAt + count, 1), alignof(uint32_t));
  // The heap's test hook refuses this request as it would a block asked of qzMalloc.
  void* block = qzRefuses(total) ? nullptr : ::operator new(total, std::nothrow);
  if (!block) throw EOutOfMemoryError(u"TextPieces: no room for the pieces of the text");
  auto* base = static_cast<unsigned char*>(block);
  block_ = block;
  blockBytes_ = total;
  capacity_ = count;
  unitCapacity_ = units;
  longCapacity_ = static_cast<uint32_t>(longPieces);
  form_ = form;
  wideCapacity_ = wideUnits;
  groupOffsets_ = reinterpret_cast<uint32_t*>(base + offsetsAt);
  longPieces_ = reinterpret_cast<LongPiece*>(base + longAt);
  wideAt_ = reinterpret_cast<uint32_t*>(base + wideAtAt);
  wideValues_ = reinterpret_cast<char16_t*>(base + wideValuesAt);
  if (form == Form::wide)
    wideUnits_ = reinterpret_cast<char16_t*>(base + unitsAt);
  else
    narrowUnits_ = base + unitsAt;
  lengths_ = base + lengthsAt;
}

TextPieces::~TextPieces() { ::operator delete(block_); }

void TextPieces::append(std::u16string_view piece) noexcept {
  const uint32_t i = stored_++;
  if (i % kGroup == 0) groupOffsets_[i / kGroup] = static_cast<uint32_t>(units_);
  const auto n = static_cast<uint32_t>(piece.size());
  if (n >= kLongLength) {
    lengths_[i] = kLongLength;
    longPieces_[longCount_++] = {i, n};
  } else {
    lengths_[i] = static_cast<unsigned char>(n);
  }
  if (form_ == Form::wide) {
    std::copy(piece.begin(), piece.end(), wideUnits_ + units_);
  } else if (form_ == Form::narrow) {
    unsigned char* to = narrowUnits_ + units_;
    for (char16_t c : piece) *to++ = static_cast<unsigned char>(c);
  } else {
    unsigned char* to = narrowUnits_ + units_;
    for (uint32_t k = 0; k < n; ++k) {
      const char16_t c = piece[k];
      if (c > 0xFF) {
        wideAt_[wideStored_] = static_cast<uint32_t>(units_ + k);
        wideValues_[wideStored_++] = c;
      }
      to[k] = static_cast<unsigned char>(c);
    }
  }
  units_ += n;
}

uint32_t TextPieces::pieceLength(uint32_t i) const noexcept {
  const uint32_t n = lengths_[i];
  if (n < kLongLength) return n;
  const LongPiece* first = longPieces_;
  const LongPiece* at = std::lower_bound(first, first + longCount_, i, [](const LongPiece& p, uint32_t k) { return p.index < k; });
  return at->length;
}

size_t TextPieces::offsetOf(uint32_t i) const noexcept {
  const uint32_t first = i - i % kGroup;
  size_t offset = groupOffsets_[i / kGroup];
  for (uint32_t k = first; k < i; ++k) offset += lengths_[k] < kLongLength ? lengths_[k] : pieceLength(k);
  return offset;
}

std::u16string_view TextPieces::copyPiece(uint32_t i, std::u16string& out) const {
  const size_t at = offsetOf(i);
  const uint32_t n = pieceLength(i);
  out.resize(n);
  if (form_ == Form::wide) {
    std::copy_n(wideUnits_ + at, n, out.begin());
    return out;
  }
  const unsigned char* from = narrowUnits_ + at;
  for (uint32_t k = 0; k < n; ++k) out[k] = from[k];
  if (form_ == Form::narrowWithWide) {
    // The units kept aside within the piece, found by their places.
    const uint32_t* begin = wideAt_;
    const uint32_t* end = begin + wideStored_;
    for (const uint32_t* w = std::lower_bound(begin, end, static_cast<uint32_t>(at)); w != end && *w < at + n; ++w)
      out[*w - at] = wideValues_[w - begin];
  }
  return out;
}

std::unique_ptr<TextPieces> TextPieces::clone() const {
  std::unique_ptr<TextPieces> copy(new TextPieces());
  copy->layOut(capacity_, unitCapacity_, longCapacity_, form_, wideCapacity_);
  // Laid out alike: the block copies whole.
  std::memcpy(copy->block_, block_, blockBytes_);
  copy->stored_ = stored_;
  copy->longCount_ = longCount_;
  copy->units_ = units_;
  copy->wideStored_ = wideStored_;
  return copy;
}
