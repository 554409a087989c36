#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm {

// Bounds-checked reading of little- and big-endian fields, the one way every
// reader and metafile player reads its file. Reading past the end yields zeros
// and sets `overrun`, so a reader checks once where it matters instead of at
// every field. The ...At reads take a field at a position without moving the
// cursor; past the end they yield zeros.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t pos = 0)
        : bytes_(bytes), pos_(pos) {}

    std::size_t pos() const { return pos_; }
    void seek(std::size_t pos) {
        pos_ = pos;
        if (pos_ > bytes_.size())
            overrun = true;
    }
    void skip(std::size_t n) { seek(pos_ + n); }
    std::size_t remaining() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
    bool atEnd() const { return pos_ >= bytes_.size(); }

    std::uint8_t u8() {
        if (pos_ >= bytes_.size()) {
            overrun = true;
            return 0;
        }
        return bytes_[pos_++];
    }
    std::uint16_t u16le() {
        const std::uint16_t a = u8();
        return std::uint16_t(a | (u8() << 8));
    }
    std::uint16_t u16be() {
        const std::uint16_t a = u8();
        return std::uint16_t((a << 8) | u8());
    }
    std::uint32_t u32le() {
        const std::uint32_t a = u16le();
        return a | (std::uint32_t(u16le()) << 16);
    }
    std::uint32_t u32be() {
        const std::uint32_t a = u16be();
        return (a << 16) | u16be();
    }
    std::int32_t i32le() { return std::int32_t(u32le()); }

    std::uint8_t u8At(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
    std::uint16_t u16leAt(std::size_t at) const {
        return has(at, 2) ? std::uint16_t(bytes_[at] | (bytes_[at + 1] << 8)) : 0;
    }
    std::int16_t i16leAt(std::size_t at) const { return std::int16_t(u16leAt(at)); }
    std::uint32_t u32leAt(std::size_t at) const {
        return has(at, 4) ? std::uint32_t(u16leAt(at)) | (std::uint32_t(u16leAt(at + 2)) << 16) : 0;
    }
    std::int32_t i32leAt(std::size_t at) const { return std::int32_t(u32leAt(at)); }
    std::uint16_t u16beAt(std::size_t at) const {
        return has(at, 2) ? std::uint16_t((bytes_[at] << 8) | bytes_[at + 1]) : 0;
    }
    std::uint32_t u32beAt(std::size_t at) const {
        return has(at, 4) ? (std::uint32_t(u16beAt(at)) << 16) | u16beAt(at + 2) : 0;
    }
    // True when n bytes from `at` lie inside the data.
    bool has(std::size_t at, std::size_t n) const {
        return at <= bytes_.size() && n <= bytes_.size() - at;
    }

    // The next n bytes, or fewer at the end of the data (overrun set then).
    std::span<const std::uint8_t> take(std::size_t n) {
        const std::size_t avail = remaining();
        if (n > avail) {
            overrun = true;
            n = avail;
        }
        auto s = bytes_.subspan(pos_ < bytes_.size() ? pos_ : bytes_.size(), n);
        pos_ += n;
        return s;
    }

    std::span<const std::uint8_t> bytes() const { return bytes_; }

    bool overrun = false;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
};

} // namespace qm
