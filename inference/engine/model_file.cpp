// Walks a speech model file the way the engines' loaders will, without allocating what the file
// declares, and refuses it where a loader would read past the end, read less than the file holds,
// reject a tensor after allocating the weights, or assert on a weight type.
#include "inference/engine/model_file.h"

#include <ggml.h>

#include <array>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace inference {
namespace {

constexpr std::uint32_t kGgmlMagic = 0x67676d6c;

// Whisper's loaders read four dimensions at most and count elements in 32 bits.
struct TensorRecord {
  std::string name;
  std::int32_t type = 0;
  std::array<std::int64_t, 4> ne{1, 1, 1, 1};
  std::uint64_t bytes = 0;
};

class LayoutReader {
public:
  LayoutReader(std::istream &in, std::uint64_t size) : m_in(in), m_size(size) {
    m_in.clear();
    m_in.seekg(0);
  }

  std::uint64_t left() const { return m_size - m_pos; }
  bool atEnd() const { return m_pos == m_size; }

  template <typename T> bool read(T &value) {
    if (left() < sizeof value || !m_in.read(reinterpret_cast<char *>(&value), sizeof value))
      return false;
    m_pos += sizeof value;
    return true;
  }

  bool readText(std::uint64_t length, std::string &text) {
    if (left() < length)
      return false;
    text.resize(length);
    if (!m_in.read(text.data(), static_cast<std::streamsize>(length)))
      return false;
    m_pos += length;
    return true;
  }

