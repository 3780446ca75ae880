// TextPieces: the pieces of a split text held compactly, as one copy of their units (one byte a
// unit when every unit fits in one, or when few do not: those few are then kept aside with their
// places) and one byte of length a piece, for an array that gives them out as texts only when
// they are read (see VariableArrayStore::holdsPieces).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TextPieces {
 public:
  // What a list of pieces comes to, summed piece by piece before they are stored (make).
  struct Measure {
    uint64_t count = 0;
    size_t units = 0;
    size_t longPieces = 0;  // pieces of kLongLength units or more
    size_t wideUnits = 0;   // units above U+00FF among them
    void add(std::u16string_view piece) noexcept {
      ++count;
      units += piece.size();
      if (piece.size() >= kLongLength) ++longPieces;
      for (char16_t c : piece) wideUnits += c > 0xFF;
    }
  };

  // Room for the pieces measured (at most UINT32_MAX of them, of at most UINT32_MAX units in
  // all), in one block. A refusal raises EOutOfMemoryError.
  static std::unique_ptr<TextPieces> make(const Measure& measure);
  // Stores the next piece; the pieces stored are the ones measured, in the same order.
  void append(std::u16string_view piece) noexcept;

  TextPieces(const TextPieces&) = delete;
  TextPieces& operator=(const TextPieces&) = delete;
  ~TextPieces();

  // How many pieces are stored.
  uint32_t size() const noexcept { return stored_; }
  // Piece i (below size()) copied into out, which is returned as a view: the text stays readable
  // whatever becomes of these pieces.
  std::u16string_view copyPiece(uint32_t i, std::u16string& out) const;
  // The length of piece i in units.
  uint32_t pieceLength(uint32_t i) const noexcept;
  // A copy of these pieces. A refusal raises EOutOfMemoryError.
  std::unique_ptr<TextPieces> clone() const;
  // The bytes these pieces hold in all.
  size_t bytes() const noexcept { return sizeof(TextPieces) + blockBytes_; }

 private:
  // A length byte of this value stands for a piece of that many units or more, whose length is
  // kept among the long pieces.
  static constexpr uint32_t kLongLength = 255;
  // The offset of every kGroup-th piece is kept; a piece's own is its group's plus the lengths
  // of the pieces before it in the group.
  static constexpr uint32_t kGroup = 16;

  struct LongPiece {
    uint32_t index;
    uint32_t length;
  };

  // How the units are kept: one byte each; one byte each with the few units above U+00FF aside
  // (their places and values, six bytes each: fewer than one unit in six); two bytes each.
  enum class Form : uint8_t { narrow, narrowWithWide, wide };

  TextPieces() = default;
  void layOut(uint32_t count, size_t units, size_t longPieces, Form form, size_t wideUnits);
  // The offset of piece i's first unit.
  size_t offsetOf(uint32_t i) const noexcept;

  void* block_ = nullptr;
  size_t blockBytes_ = 0;
  uint32_t capacity_ = 0;  // pieces measured
  uint32_t stored_ = 0;
  uint32_t longCount_ = 0;
  uint32_t longCapacity_ = 0;
  size_t unitCapacity_ = 0;  // units measured
  size_t units_ = 0;  // units stored so far
  Form form_ = Form::narrow;
  size_t wideCapacity_ = 0;  // narrowWithWide: the units above U+00FF measured
  size_t wideStored_ = 0;
  uint32_t* wideAt_ = nullptr;        // narrowWithWide: the place of each such unit, in order
  char16_t* wideValues_ = nullptr;    // narrowWithWide: its value
  uint32_t* groupOffsets_ = nullptr;  // (capacity_ + kGroup - 1) / kGroup
  LongPiece* longPieces_ = nullptr;   // by index
  char16_t* wideUnits_ = nullptr;     // wide: the units
  unsigned char* narrowUnits_ = nullptr;  // otherwise: the units, one byte each
  unsigned char* lengths_ = nullptr;  // capacity_
};
