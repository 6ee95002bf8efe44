// Fuzz targets: each takes arbitrary bytes, runs one input path of the
// program and aborts when a property that must hold for any input fails.
// libFuzzer drives them (fuzz/entry.cpp, the target named by
// SOLNIKA_FUZZ_TARGET); the unit tests replay the corpus.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Bytes from the terminal, fed in pieces, to input events.
void input_decoder(const std::uint8_t* data, std::size_t size);
// A music string, with X references to further strings cut from the input.
void music(const std::uint8_t* data, std::size_t size);
// numval, the rounding and the entry-box normalisations.
void numbers(const std::uint8_t* data, std::size_t size);
// An answer typed into the boxes of the (x＋a)(x＋b) drill, then 展開.
void case1_answer(const std::uint8_t* data, std::size_t size);
// Messages from a page (each after a byte giving its length) decoded and
// played through a web session, whose own messages rebuild its screen.
void client_message(const std::uint8_t* data, std::size_t size);

// Every target, by the name of its seed corpus in fuzz/corpus/: the one list
// the fuzz binary, make test-fuzz and the corpus replay all go by.
struct Target {
  const char* name;
  void (*run)(const std::uint8_t* data, std::size_t size);
};
inline constexpr Target kTargets[] = {
    {"input_decoder", input_decoder},
    {"music", music},
    {"numbers", numbers},
    {"case1_answer", case1_answer},
    {"client_message", client_message},
};

}  // namespace fuzz