  bool skip(std::uint64_t bytes) {
    if (left() < bytes || !m_in.seekg(static_cast<std::streamoff>(bytes), std::ios::cur))
      return false;
    m_pos += bytes;
    return true;
  }

private:
  std::istream &m_in;
  std::uint64_t m_size;
  std::uint64_t m_pos = 0;
};

QString tooShort(const char *what) { return QStringLiteral("the file ends inside its %1").arg(QLatin1String(what)); }

// ggml_ftype_to_ggml_type asserts on a value it has no type for; both loaders call it on the
// header's value as it is.
bool isKnownFileType(std::int32_t ftype) {
  if (ftype < 0)
    return false;
  const std::int32_t plain = ftype % GGML_QNT_VERSION_FACTOR;
  return (plain >= GGML_FTYPE_ALL_F32 && plain <= GGML_FTYPE_MOSTLY_Q4_1) ||
         (plain >= GGML_FTYPE_MOSTLY_Q8_0 && plain <= GGML_FTYPE_MOSTLY_Q1_0);
}

bool isLoadableType(std::int32_t type) {
  if (type < 0 || type >= GGML_TYPE_COUNT)
    return false;
  const auto t = static_cast<ggml_type>(type);
  // Withdrawn type numbers have no block size; the loaders would divide by it.
  return ggml_blck_size(t) > 0 && ggml_type_size(t) > 0;
}

// Filters, windows and durations are arrays of four-byte values.
Result<void> skipValues(LayoutReader &reader, std::int32_t count, const char *what) {
  if (count < 0)
    return std::unexpected(QStringLiteral("its %1 has a negative length").arg(QLatin1String(what)));
  if (!reader.skip(std::uint64_t(count) * sizeof(float)))
    return std::unexpected(tooShort(what));
  return {};
}

Result<void> skipVocabulary(LayoutReader &reader, std::int32_t mostTokens) {
  std::int32_t tokens = 0;
  if (!reader.read(tokens))
    return std::unexpected(tooShort("vocabulary"));
  if (tokens < 0 || tokens > mostTokens)
    return std::unexpected(QStringLiteral("its vocabulary has %1 entries").arg(tokens));
  for (std::int32_t i = 0; i < tokens; ++i) {
    std::uint32_t length = 0;
    if (!reader.read(length) || !reader.skip(length))
      return std::unexpected(tooShort("vocabulary"));
  }
  return {};
}

// Every record from here to the end of the file, each wholly inside it; the last one must end
// where the file does, as the loaders stop at the first record header they cannot read.
Result<std::vector<TensorRecord>> readTensorRecords(LayoutReader &reader) {
  std::vector<TensorRecord> records;
  std::set<std::string> names;
  while (!reader.atEnd()) {
    std::int32_t dims = 0, nameLength = 0;
    TensorRecord record;
    if (reader.left() < 12) {
      return std::unexpected(QStringLiteral("it has %1 bytes after its last tensor").arg(reader.left()));
    }
    reader.read(dims);
    reader.read(nameLength);
    reader.read(record.type);
    if (dims < 1 || dims > 4)
      return std::unexpected(QStringLiteral("a tensor has %1 dimensions").arg(dims));
    if (nameLength < 1 || nameLength > 256)
      return std::unexpected(QStringLiteral("a tensor name is %1 bytes long").arg(nameLength));
    if (!isLoadableType(record.type))
      return std::unexpected(QStringLiteral("a tensor has the unknown type %1").arg(record.type));
    std::int64_t elements = 1;
    for (std::int32_t i = 0; i < dims; ++i) {
      std::int32_t extent = 0;
      if (!reader.read(extent))
        return std::unexpected(tooShort("last tensor"));
      if (extent < 1)
        return std::unexpected(QStringLiteral("a tensor has an empty dimension"));
      record.ne[i] = extent;
      elements *= extent;
      if (elements > std::numeric_limits<std::int32_t>::max())
        return std::unexpected(QStringLiteral("a tensor has more elements than a loader counts"));
    }
    if (!reader.readText(std::uint64_t(nameLength), record.name))
      return std::unexpected(tooShort("last tensor"));
    const auto type = static_cast<ggml_type>(record.type);
    if (record.ne[0] % ggml_blck_size(type) != 0)
      return std::unexpected(QStringLiteral("tensor '%1' does not fill its blocks").arg(QString::fromStdString(record.name)));
    record.bytes = std::uint64_t(elements / ggml_blck_size(type)) * ggml_type_size(type);
    if (record.bytes > reader.left())
      return std::unexpected(QStringLiteral("tensor '%1' lacks %2 of its %3 bytes")
                                 .arg(QString::fromStdString(record.name))
                                 .arg(record.bytes - reader.left())
                                 .arg(record.bytes));
    reader.skip(record.bytes);
    if (!names.insert(record.name).second)
      return std::unexpected(QStringLiteral("tensor '%1' comes twice").arg(QString::fromStdString(record.name)));
    records.push_back(std::move(record));
  }
  // With no tensor at all both loaders take the file for an empty test model and run on
  // uninitialised weights.
  if (records.empty())
    return std::unexpected(QStringLiteral("it holds no tensor"));
  return records;
}

struct ExpectedTensor {
  ggml_type type;
  std::array<std::int64_t, 4> ne;
};

// The tensors whisper.cpp makes for a header, by name: the loader rejects any other name or
// shape, and a file that lacks one of them, only after it has allocated every weight.
std::map<std::string, ExpectedTensor> whisperTensors(const std::array<std::int32_t, 11> &h, ggml_type wtype) {
  const std::int64_t vocab = h[0], audioCtx = h[1], audioState = h[2], audioLayers = h[4], textCtx = h[5],
                     textState = h[6], textLayers = h[8], mels = h[9];
  const ggml_type vtype = wtype == GGML_TYPE_F32 ? GGML_TYPE_F32 : GGML_TYPE_F16;
  const ggml_type f32 = GGML_TYPE_F32;
  std::map<std::string, ExpectedTensor> tensors;
  auto add = [&tensors](std::string name, ggml_type type, std::int64_t a, std::int64_t b = 1, std::int64_t c = 1) {
    tensors.emplace(std::move(name), ExpectedTensor{type, {a, b, c, 1}});
  };
  auto block = [&](const std::string &prefix, std::int64_t s, bool cross) {
    add(prefix + "mlp_ln.weight", f32, s);
    add(prefix + "mlp_ln.bias", f32, s);
    add(prefix + "mlp.0.weight", wtype, s, 4 * s);
    add(prefix + "mlp.0.bias", f32, 4 * s);
    add(prefix + "mlp.2.weight", wtype, 4 * s, s);
    add(prefix + "mlp.2.bias", f32, s);
    for (const std::string &attention : cross ? std::vector<std::string>{"attn", "cross_attn"} : std::vector<std::string>{"attn"}) {
      add(prefix + attention + "_ln.weight", f32, s);
      add(prefix + attention + "_ln.bias", f32, s);
      add(prefix + attention + ".query.weight", wtype, s, s);
      add(prefix + attention + ".query.bias", f32, s);
      add(prefix + attention + ".key.weight", wtype, s, s);
      add(prefix + attention + ".value.weight", wtype, s, s);
      add(prefix + attention + ".value.bias", f32, s);
      add(prefix + attention + ".out.weight", wtype, s, s);
      add(prefix + attention + ".out.bias", f32, s);
    }
  };
  add("encoder.positional_embedding", f32, audioState, audioCtx);
  add("encoder.conv1.weight", vtype, 3, mels, audioState);
  add("encoder.conv1.bias", f32, 1, audioState);
  add("encoder.conv2.weight", vtype, 3, audioState, audioState);
  add("encoder.conv2.bias", f32, 1, audioState);
  add("encoder.ln_post.weight", f32, audioState);
  add("encoder.ln_post.bias", f32, audioState);
  for (std::int64_t i = 0; i < audioLayers; ++i)
    block("encoder.blocks." + std::to_string(i) + ".", audioState, false);
  add("decoder.positional_embedding", f32, textState, textCtx);
  add("decoder.token_embedding.weight", wtype, textState, vocab);
  add("decoder.ln.weight", f32, textState);
  add("decoder.ln.bias", f32, textState);
  for (std::int64_t i = 0; i < textLayers; ++i)
    block("decoder.blocks." + std::to_string(i) + ".", textState, true);
  return tensors;
}

// The tensors the Parakeet engine makes for a header, by name, with the same rule: a wrong name or
// shape is refused after every weight is allocated, and the engine does not free them.
std::map<std::string, ExpectedTensor> parakeetTensors(const std::array<std::int32_t, 15> &h, ggml_type wtype) {
  const std::int64_t vocab = h[0], state = h[2], heads = h[3], layers = h[4], mels = h[5], subsampling = h[8],
                     channels = h[9], kernel = h[10], hidden = h[11], predictionLayers = h[12], durations = h[13];
  const ggml_type f32 = GGML_TYPE_F32;
  // The prediction and joint networks stay at 32 bits when their width does not fill the
  // weight type's blocks.
  const std::int64_t block = ggml_blck_size(wtype);
  const ggml_type ptype = block > 1 && hidden % block != 0 ? f32 : wtype;
  std::map<std::string, ExpectedTensor> tensors;
  auto add = [&tensors](std::string name, ggml_type type, std::int64_t a, std::int64_t b = 1, std::int64_t c = 1,
                        std::int64_t d = 1) { tensors.emplace(std::move(name), ExpectedTensor{type, {a, b, c, d}}); };
  const std::string pre = "encoder.pre_encode.";
  add(pre + "out.weight", wtype, (mels / subsampling) * channels, state);
  add(pre + "out.bias", f32, state);
  for (const char *conv : {"0", "2", "5"})
    add(pre + "conv." + conv + ".weight", f32, 3, 3, 1, channels);
  for (const char *conv : {"3", "6"})
    add(pre + "conv." + conv + ".weight", f32, 1, 1, channels, channels);
  for (const char *conv : {"0", "2", "3", "5", "6"})
    add(pre + "conv." + conv + ".bias", f32, 1, 1, channels, 1);
  for (std::int64_t i = 0; i < layers; ++i) {
    const std::string layer = "encoder.layers." + std::to_string(i) + ".";
    for (const char *norm : {"norm_feed_forward1", "norm_conv", "norm_self_att", "norm_feed_forward2", "norm_out"}) {
      add(layer + norm + ".weight", f32, state);
      add(layer + norm + ".bias", f32, state);
    }
    for (const char *feedForward : {"feed_forward1", "feed_forward2"}) {
      add(layer + feedForward + ".linear1.weight", wtype, state, 4 * state);
      add(layer + feedForward + ".linear2.weight", wtype, 4 * state, state);
    }
    add(layer + "conv.pointwise_conv1.weight", wtype, state, 2 * state);
    add(layer + "conv.depthwise_conv.weight", f32, kernel, state);
    for (const char *statistic : {"weight", "bias", "running_mean", "running_var"})
      add(layer + "conv.batch_norm." + statistic, f32, state);
    add(layer + "conv.batch_norm.num_batches_tracked", GGML_TYPE_I32, 1);
    add(layer + "conv.pointwise_conv2.weight", wtype, state, state);
    add(layer + "self_attn.pos_bias_u", f32, state / heads, heads);
    add(layer + "self_attn.pos_bias_v", f32, state / heads, heads);
    for (const char *projection : {"linear_q", "linear_k", "linear_v", "linear_out", "linear_pos"})
      add(layer + "self_attn." + projection + ".weight", wtype, state, state);
  }
  add("decoder.prediction.embed.weight", ptype, hidden, vocab + 1);
  for (std::int64_t i = 0; i < predictionLayers; ++i) {
    const std::string lstm = "decoder.prediction.dec_rnn.lstm.";
    add(lstm + "weight_ih_l" + std::to_string(i), ptype, hidden, 4 * hidden);
    add(lstm + "weight_hh_l" + std::to_string(i), ptype, hidden, 4 * hidden);
    add(lstm + "bias_h_l" + std::to_string(i), f32, 4 * hidden);
  }
  add("joint.pred.weight", ptype, hidden, hidden);
  add("joint.pred.bias", f32, hidden);
  add("joint.enc.weight", wtype, state, hidden);
  add("joint.enc.bias", f32, hidden);
  add("joint.joint_net.2.weight", ptype, hidden, vocab + durations + 1);
  add("joint.joint_net.2.bias", f32, vocab + durations + 1);
  return tensors;
}

// The loader reads as many bytes as its own tensor takes; the file's type only has to give the
// same count.
std::uint64_t expectedBytes(const ExpectedTensor &tensor) {
  const std::int64_t elements = tensor.ne[0] * tensor.ne[1] * tensor.ne[2] * tensor.ne[3];
  return std::uint64_t(elements / ggml_blck_size(tensor.type)) * ggml_type_size(tensor.type);
}

// Every record is one the engine makes, of its shape and size, and none is missing.
Result<void> matchTensors(const std::vector<TensorRecord> &records, const std::map<std::string, ExpectedTensor> &expected) {
  std::set<std::string> present;
  for (const TensorRecord &record : records) {
    present.insert(record.name);
    const auto found = expected.find(record.name);
    const QString name = QString::fromStdString(record.name);
    if (found == expected.end())
      return std::unexpected(QStringLiteral("it has the unknown tensor '%1'").arg(name));
    if (record.ne != found->second.ne)
      return std::unexpected(QStringLiteral("tensor '%1' has another shape than its header implies").arg(name));
    // Both loaders count the file's bytes with the file's type size but their own type's block
    // size, and refuse a record whose count differs, again after allocating.
    const std::int64_t elements = record.ne[0] * record.ne[1] * record.ne[2] * record.ne[3];
    const std::uint64_t counted = std::uint64_t(elements) * ggml_type_size(static_cast<ggml_type>(record.type)) /
                                  std::uint64_t(ggml_blck_size(found->second.type));
    const std::uint64_t expectedSize = expectedBytes(found->second);
    if (record.bytes != expectedSize || counted != expectedSize)
      return std::unexpected(QStringLiteral("tensor '%1' has another size than its header implies").arg(name));
  }
  for (const auto &[name, tensor] : expected) {
    if (!present.contains(name))
      return std::unexpected(QStringLiteral("it has no tensor '%1'").arg(QString::fromStdString(name)));
  }
  return {};
}

} // namespace

