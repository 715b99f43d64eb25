// The layout a ggml speech model file declares for itself: its header, vocabulary and tensor
// records, each with the bytes it says follow. Both engines' loaders read such a file without
// checking where it ends, and a load that fails part-way leaves the weights it had allocated
// behind. So a file is checked whole first, against its size and (for Whisper) against the
// tensors its header implies, and the engines are handed only a file that will load in full.
#pragma once

#include "common/result.h"

#include <cstdint>
#include <istream>

namespace inference {

// Reads `in` from its start; `size` is the file's length. An error names what is wrong
// ("ends 1 byte before its last tensor", "has no tensor 'decoder.ln.bias'").
Result<void> checkWhisperModelLayout(std::istream &in, std::uint64_t size);
Result<void> checkParakeetModelLayout(std::istream &in, std::uint64_t size);

} // namespace inference
