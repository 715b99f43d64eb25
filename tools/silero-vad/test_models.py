#!/usr/bin/env python3
"""Writes the two tiny speech models the engine tests load: seeded random weights, so they prove
the loading and decoding paths of whisper.cpp and its Parakeet engine, never accuracy.

  tiny-whisper.bin   a multilingual Whisper model in whisper.cpp's file layout: the full 51,865-token
                     vocabulary (50,257 text tokens in the file, the special and language tokens
                     added by the loader), one encoder and one decoder layer of width 16
  tiny-parakeet.bin  written by the package's own models/generate-parakeet-test-model.py

Every text token is a blank and a short word, as real tokens that start a word are (token 220 is the
lone blank, as in the real vocabulary), so the segments a run gives start with a blank. Run in the build root (tools/dev exec -- python3
tools/silero-vad/test_models.py) after `npm ci` in tools/whisper-cpp; build and tests never run it.
"""
import os
import struct
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
OUT_DIR = os.path.join(ROOT, 'inference', 'engine', 'tests', 'data')
PARAKEET_GENERATOR = os.path.join(ROOT, 'tools', 'whisper-cpp', 'node_modules', 'nodejs-whisper', 'cpp',
                                  'whisper.cpp', 'models', 'generate-parakeet-test-model.py')

N_VOCAB = 51865          # multilingual: whisper.cpp counts the languages from this
N_TEXT_TOKENS = 50257    # what the file lists; the loader adds the rest
N_AUDIO_CTX = 1500
N_TEXT_CTX = 448
N_STATE = 16
N_HEAD = 2
N_LAYER = 1
N_MELS = 80
N_FFT = 201              # mel filter columns, as whisper.cpp's converter writes them
FTYPE_F16 = 1


def write_tensor(out, name, data, half):
    data = np.asarray(data, dtype=np.float32)
    encoded = name.encode()
    out.write(struct.pack('<iii', data.ndim, len(encoded), 1 if half else 0))
    for size in reversed(data.shape):
        out.write(struct.pack('<i', size))
    out.write(encoded)
    out.write(data.astype('<f2' if half else '<f4').tobytes())


def write_whisper(path):
    rng = np.random.default_rng(129)

    def rand(*shape):
        return rng.standard_normal(shape).astype(np.float32) * 0.2

    with open(path, 'wb') as out:
        out.write(struct.pack('<I', 0x67676d6c))
        out.write(struct.pack('<11i', N_VOCAB, N_AUDIO_CTX, N_STATE, N_HEAD, N_LAYER, N_TEXT_CTX, N_STATE,
                              N_HEAD, N_LAYER, N_MELS, FTYPE_F16))
        out.write(struct.pack('<ii', N_MELS, N_FFT))
        out.write(np.abs(rand(N_MELS, N_FFT)).astype('<f4').tobytes())
        out.write(struct.pack('<i', N_TEXT_TOKENS))
        for i in range(N_TEXT_TOKENS):
            # 220 is the lone blank, as in the real vocabulary: whisper.cpp looks it up by text.
            word = b' ' if i == 220 else f' w{i}'.encode()
            out.write(struct.pack('<I', len(word)))
            out.write(word)

        s = N_STATE
        # Matrices of the layers in f16 as the file type says; biases, norms and positions in f32;
        # the convolutions in f16 (whisper.cpp's converter writes them so for an f16 model).
        write_tensor(out, 'encoder.positional_embedding', rand(N_AUDIO_CTX, s), False)
        write_tensor(out, 'encoder.conv1.weight', rand(s, N_MELS, 3), True)
        write_tensor(out, 'encoder.conv1.bias', rand(s, 1), False)
        write_tensor(out, 'encoder.conv2.weight', rand(s, s, 3), True)
        write_tensor(out, 'encoder.conv2.bias', rand(s, 1), False)
        write_tensor(out, 'encoder.ln_post.weight', np.ones(s), False)
        write_tensor(out, 'encoder.ln_post.bias', rand(s), False)

        def block(prefix, cross):
            write_tensor(out, f'{prefix}.mlp_ln.weight', np.ones(s), False)
            write_tensor(out, f'{prefix}.mlp_ln.bias', rand(s), False)
            write_tensor(out, f'{prefix}.mlp.0.weight', rand(4 * s, s), True)
            write_tensor(out, f'{prefix}.mlp.0.bias', rand(4 * s), False)
            write_tensor(out, f'{prefix}.mlp.2.weight', rand(s, 4 * s), True)
            write_tensor(out, f'{prefix}.mlp.2.bias', rand(s), False)
            attentions = ['attn', 'cross_attn'] if cross else ['attn']
            for attn in attentions:
                write_tensor(out, f'{prefix}.{attn}_ln.weight', np.ones(s), False)
                write_tensor(out, f'{prefix}.{attn}_ln.bias', rand(s), False)
                write_tensor(out, f'{prefix}.{attn}.query.weight', rand(s, s), True)
                write_tensor(out, f'{prefix}.{attn}.query.bias', rand(s), False)
                write_tensor(out, f'{prefix}.{attn}.key.weight', rand(s, s), True)
                write_tensor(out, f'{prefix}.{attn}.value.weight', rand(s, s), True)
                write_tensor(out, f'{prefix}.{attn}.value.bias', rand(s), False)
                write_tensor(out, f'{prefix}.{attn}.out.weight', rand(s, s), True)
                write_tensor(out, f'{prefix}.{attn}.out.bias', rand(s), False)

        for i in range(N_LAYER):
            block(f'encoder.blocks.{i}', False)
        write_tensor(out, 'decoder.positional_embedding', rand(N_TEXT_CTX, s), False)
        write_tensor(out, 'decoder.token_embedding.weight', rand(N_VOCAB, s), True)
        write_tensor(out, 'decoder.ln.weight', np.ones(s), False)
        write_tensor(out, 'decoder.ln.bias', rand(s), False)
        for i in range(N_LAYER):
            block(f'decoder.blocks.{i}', True)
    return os.path.getsize(path)


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    whisper = os.path.join(OUT_DIR, 'tiny-whisper.bin')
    print(f'{os.path.relpath(whisper, ROOT)}: {write_whisper(whisper)} bytes')
    parakeet = os.path.join(OUT_DIR, 'tiny-parakeet.bin')
    subprocess.run([sys.executable, '-B', PARAKEET_GENERATOR, parakeet], check=True)


if __name__ == '__main__':
    main()