Result<void> checkWhisperModelLayout(std::istream &in, std::uint64_t size) {
  LayoutReader reader(in, size);
  std::uint32_t magic = 0;
  // n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx, n_text_state,
  // n_text_head, n_text_layer, n_mels, ftype
  std::array<std::int32_t, 11> h{};
  std::int32_t filterMels = 0, filterColumns = 0;
  if (!reader.read(magic) || magic != kGgmlMagic)
    return std::unexpected(QStringLiteral("it is no ggml file"));
  if (!reader.read(h) || !reader.read(filterMels) || !reader.read(filterColumns))
    return std::unexpected(tooShort("header"));
  // whisper.cpp trusts these sizes: a ggml file of another kind (a Parakeet model, say) would
  // have it reserve a billion vocabulary entries. The bounds are far above any released model.
  auto within = [](std::int32_t v, std::int32_t most) { return v > 0 && v <= most; };
  const bool plausible = within(h[0], 1 << 20) && within(h[1], 1 << 16) && within(h[2], 1 << 14) &&
                         within(h[3], 256) && within(h[4], 256) && within(h[5], 1 << 16) && h[6] == h[2] &&
                         within(h[7], 256) && within(h[8], 256) && within(h[9], 1024) && h[2] % h[3] == 0 &&
                         h[6] % h[7] == 0 && within(filterMels, 1024) && within(filterColumns, 1 << 16);
  if (!plausible)
    return std::unexpected(QStringLiteral("its header holds no Whisper model's sizes"));
  if (!isKnownFileType(h[10]))
    return std::unexpected(QStringLiteral("its weight type %1 is unknown").arg(h[10]));
  if (Result<void> filters = skipValues(reader, filterMels * filterColumns, "mel filters"); !filters)
    return filters;
  if (Result<void> vocabulary = skipVocabulary(reader, h[0]); !vocabulary)
    return vocabulary;
  Result<std::vector<TensorRecord>> records = readTensorRecords(reader);
  if (!records)
    return std::unexpected(records.error());

  const ggml_type wtype = ggml_ftype_to_ggml_type(static_cast<ggml_ftype>(h[10] % GGML_QNT_VERSION_FACTOR));
  return matchTensors(*records, whisperTensors(h, wtype));
}

Result<void> checkParakeetModelLayout(std::istream &in, std::uint64_t size) {
  LayoutReader reader(in, size);
  std::uint32_t magic = 0;
  // n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_mels, ftype, n_fft,
  // subsampling_factor, n_subsampling_channels, n_conv_kernel, n_pred_dim, n_pred_layers,
  // n_tdt_durations, n_max_tokens
  std::array<std::int32_t, 15> h{};
  std::int32_t filterMels = 0, filterBanks = 0, window = 0;
  if (!reader.read(magic) || magic != kGgmlMagic)
    return std::unexpected(QStringLiteral("it is no ggml file"));
  if (!reader.read(h) || !reader.read(filterMels) || !reader.read(filterBanks))
    return std::unexpected(tooShort("header"));
  // The engine divides by the head count and the subsampling factor, sizes its mel cache by the
  // FFT length, and has room for two prediction layers at most: more abort the process when their
  // tensors are made. The other bounds are far above any released model.
  auto within = [](std::int32_t v, std::int32_t most) { return v > 0 && v <= most; };
  const bool plausible = within(h[0], 1 << 20) && within(h[1], 1 << 20) && within(h[2], 1 << 14) &&
                         within(h[3], 256) && h[2] % h[3] == 0 && within(h[4], 256) && within(h[5], 1024) &&
                         within(h[7], 1 << 16) && within(h[8], 64) && within(h[9], 1 << 12) && within(h[10], 1024) &&
                         within(h[11], 1 << 14) && within(h[12], 2) && h[13] >= 0 && h[13] <= 64 && h[14] >= 0;
  if (!plausible)
    return std::unexpected(QStringLiteral("its header holds no Parakeet model's sizes"));
  if (!isKnownFileType(h[6]))
    return std::unexpected(QStringLiteral("its weight type %1 is unknown").arg(h[6]));
  if (filterMels < 0 || filterBanks < 0 || std::int64_t(filterMels) * filterBanks > (1 << 24))
    return std::unexpected(QStringLiteral("its mel filters have impossible sizes"));
  if (Result<void> filters = skipValues(reader, filterMels * filterBanks, "mel filters"); !filters)
    return filters;
  if (!reader.read(window))
    return std::unexpected(tooShort("window"));
  if (Result<void> windowValues = skipValues(reader, window, "window"); !windowValues)
    return windowValues;
  if (Result<void> durations = skipValues(reader, h[13], "durations"); !durations)
    return durations;
  if (Result<void> vocabulary = skipVocabulary(reader, 1 << 20); !vocabulary)
    return vocabulary;
  Result<std::vector<TensorRecord>> records = readTensorRecords(reader);
  if (!records)
    return std::unexpected(records.error());
  const ggml_type wtype = ggml_ftype_to_ggml_type(static_cast<ggml_ftype>(h[6] % GGML_QNT_VERSION_FACTOR));
  return matchTensors(*records, parakeetTensors(h, wtype));
}

} // namespace inference
